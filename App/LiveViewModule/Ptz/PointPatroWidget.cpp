/*
 * Runs cruises: a timer per channel sends the camera from stop to stop of a stored path. Starting
 * copies the path's stops into a queue, and each tick takes the next one and sets the wait until
 * the tick after it. Timers, queues, running paths and states are kept by node key, so a cruise
 * goes on while another channel is shown. The states are held here and again in the route table,
 * which uses its copy to refuse edits, so both have to be written together.
 */
#include "PointPatroWidget.h"

#include "CruiseRouteTable.h"
#include "CruiseTimer.h"
#include "ModifyCruisePoint.h"
#include "PtzChannel.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "NodeKey.h"
#include "Widgets/NMessageBox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMutexLocker>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Paths are numbered from 1, one above their index in the list.
constexpr int kPathCount = 10;
constexpr int kFirstStepMs = 1000;
constexpr int kGotoPreset = 21;
constexpr int kLiveStopped = 203;
// The same limits as the spin box in ModifyCruisePoint.
constexpr int kLeastDwell = 5;
constexpr int kMostDwell = 99;

QString startLook(const char *picture)
{
    // The single arg() fills both %1 marks, so "stop" gives the pictures stop and stop_hover.
    return QStringLiteral("QPushButton{background:transparent;border:none;"
                          "background-image:url(:/pointPatro/%1);}QPushButton:hover,pressed{"
                          "background:transparent;border:none;"
                          "background-image:url(:/pointPatro/%1_hover);}")
        .arg(QLatin1String(picture));
}

} // namespace

PointPatroWidget::PointPatroWidget(QWidget *parent)
    : QWidget(parent)
    , m_pathList(new QComboBox(this))
    , m_startButton(new QPushButton(this))
    , m_modifyButton(new QPushButton(this))
    , m_routeTable(new CruiseRouteTable(this))
    , m_modifyDialog(new ModifyCruisePoint)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);
    m_pathList->setFixedSize(90, 20);
    m_pathList->setStyleSheet(QStringLiteral(
        "QComboBox{ border:1px solid #cccccc; }QComboBox::drop-down{ width:23px;border:none;"
        "background:transparent; }QComboBox::down-arrow{ image:url(:/common/down-arrow); }"
        "QComboBox::down-arrow:hover{ image:url(:/common/down-arrow_hover); }"
        "QComboBox::down-arrow:pressed{ image:url(:/common/down-arrow); }"));
    m_startButton->setFixedSize(16, 16);
    m_modifyButton->setFixedSize(16, 16);
    m_modifyButton->setToolTip(tr("Modify"));
    m_modifyButton->setStyleSheet(startLook("modify"));
    m_modifyButton->setEnabled(false);
    m_modifyDialog->hide();
    // The list is still empty, so shownPath() is 0, which has no state, and the start look
    // appears.
    refreshStartButton();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_pathList);
    top->addWidget(m_startButton);
    top->addWidget(m_modifyButton);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(m_routeTable);
    column->addLayout(top);
    column->addLayout(bottom);

    // Filled before connecting: no path loads until the first channel arrives.
    for (int path = 1; path <= kPathCount; ++path)
        m_pathList->addItem(tr("path%1").arg(path));
    connect(m_pathList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PointPatroWidget::indexChangedSlot);
    connect(m_startButton, &QPushButton::clicked, this,
            &PointPatroWidget::startPatroClickedSlot);
    connect(m_routeTable, &CruiseRouteTable::presetPointBind, this,
            &PointPatroWidget::setCurPrepointBindIdSlot);
    connect(m_modifyButton, &QPushButton::clicked, this, &PointPatroWidget::modifyPatroTimeSlot);
    connect(m_modifyDialog, &ModifyCruisePoint::saveData, this,
            &PointPatroWidget::savemodifyPatroTimeSlot);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &PointPatroWidget::reciveDeviceNoticeSlot);
}

PointPatroWidget::~PointPatroWidget()
{
    // The timers are made without a parent, so they have to be deleted here.
    for (CruiseTimer *timer : qAsConst(m_timers)) {
        timer->stop();
        delete timer;
    }
    delete m_modifyDialog;
}

int PointPatroWidget::shownPath() const
{
    // Index 0 is path 1; with nothing chosen the index is -1 and the result 0, which is not a
    // path.
    return m_pathList->currentIndex() + 1;
}

int &PointPatroWidget::state(int nodeKey, int path)
{
    // A missing state counts as 0 and is kept as 0.
    return m_cruiseStates[nodeKey][path];
}

