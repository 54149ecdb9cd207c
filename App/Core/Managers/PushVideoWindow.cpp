/*
 * Shows a plan's alarm as a frameless dialog with live video beside a details panel. showPlanAlarm
 * loads the plan and its linked channels, sizes the grid and emits signalPvPlay for each
 * live-linked channel; the constructor connects that signal to the live area. Without a live area
 * the signal is still emitted and the details are still shown. The shown plan's id decides whether
 * the next alarm reloads all this, so closeWindow resets it.
 */
#include "Managers/PushVideoWindow.h"

#include "CCommon.h"
#include "Database/StoreCommon.h"
#include "GlobalDataCenter.h"
#include "Managers/EventPlanManage.h"
#include "Managers/PushDetails.h"
#include "Managers/PushLiveArea.h"
#include "Widgets/PushButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

PushVideoWindow::PushVideoWindow(QWidget *parent)
    : QWidget(parent)
    , m_liveArea(PushLiveArea::create(this))
    , m_titleBar(new QLabel(this))
    , m_outerLayout(new QVBoxLayout(this))
    , m_titleRow(new QHBoxLayout)
    , m_contentRow(new QHBoxLayout)
    , m_closeButton(new PushButton(this))
    , m_details(new PushDetails(this))
    , m_background(QStringLiteral(":/toolWidget/center"))
    , m_shadow(QStringLiteral(":/background/shadow"))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(1080, 700);
    centerOnCursorScreen(this);

    if (m_liveArea) {
        m_liveArea->setEmbedded(false);
        m_liveArea->widget()->setStyleSheet(QStringLiteral("QWidget{background-color:#585858}"));
        m_liveArea->resetSplitWnd(9);
        m_liveArea->hideControlBar();
    }

    m_titleBar->setFixedHeight(40);
    m_titleBar->setStyleSheet(QStringLiteral("QLabel{ background-color:#0782ed; }"));
    m_closeButton->setPicName(QStringLiteral(":/sysButton/close"));
    m_closeButton->setToolTip(tr("Close"));
    m_closeButton->move(1024 - m_closeButton->width(), 0);
    m_details->setAttribute(Qt::WA_StyledBackground);
    m_details->setStyleSheet(QStringLiteral("QWidget{ background-color:#ffffff; }"));
    m_details->setFixedWidth(250);

    m_outerLayout->setContentsMargins(0, 0, 0, 0);
    m_outerLayout->setSpacing(0);
    m_titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleRow->setSpacing(0);
    m_titleRow->addWidget(m_titleBar);
    m_contentRow->setSpacing(6);
    m_contentRow->setContentsMargins(6, 0, 6, 6);
    // Without a live area the stretch takes its place and keeps the details panel at the right
    // edge.
    if (m_liveArea)
        m_contentRow->addWidget(m_liveArea->widget(), 1);
    else
        m_contentRow->addStretch(1);
    m_contentRow->addWidget(m_details);
    m_outerLayout->addLayout(m_titleRow);
    m_outerLayout->addLayout(m_contentRow, 1);
    // The close button sits over the title band, outside the layouts.
    m_closeButton->raise();

    connect(m_closeButton, &QPushButton::clicked, this, &PushVideoWindow::closeWindow);
    if (PushLiveArea *area = m_liveArea.get()) {
        connect(this, &PushVideoWindow::signalPvPlay, this,
                [area](PLAYDATA data, bool record) { area->playPushed(data, record); });
    }
    m_shownPlan.reset();
}

// Defined here, where PushLiveArea is a complete type, as the unique_ptr needs that to delete it.
PushVideoWindow::~PushVideoWindow() = default;

QList<EPLinkChannelInfo> &PushVideoWindow::linkList()
{
    static QList<EPLinkChannelInfo> links;
    return links;
}

// Picks the smallest listed grid that holds the links: 0 gives 4, 5 gives 6, 10 gives 16. From 37
// on the answer is 64, even for more than 64 links.
int PushVideoWindow::splitFor(int linkCount)
{
    for (int size : {4, 6, 8, 9, 16, 25, 36}) {
        if (linkCount <= size)
            return size;
    }
    return 64;
}

void PushVideoWindow::showPlanAlarm(int planId, const QString &time, int alarmType,
                                    const QString &channelName)
{
    // The same plan keeps its video running; only the texts change.
    if (planId == m_shownPlan.id) {
        m_details->updateTimeAndChannel(channelName, time);
        return;
    }
    if (m_liveArea)
        m_liveArea->closeAllVideo();
    EventPlanManage *manager = EventPlanManage::instance();
    m_shownPlan.reset();
    // After the reset the id is all that tells getPlan which plan to load, so it has to be set
    // first.
    m_shownPlan.id = planId;
    manager->getPlan(m_shownPlan);
    QList<EPLinkChannelInfo> &links = linkList();
    links.clear();
    const int count = manager->getPlanLinkChannels(planId, links);
    if (count == -1)
        return;
    m_splitCount = splitFor(count);
    if (m_liveArea)
        m_liveArea->resetSplitWnd(m_splitCount);
    int profile = 0;
    GlobalDataCenter::instance()->playProfile(profile);
    // Taken after resetSplitWnd, so that it is the window count of the new grid.
    const int windows = m_liveArea ? m_liveArea->getScreenNum() : m_splitCount;
    // A copy: a slot of the play signal may show another alarm and refill the list.
    const QList<EPLinkChannelInfo> shown = links;
    for (int i = 0; i < shown.size(); ++i) {
        const EPLinkChannelInfo &link = shown.at(i);
        // Bit 1 of the flags marks a channel to play live, and bit 2, passed with the signal
        // below, asks for recording: 1 plays, 3 plays and records, 2 alone is skipped.
        if (!(link.link & 1))
            continue;
        PLAYDATA data;
        data.streamType = profile;
        data.channel = link.num;
        data.deviceId = link.deviceId;
        // The place follows the position in the list, so a skipped link leaves its window empty:
        // with flags 0, 1, 3 the channels go to places 2 and 3. Beyond the last window, wndIndex
        // keeps the record's default.
        if (i < windows)
            data.wndIndex = m_liveArea ? m_liveArea->windowIndex(i + 1) : i + 1;
        emit signalPvPlay(data, (link.link & 2) != 0);
    }
    m_details->setDetails(store::fieldText(m_shownPlan.name), time, {channelName},
                          store::fieldText(m_shownPlan.description),
                          manager->alarmTypeName(alarmType));
}

void PushVideoWindow::closeWindow()
{
    if (m_liveArea)
        m_liveArea->closeAllVideo();
    // Forgetting the plan makes its next alarm load and play everything again instead of only
    // renewing the time and channel.
    m_shownPlan.reset();
    linkList().clear();
    close();
}

QStringList PushVideoWindow::detailTexts() const
{
    return m_details->texts();
}

void PushVideoWindow::showEvent(QShowEvent *event)
{
    centerOnCursorScreen(this);
    QWidget::showEvent(event);
}

void PushVideoWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(208, 208, 208));
    painter.drawPixmap(0, 0, m_background);
}

void PushVideoWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The pointer's offset within the window, kept for the whole drag: pressed at x 500 with
        // the window at 300 it is 200, so moving to 520 puts the window at 320.
        m_dragX = event->globalPos().x() - pos().x();
        m_dragY = event->globalPos().y() - pos().y();
    }
    QWidget::mousePressEvent(event);
}

void PushVideoWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(event->globalPos().x() - m_dragX, event->globalPos().y() - m_dragY);
    QWidget::mouseMoveEvent(event);
}

void PushVideoWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}
