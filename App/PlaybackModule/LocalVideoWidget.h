#pragma once

#include "SearchPanelParts.h"

#include <QModelIndex>
#include <QVariant>
#include <QWidget>

class ContentTitleWidget;
class DeviceTree;
class HCalendarWidget;
class PushButton;
class QDateTimeEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class ViewWidget;

// The "Local record" panel of the playback page: one video channel, a span and the kind of
// file ("Video" recordings or "Picture" captures) saved on this workstation. It checks the
// input and hands the page a RecordSearchCond; "Save" asks the file list for a copy.
class LocalVideoWidget : public QWidget
{
    Q_OBJECT

public:
    // The kind the page reads while "Picture" is checked.
    static constexpr int kPictureKind = 1000;

    explicit LocalVideoWidget(QWidget *parent = nullptr);
    ~LocalVideoWidget() override;

    // kPictureKind while "Picture" is checked, else 0.
    int currentFileKind() const;
    // Checks "Picture" for a kind of kPictureKind or more, else "Video"; emits nothing.
    void setFileKind(int kind);
    // 0 and a RecordSearchCond in `cond`, or -1 after a message.
    int getSearchCondition(QVariant &cond);
    void hideCalendar();
    void resetConditions();

    DeviceTree *deviceTree() const { return m_source.tree; }
    ViewWidget *planViewList() const { return m_source.viewList; }
    ContentTitleWidget *orgTitle() const { return m_source.orgTitle; }
    ContentTitleWidget *viewTitle() const { return m_source.viewTitle; }
    QVBoxLayout *treeLayout() const { return m_source.treeLayout; }
    QVBoxLayout *viewListLayout() const { return m_source.listLayout; }
    QDateTimeEdit *beginEdit() const { return m_beginEdit; }
    QDateTimeEdit *endEdit() const { return m_endEdit; }
    PushButton *beginPickerButton() const { return m_beginPicker; }
    PushButton *endPickerButton() const { return m_endPicker; }
    HCalendarWidget *calendar() const { return m_calendar; }
    QRadioButton *videoButton() const { return m_video; }
    QRadioButton *pictureButton() const { return m_picture; }
    QPushButton *searchButton() const { return m_search; }
    PushButton *saveButton() const { return m_save; }
    PushButton *downButton() const { return m_down; }
    bool pickerServesBegin() const { return m_pickerBegin; }

signals:
    void onSignalSearchRecord(QVariant cond);
    void onSignalSaveRecord();
    // For listeners; the panel never sends it.
    void onSignalDownRecord();
    void planviewDoubleClicked(QString);
    void currentSelectPlanviewId(int);
    void signalShowVideoModel();
    void signalShowPhotoModel();

public slots:
    void onClickSelectDate();
    void selectCurrentCalender(QDateTime date);
    void onClickSearchRecord();
    void onClickSaveRecord();
    void onClickDownRecord();
    void ExpandOrgTree();
    void CollapseOrgTree();
    void ExpandViewList();
    void CollapseViewList();
    void onSlotTreeDoubleClicked(QModelIndex);
    void onSlotClickedButton();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Which of tree and view list shows, with the margins of their two parts.
    void showSection(bool tree);
    static void message(const QString &text);

    searchpanel::SourceSection m_source;
    HCalendarWidget *m_calendar;
    QDateTimeEdit *m_beginEdit;
    QDateTimeEdit *m_endEdit;
    PushButton *m_beginPicker;
    PushButton *m_endPicker;
    QRadioButton *m_video;
    QRadioButton *m_picture;
    QPushButton *m_search;
    PushButton *m_save;
    PushButton *m_down;
    bool m_pickerBegin = false;
};
