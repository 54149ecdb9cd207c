#include "EventDetailWidget.h"

#include "Managers/EventPlanManage.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kDealDisposed = 1001;
constexpr int kDealIgnored = 1002;

QLabel *valueLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("QLabel{ color:#4d585a; font-size:12px; "
                                        "font-family:\"Microsoft YaHei\"; "
                                        "background:transparent; }"));
    return label;
}

} // namespace

EventDetailWidget::EventDetailWidget(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget{ background-color:#ffffff; }"));
    auto *bar = new QWidget(this);
    bar->setFixedHeight(40);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 6, 6, 6);
    auto *title = new QLabel(tr("Detail"), bar);
    title->setStyleSheet(
        QStringLiteral("QLabel{ font-size:14px; color:#333333; background:transparent; }"));
    barLayout->addWidget(title);
    barLayout->addStretch();

    auto *body = new QWidget(this);
    auto *grid = new QGridLayout;
    grid->setSpacing(2);
    m_typeValue = valueLabel(body);
    m_timeValue = valueLabel(body);
    m_channelValue = valueLabel(body);
    m_levelIcon = new QLabel(body);
    m_levelIcon->setPixmap(QPixmap(QStringLiteral(":/event/event-green")));
    auto *typeName = valueLabel(body);
    typeName->setText(tr("Type:"));
    grid->addWidget(typeName, 0, 0);
    grid->addWidget(m_typeValue, 0, 1);
    auto *timeName = valueLabel(body);
    timeName->setText(tr("Time:"));
    grid->addWidget(timeName, 1, 0);
    grid->addWidget(m_timeValue, 1, 1);
    auto *channelName = valueLabel(body);
    channelName->setText(tr("Channel:"));
    grid->addWidget(channelName, 2, 0);
    grid->addWidget(m_channelValue, 2, 1);
    grid->addWidget(m_levelIcon, 0, 2, 3, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(1, 1);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setSpacing(20);
    bodyLayout->setContentsMargins(6, 20, 6, 20);
    bodyLayout->addLayout(grid);
    bodyLayout->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(body, 1);
}

void EventDetailWidget::showEventInfo(const EventDBInfo &event)
{
    if (event.id == m_event.id && m_event.id != 0)
        return;
    m_event = event;
    refresh();
}

void EventDetailWidget::eventChanged(const EventDBInfo &event)
{
    if (m_event.id == 0 || event.id != m_event.id)
        return;
    if (event.dealResult == kDealDisposed || event.dealResult == kDealIgnored) {
        resetFieldInformation();
        return;
    }
    m_event = event;
    refresh();
}

void EventDetailWidget::deviceDeleted(int dev, bool remove)
{
    if (dev <= 0 || m_event.devId != dev)
        return;
    if (remove)
        resetFieldInformation();
    else
        refresh();
}

void EventDetailWidget::resetFieldInformation()
{
    m_event.reset();
    m_typeValue->clear();
    m_timeValue->clear();
    m_channelValue->clear();
    m_channelValue->setToolTip(QString());
    m_timeValue->setToolTip(QString());
    m_levelIcon->setPixmap(QPixmap(QStringLiteral(":/event/event-green")));
}

void EventDetailWidget::refresh()
{
    EventPlanManage *plans = EventPlanManage::instance();
    m_typeValue->setText(plans->alarmTypeName(m_event.alarmType));
    m_levelIcon->setPixmap(
        QPixmap(EventPlanManage::alarmTypeIcon(m_event.alarmType, m_event.alarmLevel)));
    const QString time = QString::fromUtf8(m_event.alarmTime).trimmed();
    m_timeValue->setText(time.right(8));
    m_timeValue->setToolTip(time);
    const QString source = plans->alarmSourceName(m_event.devId, m_event.chanId, m_event.alarmType);
    const QFontMetrics metrics = m_channelValue->fontMetrics();
    m_channelValue->setText(
        metrics.elidedText(source, Qt::ElideRight, 20 * metrics.averageCharWidth()));
    m_channelValue->setToolTip(source);
}
