#pragma once

#include "Widgets/ModulePage.h"

class BottomWidget;
class PlaybackWidget;
class PushButton;
class QLabel;
class QVBoxLayout;
class RealTimeMonitor;
class TabWidget;

// The "Playback" page frame around the playback page: docked in the main window's page stack,
// or floating with its own title bar (icon, caption, Return, Max/Restore, Close) and the
// alarm status bar at its foot. It follows skin changes and resets the page when it closes.
class QueryRecordWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit QueryRecordWidget(QWidget *parent = nullptr);

    void floatAsWindow() override;
    void dockToMainWindow() override;
    // Puts the playback page back to its start state; with `stopAll` every playing window is
    // stopped and every search result dropped first.
    void resetOnClose(bool stopAll);

    TabWidget *tabWidget() const;
    RealTimeMonitor *playbackView() const;
    PlaybackWidget *playbackPage() const { return m_page; }
    BottomWidget *statusBar() const { return m_statusBar; }
    bool isMaximised() const { return m_maximized; }
    PushButton *closeButton() const { return m_closeButton; }
    PushButton *maxButton() const { return m_maxButton; }
    PushButton *returnButton() const { return m_returnButton; }
    QLabel *iconLabel() const { return m_iconLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }
    bool statusBarInLayout() const;

public slots:
    void closeClicked();
    void minAndMaxClicked();
    void returnToParentSlot();
    void onSlotChangedSkin(bool isDefault);
    void resetRealControlBar();

protected:
    void floatingChanged(bool floating) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateTitleBar();

    QVBoxLayout *m_pageLayout;
    QWidget *m_container;
    PlaybackWidget *m_page;
    BottomWidget *m_statusBar;
    PushButton *m_closeButton;
    PushButton *m_maxButton;
    PushButton *m_returnButton;
    bool m_maximized = false;
    QLabel *m_iconLabel;
    QLabel *m_titleLabel;
};
