#pragma once

#include "Widgets/ModulePage.h"
#include "Records/EventDBInfo.h"
#include "Records/SearchEventInfo.h"

class FloatingTitleItems;
class LeftEventListWidget;
class LeftLogListWidget;
class PushButton;
class QLabel;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;
class RightEventTypeWidget;

// The "Event Processing" page: the event table and the operation-log table in a stack on the
// left, the search panel on the right. Floating, it draws its own title bar.
class EventDealwithMainWidget : public ModulePage
{
    Q_OBJECT

public:
    static constexpr int kTitleBarHeight = 40;

    explicit EventDealwithMainWidget(QWidget *parent = nullptr);
    // Finds the event in the page's list and opens it for handling.
    void gotoHandleEvent(const EventDBInfo &event, bool showPop);
    // Unless a search result is shown, the event table holds the marked events again.
    void reloadMarkedEvents();
    void resetOnClose();
    int handledEventId() const { return m_handledEventId; }

    void floatAsWindow() override;
    void dockToMainWindow() override;

    bool isMaximised() const;
    LeftEventListWidget *eventTable() const { return m_eventTable; }
    LeftLogListWidget *logTable() const { return m_logTable; }
    RightEventTypeWidget *searchPanel() const { return m_searchPanel; }
    QStackedWidget *stack() const { return m_stack; }
    FloatingTitleItems *titleItems() const { return m_title; }

signals:
    void minWindow();

public slots:
    void closeClicked();
    void minAndMaxClicked();
    void onSlotChangedIndex(int index);
    void onSlotGotoSearch(SearchEventInfo &condition);
    void returnToParentSlot();
    void onSlotChangedSkin(bool isDefault);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void placeTitleBar();

    QVBoxLayout *m_innerLayout;
    QWidget *m_body;
    QSplitter *m_splitter;
    QStackedWidget *m_stack;
    LeftEventListWidget *m_eventTable;
    LeftLogListWidget *m_logTable;
    RightEventTypeWidget *m_searchPanel;
    FloatingTitleItems *m_title;
    int m_handledEventId = 0;
};
