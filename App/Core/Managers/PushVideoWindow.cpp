#include "Managers/PushVideoWindow.h"

#include "CCommon.h"
#include "Database/StoreCommon.h"
#include "GlobalDataCenter.h"
#include "Managers/EventPlanManage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *valueLabel(QGridLayout *grid, int row, const QString &caption)
{
    grid->addWidget(new QLabel(caption), row, 0);
    auto *value = new QLabel;
    value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(value, row, 1);
    return value;
}

} // namespace

PushVideoWindow::PushVideoWindow(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(1080, 700);
    centerOnCursorScreen(this);

    auto *title = new QLabel;
    title->setFixedHeight(40);
    title->setStyleSheet(QStringLiteral("QLabel{ background-color:#0782ed; }"));

    // The grid's place; the live area is embedded here.
    auto *videoArea = new QWidget;
    videoArea->setObjectName(QStringLiteral("videoArea"));
    videoArea->setAttribute(Qt::WA_StyledBackground);
    videoArea->setStyleSheet(QStringLiteral("QWidget{background-color:#585858}"));

    auto *details = new QWidget;
    details->setAttribute(Qt::WA_StyledBackground);
    details->setStyleSheet(QStringLiteral("QWidget{ background-color:#ffffff; }"));
    details->setFixedWidth(250);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(5, 5, 5, 5);
    m_planName = valueLabel(grid, 0, tr("Event Plan:"));
    m_time = valueLabel(grid, 1, tr("Time:"));
    m_channel = valueLabel(grid, 2, tr("Alarm Channel:"));
    m_eventType = valueLabel(grid, 3, tr("Event Type:"));
    m_description = new QLabel(QStringLiteral("......"));
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(5, 55, 5, 5);
    detailsLayout->setSpacing(10);
    detailsLayout->addLayout(grid);
    detailsLayout->addWidget(new QLabel(tr("Event Description:")));
    detailsLayout->addWidget(m_description, 1);

    auto *content = new QHBoxLayout;
    content->setSpacing(6);
    content->setContentsMargins(6, 0, 6, 6);
    content->addWidget(videoArea, 1);
    content->addWidget(details);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(title);
    outer->addLayout(content, 1);
    setStyleSheet(QStringLiteral("PushVideoWindow{background-color:rgb(208,208,208)}"));
    setAttribute(Qt::WA_StyledBackground);
    m_shownPlan.reset();
}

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
    if (planId == m_shownPlan.id) {
        m_channel->setText(channelName);
        m_time->setText(time);
        return;
    }
    EventPlanManage *manager = EventPlanManage::instance();
    m_shownPlan.reset();
    m_shownPlan.id = planId;
    manager->getPlan(m_shownPlan);
    m_links.clear();
    const int count = manager->getPlanLinkChannels(planId, m_links);
    if (count == -1)
        return;
    m_splitCount = splitFor(count);
    int profile = 0;
    GlobalDataCenter::instance()->playProfile(profile);
    for (int i = 0; i < m_links.size(); ++i) {
        const EPLinkChannelInfo &link = m_links.at(i);
        if (!(link.link & 1))
            continue;
        PLAYDATA data;
        data.streamType = profile;
        data.channel = link.num;
        data.deviceId = link.deviceId;
        data.wndIndex = i < m_splitCount ? i + 1 : 0;
        emit signalPvPlay(data, (link.link & 2) != 0);
    }
    m_planName->setText(store::fieldText(m_shownPlan.name));
    m_time->setText(time);
    m_channel->setText(channelName);
    m_description->setText(store::fieldText(m_shownPlan.description));
    m_eventType->setText(manager->alarmTypeName(alarmType));
}

QStringList PushVideoWindow::detailTexts() const
{
    return {m_planName->text(), m_time->text(), m_channel->text(), m_eventType->text(),
            m_description->text()};
}
