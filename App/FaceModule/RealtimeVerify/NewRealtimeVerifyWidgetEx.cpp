/*
 * Runs the face match page: it files device notices as records and shows the records of a time
 * slot in two lists. dispatch() turns a notice into a record with completed persons, stores it in
 * VerifyRealtimeDataCenter and tells the time line, without touching the lists. They are filled by
 * onSlotClickedExpendAlarmListFunc(), which runs on the time line's signal and reads the records
 * back from the data center. Intake and display thus meet only in the data center and the time
 * line.
 */
#include "NewRealtimeVerifyWidgetEx.h"

#include "FaceMatchIntake.h"
#include "FaceMatchTypes.h"
#include "NewVerifyDetailWidget.h"
#include "VerifyTimelineWidget.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "GlobalDataCenter.h"
#include "Database/SqlCompareDatabase.h"
#include "Managers/CDevManager.h"
#include "Managers/MessageCenter.h"
#include "Managers/VerifyRealtimeDataCenter.h"
#include "Widgets/KitResources.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTimelineWidth = 274;
constexpr int kCaptureListWidth = 368;
constexpr int kHitHeight = 172;
constexpr int kChannelKindVideo = 1;
const QSize kCaptureIcon(80, 92);

QPushButton *headerButton(QWidget *parent, const QString &text, const QString &icon)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedHeight(35);
    button->setIcon(lumora::pictureIcon(icon));
    button->setIconSize(QSize(20, 24));
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{text-align:left;padding-left:18px;background:#e7eef6;color:#333333;"
        "border:none;border-left:1px solid #dbe4eb;border-right:1px solid #dbe4eb;}"));
    return button;
}

QString listStyle(const QString &item)
{
    return QStringLiteral(
               "QListWidget{border:1px solid #dbe4eb;border-bottom:none;background:#f2f7fb;}"
               "QListWidget::item{%1}"
               "QScrollBar:vertical{width:2px;background:#dce4eb;margin:0;}"
               "QScrollBar:horizontal{height:2px;background:#dce4eb;margin:0;}"
               "QScrollBar::handle{background:#49c200;}"
               "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0;}")
        .arg(item);
}

// The layout is returned without an owner; addLayout() in the constructor takes it over.
QVBoxLayout *column(QWidget *header, QWidget *list)
{
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(list);
    return layout;
}

} // namespace

NewRealtimeVerifyWidgetEx::NewRealtimeVerifyWidgetEx(QWidget *parent) : QWidget(parent)
{
    kind = kDispatcherKind;
    m_timeline = new VerifyTimelineWidget(this);
    m_timeline->setFixedWidth(kTimelineWidth);
    m_captureHeader =
        headerButton(this, tr("Capture"), QStringLiteral(":/compare/capture-pressed"));
    m_hitHeader = headerButton(this, tr("Hit Info"), QStringLiteral(":/compare/hit-pressed"));

    m_captureList = new QListWidget(this);
    m_captureList->setObjectName(QStringLiteral("captureList"));
    m_captureList->setFixedWidth(kCaptureListWidth);
    m_captureList->setViewMode(QListView::IconMode);
    m_captureList->setResizeMode(QListView::Adjust);
    m_captureList->setMovement(QListView::Static);
    m_captureList->setFlow(QListView::LeftToRight);
    m_captureList->setSpacing(4);
    m_captureList->setIconSize(kCaptureIcon);
    m_captureList->setFocusPolicy(Qt::NoFocus);
    // Every item has the same size hint; the list need not ask each one when it lays out.
    m_captureList->setUniformItemSizes(true);
    m_captureList->setStyleSheet(listStyle(QStringLiteral("margin-top:5px;margin-bottom:5px;")));

    m_hitList = new QListWidget(this);
    m_hitList->setObjectName(QStringLiteral("hitList"));
    m_hitList->setViewMode(QListView::ListMode);
    m_hitList->setResizeMode(QListView::Adjust);
    m_hitList->setMovement(QListView::Static);
    m_hitList->setSpacing(5);
    m_hitList->setFocusPolicy(Qt::NoFocus);
    m_hitList->setUniformItemSizes(true);
    // This text closes the item rule and opens a second one for the selected item, which the brace
    // after the placeholder in listStyle() then closes.
    m_hitList->setStyleSheet(listStyle(QStringLiteral(
        "border:1px solid #dbe4eb;} QListWidget::item:selected{background:#e4eff9;")));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(10);
    layout->addWidget(m_timeline);
    layout->addLayout(column(m_captureHeader, m_captureList));
    // The hit column gets the spare width, since the time line and the capture list are fixed.
    layout->addLayout(column(m_hitHeader, m_hitList), 1);

    connect(CCommon::instance(), &CCommon::signalExitApp, this,
            &NewRealtimeVerifyWidgetEx::onSlotExitApp);
    // The queued connection lets the emitting code return before the lists change, even if the
    // signal is sent while dispatch() is still running.
    connect(m_timeline, &VerifyTimelineWidget::signalExpendTimeAlarm, this,
            &NewRealtimeVerifyWidgetEx::onSlotClickedExpendAlarmListFunc, Qt::QueuedConnection);

    int layoutKind = 0;
    GlobalDataCenter::instance()->sysLayout(layoutKind);
    // Only under the face layout does the page register for notices; m_registered keeps note that
    // it did.
    if (layoutKind == kFaceLayout) {
        MessageCenter::instance()->addDispatcher(this);
        m_registered = true;
    }
}

