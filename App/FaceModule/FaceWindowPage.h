#pragma once

#include "Widgets/ModulePage.h"

class FloatingTitleItems;
class PushButton;
class QLabel;

// A face workspace page as the main window floats it: a grey frame round a white inset and,
// floating, its own title bar (the 40 px band or the skin's picture, an icon, a white caption,
// Return, Max and Close). Max toggles full screen; Close and Return leave it first. A floating
// page of normal size is dragged by its free area.
class FaceWindowPage : public ModulePage
{
    Q_OBJECT

public:
    static constexpr int kTitleBarHeight = 40;

    FaceWindowPage(const QString &title, const QString &iconPicture, QWidget *parent);

    bool isMaximizedPage() const;
    bool isDragPressed() const { return m_dragPressed; }
    QLabel *iconLabel() const;
    QLabel *captionLabel() const;
    PushButton *closeButton() const;
    PushButton *maxButton() const;
    PushButton *returnButton() const;

public slots:
    void minAndMaxClicked();
    void closeClicked();
    void returnToParentSlot();
    void onSlotChangedSkin(bool isDefault);

protected:
    void floatingChanged(bool floating) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateTitleBar();

    bool m_dragPressed = false;
    QPoint m_windowAtPress;
    QPoint m_cursorAtPress;
    FloatingTitleItems *m_title;
};
