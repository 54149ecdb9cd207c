#pragma once

#include "Widgets/ModulePage.h"

class BlackGuestWindow;
class FloatingTitleItems;
class GuestInfoWindow;
class NTabTitle;
class PushButton;
class QLabel;
class QStackedWidget;

// The profile page: the guest list by organisation ("Guest") and the blacklist ("Black")
// under a tab title. Floating, it draws its own title bar with Return, Max and Close and is
// dragged by its free area.
class ProFileWidget : public ModulePage
{
    Q_OBJECT

public:
    static constexpr int kTitleBarHeight = 40;

    explicit ProFileWidget(QWidget *parent = nullptr);

    bool isMaximizedPage() const;
    bool isDragPressed() const { return m_dragPressed; }
    NTabTitle *tabTitle() const { return m_tabTitle; }
    QStackedWidget *pageStack() const { return m_stack; }
    GuestInfoWindow *guestPage() const { return m_guestPage; }
    BlackGuestWindow *blackPage() const { return m_blackPage; }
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
    int m_windowX = 0;
    int m_windowY = 0;
    int m_cursorX = 0;
    int m_cursorY = 0;
    FloatingTitleItems *m_title;
    NTabTitle *m_tabTitle;
    QStackedWidget *m_stack;
    GuestInfoWindow *m_guestPage;
    BlackGuestWindow *m_blackPage;
};
