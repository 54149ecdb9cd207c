#pragma once

#include <QObject>

class PushButton;
class QLabel;
class QWidget;

// The title items of a page that floats with a title band of its own: an icon at (5, 5), a
// white caption at (50, 5) and the Return, Max and Close buttons at the top right corner.
// Shown only while the page floats; Max toggles full screen and normal size.
class FloatingTitleItems : public QObject
{
    Q_OBJECT

public:
    // Children of `page`; the caption is at least `captionWidth` wide, wider when its text
    // needs it.
    FloatingTitleItems(QWidget *page, const QString &iconPicture, int captionWidth);

    QLabel *icon() const { return m_icon; }
    QLabel *caption() const { return m_caption; }
    PushButton *closeButton() const { return m_close; }
    PushButton *maxButton() const { return m_max; }
    PushButton *returnButton() const { return m_return; }
    bool isMaximized() const { return m_maximized; }

    void setCaption(const QString &text);
    // Places the buttons and shows the items while floating, hides them docked.
    void layOut(bool floating);
    // Not maximised, with the built-in skin's Max picture.
    void resetMax();
    // Not maximised, with the current skin's Max picture.
    void clearMax();
    void toggleMax();
    void applySkin(bool isDefault);
    void translate();

private:
    QWidget *m_page;
    int m_captionWidth;
    bool m_maximized = false;
    QLabel *m_icon;
    QLabel *m_caption;
    PushButton *m_close;
    PushButton *m_max;
    PushButton *m_return;
};
