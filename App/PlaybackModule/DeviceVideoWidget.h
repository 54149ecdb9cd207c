#pragma once

#include "SearchPanelParts.h"

#include "Records/TaskDownInfo.h"

#include <QModelIndex>
#include <QVariant>
#include <QWidget>

class ContentTitleWidget;
class DeviceTree;
class HCalendarWidget;
class PushButton;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class VideoDownloadWidget;
class ViewWidget;

// The "Device record" panel of the playback page: what to search (ticked channels of the device
// tree, or one plan view) and the time span; it checks the input and hands the page a
// RecordSearchCond. Its "Cut" button switches the time line's cut mode and "Down" opens the
// download manager it owns.
class DeviceVideoWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDownloadRight = 0x2000;

    explicit DeviceVideoWidget(QWidget *parent = nullptr);
    ~DeviceVideoWidget() override;

    // 0 and a RecordSearchCond in `out`, or -1 after a message.
    int getSearchCondition(QVariant &out);
    void resetConditions();
    void resetCutButton();
    void hideCalendar();

    int mode() const { return m_mode; }
    bool cutFlag() const { return m_cut; }
    DeviceTree *deviceTree() const { return m_source.tree; }
    ViewWidget *planViewList() const { return m_source.viewList; }
    ContentTitleWidget *orgTitle() const { return m_source.orgTitle; }
    ContentTitleWidget *viewTitle() const { return m_source.viewTitle; }
    QDateTimeEdit *startEdit() const { return m_startEdit; }
    QDateTimeEdit *stopEdit() const { return m_stopEdit; }
    HCalendarWidget *calendar() const { return m_calendar; }
    PushButton *startPickerButton() const { return m_startPicker; }
    PushButton *stopPickerButton() const { return m_stopPicker; }
    QPushButton *searchButton() const { return m_search; }
    PushButton *cutButton() const { return m_cutButton; }
    PushButton *downButton() const { return m_downButton; }
    VideoDownloadWidget *downloadManager() const { return m_downloads; }

signals:
    void onSignalSearchRecord(QVariant cond);
    void onSignalCutRecord(bool status);
    void onSignalDownRecord();
    void signalResetTimelineHistory();
    void planviewDoubleClicked(QString);
    void currentSelectPlanviewId(int);

public slots:
    void ExpandOrgTree();
    void CollapseOrgTree();
    void ExpandViewList();
    void CollapseViewList();
    void popCalenderStart();
    void popCalenderStop();
    void selectCurrentCalender(QDateTime date);
    void onClickSearchRecord();
    void onClickCutRecord();
    void onClickDownRecord();
    void onSlotTreeDoubleClicked(QModelIndex);
    void newDownloadTask(TaskDownInfo &task);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Tree or plan-view list shown, the other title's look and the mode that goes with it.
    void showSection(bool tree);
    void popCalendar(int target, bool fromSignal);
    void focusInvalid(bool start, bool stop);
    static void message(const QString &text);

    int m_mode = 0;
    bool m_cut = false;
    int m_pickerTarget = 0;
    searchpanel::SourceSection m_source;
    QDateTimeEdit *m_startEdit;
    QDateTimeEdit *m_stopEdit;
    PushButton *m_startPicker;
    PushButton *m_stopPicker;
    HCalendarWidget *m_calendar;
    QPushButton *m_search;
    PushButton *m_cutButton;
    PushButton *m_downButton;
    VideoDownloadWidget *m_downloads;
};