void PointPatroWidget::refreshStartButton()
{
    if (state(m_nodeKey, shownPath()) == 1) {
        m_startButton->setToolTip(tr("Stop cruising"));
        m_startButton->setStyleSheet(startLook("stop"));
    } else {
        m_startButton->setToolTip(tr("Start cruising"));
        m_startButton->setStyleSheet(startLook("start"));
    }
}

void PointPatroWidget::showCruisingMessage(int path)
{
    NMessageBox::showMessage(tr("The path ") + QStringLiteral("%1").arg(path)
                             + tr(" is cruising!"));
}

void PointPatroWidget::setChannel(int deviceId, int channel, int nodeKey)
{
    m_deviceId = deviceId;
    m_channel = channel;
    m_nodeKey = nodeKey;
    // Paths are stored under their number as text, so the third entry is looked up as "3".
    const QString path = QString::number(shownPath());
    m_routeTable->setPathName(path);
    m_routeTable->setChannel(deviceId, channel, nodeKey);
    // Has to follow the change of m_nodeKey, as the button shows the state of the channel now
    // displayed. Cruises on other channels are left running.
    refreshStartButton();
    QList<PresetPointDBInfo> presets;
    CCommon::instance()->GetPresetPoints(presets, deviceId, channel);
    setPresetList(presets);
    m_routeTable->reloadPath(path, deviceId, channel, nodeKey);
}

void PointPatroWidget::setPresetList(const QList<PresetPointDBInfo> &presets)
{
    m_routeTable->setPresetList(presets);
}

void PointPatroWidget::setControlsEnabled(bool enabled)
{
    m_pathList->setEnabled(enabled);
    m_startButton->setEnabled(enabled);
    // This can enable the button with no stop selected, which is why modifyPatroTimeSlot() checks
    // the selection itself.
    m_modifyButton->setEnabled(enabled);
}

bool PointPatroWidget::isCruising(int *path) const
{
    // The path is filled in whether or not it is cruising, and the pointer may be null.
    if (path)
        *path = m_routeTable->path();
    return m_routeTable->cruiseState(m_routeTable->nodeKey(), m_routeTable->path()) == 1;
}

void PointPatroWidget::delPrepoint(int presetNumber)
{
    m_routeTable->delPrepointSlot(presetNumber);
}

void PointPatroWidget::indexChangedSlot(int index)
{
    const int path = index + 1;
    // The table has to know the new path number, or it would check the wrong path's state before
    // an edit.
    m_routeTable->setPath(path);
    QList<PRESETPOINTBIND> binds;
    {
        ptz::PresetStoreSession store;
        CruisePathDBInfo row;
        // A path that has not been stored yet gives an empty list, and the table then offers just
        // the add row.
        if (store.isOpen()
            && store->getCruisePath(row, QString::number(path), m_deviceId, m_channel))
            store->getPresetPointBindsByPath(binds, row.pathId);
    }
    m_routeTable->setPathName(QString::number(path));
    m_routeTable->showBindings(binds);
    if (m_nodeKey != 0)
        refreshStartButton();
}

void PointPatroWidget::startPatroClickedSlot()
{
    const int key = m_nodeKey;
    const int path = shownPath();
    if (key == 0) {
        refreshStartButton();
        return;
    }
    // The button is a toggle: on a running path it stops the timer and clears the state in both
    // places. The queue may stay, since the next start replaces it.
    if (state(key, path) == 1) {
        if (CruiseTimer *timer = m_timers.value(key))
            timer->stop();
        m_runningPaths[key] = 0;
        m_routeTable->setCruiseState(key, path, 0);
        state(key, path) = 0;
        refreshStartButton();
        return;
    }
    // A channel has one timer and one queue, so only one of its paths can run at a time. value()
    // keeps this check from adding empty states.
    for (int other = 1; other <= kPathCount; ++other) {
        if (m_cruiseStates.value(key).value(other) == 1) {
            showCruisingMessage(other);
            return;
        }
    }
    QList<PRESETPOINTBIND> binds;
    {
        ptz::PresetStoreSession store;
        CruisePathDBInfo row;
        const QString name = QString::number(path);
        // Either lookup is enough, by device and channel or by node key. The second runs in any
        // case and writes to the same row.
        bool found = store.isOpen() && store->getCruisePath(row, name, m_deviceId, m_channel);
        if (store.isOpen() && store->getCruisePathByChannel(row, name, key))
            found = true;
        if (found)
            store->getPresetPointBindsByPath(binds, row.pathId);
    }
    // A store that did not open, an unknown path and a path without stops all end here, before
    // anything is started.
    if (binds.isEmpty()) {
        NMessageBox::showMessage(tr("This path does not add any preset points!"),
                                 NMessageBox::Ok, tr("Preset point blank"));
        return;
    }
    // A dwell of 0 would send the camera on at once; the editor's range holds here too.
    for (PRESETPOINTBIND &bind : binds)
        bind.myTime = std::clamp(bind.myTime, kLeastDwell, kMostDwell);
    m_startButton->setToolTip(tr("Stop cruising"));
    m_startButton->setStyleSheet(startLook("stop"));
    {
        QMutexLocker lock(&m_queueLock);
        // The queue holds the adjusted copies, so a dwell of 0 waits 5 seconds while the store
        // keeps its value. Replacing the queue also makes the cruise begin at the first stop.
        m_queues[key] = binds;
    }
    CruiseTimer *timer = m_timers.value(key);
    // Made and connected once per channel and then reused; connecting again at every start would
    // run timerSlot() several times per tick.
    if (!timer) {
        timer = new CruiseTimer;
        timer->setChannelKey(key);
        connect(timer, &CruiseTimer::timeout, this, &PointPatroWidget::timerSlot);
        m_timers.insert(key, timer);
    }
    // The first stop is visited after one second; from then on timerSlot() sets the wait.
    timer->restart(kFirstStepMs);
    m_runningPaths[key] = path;
    m_routeTable->setCruiseState(key, path, 1);
    state(key, path) = 1;
    refreshStartButton();
}

