#pragma once

#include <QPushButton>
#include <QString>

// A push button drawn from pictures: the face, with "_hover" and "_pressed" variants, and an
// icon over it that a checkable button shows only while checked (the level tabs' arrow). A
// click checks the button and reports checkedStatus() before clicked().
class LayoutPushButton : public QPushButton
{
    Q_OBJECT

public:
    enum ViewState { Normal = 0, Hovered = 1, Pressed = 2 };

    explicit LayoutPushButton(QWidget *parent = nullptr);

    // Both pictures; a face that loads fixes the button to its size.
    void setPixmaps(const QString &background, const QString &icon);
    void setBackgroundPicture(const QString &background);
    // Makes the button taller by the icon's height and shows the icon.
    void setIconPicture(const QString &icon);
    void setIconVisible(bool visible);
    // Shows the text; the icon then sits at the bottom.
    void setButtonText(const QString &text);
    void setMaskFromFace(bool on) { m_maskFromFace = on; }
    void setPlainPainting(bool on) { m_plainPainting = on; }

    QString backgroundPicture() const { return m_background; }
    QString iconPicture() const { return m_icon; }
    int viewState() const { return m_state; }
    int iconAlignment() const { return m_iconAlignment; }
    bool isIconShown() const { return m_iconShown; }
    bool isTextShown() const { return m_textShown; }
    // The picture of `base` for the current state: its variant when that loads, else itself.
    QPixmap statePicture(const QString &base) const;

signals:
    void checkedStatus();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_background;
    QString m_icon;
    int m_state = Normal;
    int m_iconAlignment = Qt::AlignCenter;
    bool m_pressed = false;
    bool m_textShown = false;
    bool m_iconShown = false;
    bool m_maskFromFace = false;
    bool m_plainPainting = false;
};
