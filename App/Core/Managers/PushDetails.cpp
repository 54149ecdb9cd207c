/*
 * Builds the details panel as a two-column grid of captions and values above a read-only
 * description box, and paints its heading by hand. The setters only replace texts, and texts()
 * reads them back from the widgets.
 */
#include "Managers/PushDetails.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Adds a caption in column 0 and an empty value label in column 1, and returns the latter for the
// setters to fill. Both start without a parent and get one when the grid joins the panel's layout.
QLabel *valueLabel(QGridLayout *grid, int row, const QString &caption)
{
    grid->addWidget(new QLabel(caption), row, 0);
    auto *value = new QLabel;
    value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The panel is narrow: a long name or time wraps rather than being cut.
    value->setWordWrap(true);
    grid->addWidget(value, row, 1);
    return value;
}

} // namespace

PushDetails::PushDetails(QWidget *parent)
    : QWidget(parent)
{
    auto *grid = new QGridLayout;
    grid->setContentsMargins(5, 5, 5, 5);
    m_planName = valueLabel(grid, 0, tr("Event Plan:"));
    m_time = valueLabel(grid, 1, tr("Time:"));
    m_channel = valueLabel(grid, 2, tr("Alarm Channel:"));
    m_eventType = valueLabel(grid, 3, tr("Event Type:"));
    m_description = new QTextEdit;
    m_description->setReadOnly(true);
    m_description->setText(QStringLiteral("......"));
    m_description->setStyleSheet(QStringLiteral(
        "QTextEdit {border: 1px solid #d4d4d4;background: #f0f0f0;"
        "selection-background-color: darkgray;}"));
    auto *descriptionLayout = new QVBoxLayout;
    descriptionLayout->setSpacing(5);
    descriptionLayout->addWidget(new QLabel(tr("Event Description:")));
    descriptionLayout->addWidget(m_description);
    auto *layout = new QVBoxLayout(this);
    // The top margin of 55 keeps the contents below the painted heading, whose line lies at y =
    // 40.
    layout->setContentsMargins(5, 55, 5, 5);
    layout->setSpacing(10);
    layout->addLayout(grid);
    layout->addLayout(descriptionLayout);
}

void PushDetails::setDetails(const QString &planName, const QString &time,
                             const QStringList &channels, const QString &description,
                             const QString &eventType)
{
    m_planName->setText(planName);
    m_time->setText(time);
    // One channel per line; an empty list clears the label.
    m_channel->setText(channels.join(QLatin1Char('\n')));
    m_description->setText(description);
    m_eventType->setText(eventType);
}

void PushDetails::updateTimeAndChannel(const QString &channel, const QString &time)
{
    // Replaces the whole text, including several channels set earlier by setDetails.
    m_channel->setText(channel);
    m_time->setText(time);
}

QStringList PushDetails::texts() const
{
    return {m_planName->text(), m_time->text(), m_channel->text(), m_eventType->text(),
            m_description->toPlainText()};
}

void PushDetails::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // A QWidget subclass with its own paintEvent must draw this primitive itself, or a style
    // sheet's background would not show.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.drawText(QPoint(5, 30), tr("Event Details"));
    painter.setPen(QColor(QStringLiteral("#c8cacc")));
    painter.drawLine(0, 40, width(), 40);
}
