#pragma once

#include "Managers/LiveWindow.h"
#include "Widgets/DropShadowWidget.h"

#include <QPoint>

class BottomWidget;
class MonitorWidget;
class PushButton;
class QLabel;
class QVBoxLayout;
class RealTimeMonitor;

// One of the monitor pages "Monitor 1" to "Monitor 4": a page of the main window's stack, or
// dragged out a frameless window of its own with a title bar (icon, title, Return, Max,
// Close). It forwards the main window's requests to its live area and the live area's
// plan-view and polling signals to the main window. GUI thread.
class RealMonitorWidget : public DropShadowWidget, public ILivePage, public IPlanViewScreens
{
    Q_OBJECT

public:
    static constexpr int kTitleBarHeight = 40;

    explicit RealMonitorWidget(QWidget *parent = nullptr);
    ~RealMonitorWidget() override;

    void setMonitorIndex(int index);
    void initMonitorPage(int index);
    void setTitle(const QString &text);
    void setSplitNum(int count);
    void selectWindow(int index);
    void applyCustomSplit(int splitId);
    void closeAllVideo();
    int getScreenNum() const;
    int getRunningPlanViewId() const;
    void setRunningPlanViewId(int id);
    int getCurrentPlanViewId() const;
    bool isPolling() const;
    void setPollingFlag(bool on);
    void setPollingStatus(bool on);
    void dropTextAt(const QString &text, const QPoint &global);
    void showTitleBar();
    void hideTitleBar();
    bool isClosed() const override { return m_closed; }
    IPlanViewWindow *planViewWindow(int index) override;
    void setClosed(bool closed) { m_closed = closed; }

    bool isTitleBarShown() const { return m_titleBarShown; }
    bool isMaximized() const { return m_maximized; }
    MonitorWidget *body() const { return m_body; }
    RealTimeMonitor *liveArea() const;
    BottomWidget *statusBar() const { return m_statusBar; }
    PushButton *closeButton() const { return m_closeButton; }
    PushButton *maxButton() const { return m_maxButton; }
    PushButton *returnButton() const { return m_returnButton; }
    QLabel *iconLabel() const { return m_iconLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }

signals:
    void closeWindow();
    void minReal();
    void returnToWidget();
    void planviewDoubleClicked(QString code);
    void pollingSignal(bool on);

public slots:
    void setWindowSize();
    void closeClicked();
    void minAndMaxClicked();
    void returnToParentSlot();
    void onSlotChangedSkin(bool isDefault);
    void onSlotDoubleClickedRunPlanviewFunc(int planviewId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void relayout();
    void resetMaxButton();
    void connectToMainWindow(QWidget *mainWindow);

    QVBoxLayout *m_outerLayout;
    QVBoxLayout *m_innerLayout;
    QWidget *m_container;
    MonitorWidget *m_body;
    BottomWidget *m_statusBar;
    PushButton *m_closeButton;
    PushButton *m_maxButton;
    PushButton *m_returnButton;
    QLabel *m_iconLabel;
    QLabel *m_titleLabel;
    bool m_titleBarShown = false;
    bool m_maximized = false;
    bool m_closed = true;
};