void NewRealtimeVerifyWidgetEx::dispatch(DEVICENOTICE *notice)
{
    if (!notice || m_exiting || !facematch::acceptsNotice(*notice))
        return;
    VerifyAlarmInfo record = facematch::recordOf(*notice);
    SqlCompareDatabase *cache = SqlCompareDatabase::instance();
    const auto storePath = [] {
        QString path;
        GlobalDataCenter::instance()->storePath(path);
        return path;
    };
    const int targets = facematch::targetCount(*notice);
    // The persons keep the notice's order, which matters because MoreDetailWidget shows those from
    // the second on.
    for (int i = 0; i < targets; ++i) {
        VerifyAlarmInfo::VerifyPersonInfo person =
            facematch::personOf(facematch::targetAt(*notice, i));
        facematch::completeFromCache(person, cache, storePath);
        record.persons.append(person);
    }
    // The record is stored before the time line is told, so whatever reacts to the new count can
    // already find it.
    VerifyRealtimeDataCenter::instance()->addRecord(record);
    m_timeline->onSlotAlarmCountUpdate(record.alarmType, false);
}

// A clicked value of 1 empties the selected lists and loads the slot's records; another value only
// puts the newest record on top of what is shown. With show false nothing is loaded, so 1 then
// just empties the lists.
void NewRealtimeVerifyWidgetEx::onSlotClickedExpendAlarmListFunc(int clicked, QDateTime time,
                                                                 int type, bool show)
{
    if (clicked == 1)
        onSlotClearTableItems(type);
    if (!show)
        return;
    VerifyRealtimeDataCenter *store = VerifyRealtimeDataCenter::instance();
    // One helper serves both lists: the member pointer decides which add method receives the
    // records.
    const auto fill = [&](int recordType, bool selected,
                          void (NewRealtimeVerifyWidgetEx::*add)(const VerifyAlarmInfo &, bool)) {
        if (!selected)
            return;
        if (clicked == 1) {
            QList<VerifyAlarmInfo> records;
            int count = 0;
            store->getRecords(time, recordType, records, count);
            // Appending keeps the order in which the data center returned the records.
            for (const VerifyAlarmInfo &record : qAsConst(records))
                (this->*add)(record, false);
            return;
        }
        VerifyAlarmInfo newest;
        if (store->findLastRecord(time, recordType, newest))
            (this->*add)(newest, true);
    };
    // Type 159 passes both tests, as 159 & 151 is 151 and 159 & 153 is 153. Type 151 fills only
    // the captures, because 151 & 153 is 145.
    fill(facematch::kCaptureType, facematch::selectsCaptures(type),
         &NewRealtimeVerifyWidgetEx::addCaptureItem);
    fill(facematch::kHitType, facematch::selectsHits(type),
         &NewRealtimeVerifyWidgetEx::addHitItem);
}

void NewRealtimeVerifyWidgetEx::onSlotClearTableItems(int type)
{
    if (facematch::selectsCaptures(type))
        clearList(m_captureList);
    if (facematch::selectsHits(type))
        clearList(m_hitList);
}

void NewRealtimeVerifyWidgetEx::onReceiveAlarmMessage(DEVICENOTICE *message)
{
    dispatch(message);
}

void NewRealtimeVerifyWidgetEx::onSlotExitApp()
{
    // From here on dispatch() drops the notices that still arrive.
    m_exiting = true;
    m_timeline->stopTimers();
}

void NewRealtimeVerifyWidgetEx::clearList(QListWidget *list)
{
    while (list->count() > 0) {
        QListWidgetItem *item = list->item(0);
        // The panel is fetched before removeItemWidget() cuts its link to the item. Capture items
        // have no panel; the pointer is then null and deleting it does nothing.
        QWidget *widget = list->itemWidget(item);
        list->removeItemWidget(item);
        delete widget;
        // takeItem() hands the item over to the caller, which has to delete it; it also lowers the
        // count that ends the loop.
        delete list->takeItem(0);
    }
    list->clear();
}

void NewRealtimeVerifyWidgetEx::addCaptureItem(const VerifyAlarmInfo &record, bool onTop)
{
    auto *item = new QListWidgetItem;
    const QPixmap picture(record.picturePath);
    // A picture that does not load leaves the item without an icon, but the item is still added,
    // and an unknown channel likewise only leaves out the text.
    if (!picture.isNull())
        item->setIcon(QIcon(picture.scaled(kCaptureIcon, Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation)));
    ChannelInfo channel;
    if (CDevManager::instance()->getChannelName(record.deviceId, record.channel,
                                                kChannelKindVideo, &channel)) {
        item->setText(channel.name);
        item->setToolTip(channel.name);
    }
    // This makes room for four items in a row: at the list width of 368 each is (368 - 25) / 4 =
    // 85 wide and 92 + 25 = 117 high.
    item->setSizeHint(QSize((m_captureList->width() - 25) / 4, kCaptureIcon.height() + 25));
    if (onTop)
        m_captureList->insertItem(0, item);
    else
        m_captureList->addItem(item);
}

void NewRealtimeVerifyWidgetEx::addHitItem(const VerifyAlarmInfo &record, bool onTop)
{
    auto *item = new QListWidgetItem;
    // The width is that of the viewport at the moment of adding; the hint is not updated here when
    // the list is resized later.
    item->setSizeHint(QSize(m_hitList->viewport()->width(), kHitHeight));
    if (onTop)
        m_hitList->insertItem(0, item);
    else
        m_hitList->addItem(item);
    auto *panel = new NewVerifyDetailWidget(this);
    panel->setAlarmInfo(record);
    // The item has to be in the list by now, because the list finds the row through it; the list
    // then owns the panel until clearList() removes it.
    m_hitList->setItemWidget(item, panel);
}
