#pragma once

#include "Records/SearchEventInfo.h"

#include <QDateTime>
#include <QWidget>

class DeviceTree;
class HCalendarWidget;
class HistoryWidget;
class LayoutPushButton;
class QComboBox;
class QDateTimeEdit;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;
class SearchButton;
class TabWidget;

// The search panel of the "Event Processing" window: "Run event" searches events by ticked
// channels (or a remembered search), time, type and dispose status; "Oporate event" searches
// the operation log by time and type. Event searches by channel are remembered.
class RightEventTypeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit RightEventTypeWidget(QWidget *parent = nullptr);

    int currentTabIndex() const;
    // The tab widget back on "Run event" and the tree on video channels, as after a close.
    void resetToFirstTab();

    TabWidget *tabs() const { return m_tabs; }
    QRadioButton *deviceRadio() const { return m_deviceRadio; }
    QRadioButton *historyRadio() const { return m_historyRadio; }
    QLineEdit *keyEdit() const { return m_keyEdit; }
    SearchButton *keyButton() const { return m_keyButton; }
    DeviceTree *deviceTree() const { return m_tree; }
    HistoryWidget *history() const { return m_history; }
    QStackedWidget *sourceLists() const { return m_sources; }
    QWidget *timePanel() const { return m_timePanel; }
    QDateTimeEdit *beginEdit() const { return m_beginEdit; }
    QDateTimeEdit *endEdit() const { return m_endEdit; }
    LayoutPushButton *beginCalendarButton() const { return m_beginButton; }
    LayoutPushButton *endCalendarButton() const { return m_endButton; }
    HCalendarWidget *picker() const { return m_picker; }
    QComboBox *eventTypeCombo() const { return m_eventType; }
    QComboBox *disposeCombo() const { return m_dispose; }
    QComboBox *logTypeCombo() const { return m_logType; }
    QPushButton *searchButton() const { return m_searchButton; }
    QWidget *eventPage() const { return m_eventPage; }
    QWidget *logPage() const { return m_logPage; }

signals:
    void currentChanged(int index);
    void goSearchLog(SearchEventInfo &condition);

public slots:
    void changeTabIndex(int index);
    void onClickedSearch();
    void onClickedTimeSelect();
    void selectCurrentCalender(QDateTime datetime);
    void keyFindSlot(bool flag);
    void onSlotClickedRadioButton();
    void onSlotUpdateHistory(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildEventPage();
    void buildLogPage();
    void buildTimePanel();
    void fillCombos();
    void setTodayTimes();
    void onEventTypeChanged(int index);
    // Shows the time message and focuses the edit at fault; false when the times are refused.
    bool timesAccepted();
    void searchEvents();
    void searchLog();
    void showAllSourceItems();

    TabWidget *m_tabs;
    QWidget *m_eventPage;
    QWidget *m_logPage;
    QVBoxLayout *m_eventLayout;
    QVBoxLayout *m_logLayout;
    QRadioButton *m_deviceRadio;
    QRadioButton *m_historyRadio;
    QLineEdit *m_keyEdit;
    SearchButton *m_keyButton;
    QStackedWidget *m_sources;
    DeviceTree *m_tree;
    HistoryWidget *m_history;
    QWidget *m_timePanel;
    QDateTimeEdit *m_beginEdit;
    QDateTimeEdit *m_endEdit;
    LayoutPushButton *m_beginButton;
    LayoutPushButton *m_endButton;
    HCalendarWidget *m_picker;
    QWidget *m_eventConditions;
    QComboBox *m_eventType;
    QComboBox *m_dispose;
    QWidget *m_logConditions;
    QRadioButton *m_systemRadio;
    QComboBox *m_logType;
    QPushButton *m_searchButton;
};