void PointPatroWidget::timerSlot(int nodeKey)
{
    // The lock lasts until the slot returns, so a start cannot swap the queue halfway through, and
    // it is also held during the GotoPreset() call.
    QMutexLocker lock(&m_queueLock);
    QList<PRESETPOINTBIND> &queue = m_queues[nodeKey];
    if (queue.isEmpty())
        return;
    // The stop moves to the end, so the path repeats without end. With A (5 s) and B (8 s), the
    // first tick goes to A and waits 5000 ms, the next goes to B and waits 8000 ms, and then A
    // comes again.
    const PRESETPOINTBIND stop = queue.takeFirst();
    queue.append(stop);
    if (CruiseTimer *timer = m_timers.value(nodeKey))
        timer->setInterval(stop.myTime * 1000);
    CCommon::instance()->GotoPreset(stop.myDevice, stop.waynum, kGotoPreset,
                                    ptz::cameraName(stop.name), stop.myPresetPointId);
}

void PointPatroWidget::reciveDeviceNoticeSlot(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // Paired with the Release() at the end; a return added in between would have to release as
    // well.
    notice->AddRef();
    if (notice->type == kLiveStopped) {
        const int key = nodeKey(notice->deviceId.toInt(), notice->channel, 1);
        // A channel that has not cruised has no timer, and the notice then changes nothing.
        if (CruiseTimer *timer = m_timers.value(key)) {
            timer->stop();
            const int running = m_runningPaths.value(key);
            m_runningPaths[key] = 0;
            // A running path of 0 means the cruise was already stopped, so there is no state to
            // clear.
            if (running != 0) {
                state(key, running) = 0;
                m_routeTable->setCruiseState(key, running, 0);
            }
            refreshStartButton();
        }
    }
    notice->Release();
}

void PointPatroWidget::setCurPrepointBindIdSlot(int)
{
    // The code that comes with the signal is not needed; the selected stop is read from the table
    // when the button is pressed.
    m_modifyButton->setEnabled(true);
}

void PointPatroWidget::modifyPatroTimeSlot()
{
    const int path = shownPath();
    // The checks go from the path to the stop: it must have stops, must not be cruising, and one
    // of them must be selected.
    if (m_routeTable->stopCount() == 0) {
        NMessageBox::showMessage(tr("This path does not add any preset points!"),
                                 NMessageBox::Ok, tr("Preset point blank"));
        return;
    }
    if (state(m_nodeKey, path) == 1) {
        showCruisingMessage(path);
        return;
    }
    const int bindId = m_routeTable->selectedBindId();
    if (bindId == 0) {
        NMessageBox::showMessage(tr("Please select a Preset point first!"), NMessageBox::Ok,
                                 tr("Preset point blank"));
        return;
    }
    PRESETPOINTBIND bind;
    {
        ptz::PresetStoreSession store;
        if (!store.isOpen())
            return;
        // Name and time come from the store rather than from the table's cells.
        store->getPresetPointBind(bindId, bind);
    }
    m_modifyDialog->setBinding(bindId, bind.name, bind.myTime);
    m_modifyDialog->setWindowModality(Qt::ApplicationModal);
    m_modifyDialog->show();
}

void PointPatroWidget::savemodifyPatroTimeSlot()
{
    // The dialog has already saved the time, so just the table's cell is brought up to date.
    m_routeTable->setBindTime(m_modifyDialog->getBindId(), m_modifyDialog->timeValue());
}
