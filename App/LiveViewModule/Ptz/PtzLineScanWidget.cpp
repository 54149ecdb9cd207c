/*
 * Marks the two bounds of a camera's line scan and switches the scan on and off for the channel
 * last given to setChannel. Each button click lands in a slot that first asks deviceSelected and
 * then passes its command through send, the one place that reaches the camera. The start and stop
 * buttons share one spot in the row, and the scan slots swap which of them is visible.
 */
#include "PtzLineScanWidget.h"

#include "PtzChannel.h"

#include "CCommon.h"
#include "Widgets/NMessageBox.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kLeftBound = 51;
constexpr int kRightBound = 52;
constexpr int kScan = 53;

// Both pictures go into the style in one arg call, so a percent sign inside the first path is not
// taken for the second placeholder.
QPushButton *scanButton(const QString &tip, const QString &picture, const QString &hover,
                        QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(23, 23);
    button->setToolTip(tip);
    button->setStyleSheet(
        QStringLiteral("QPushButton{ background:transparent;background-image:url(%1); }"
                       "QPushButton:hover{ background-image:url(%2); }")
            .arg(picture, hover));
    return button;
}

} // namespace

PtzLineScanWidget::PtzLineScanWidget(QWidget *parent)
    : QWidget(parent)
    , m_left(scanButton(tr("LeftBound"), QStringLiteral(":/ptz/bound-left"),
                        QStringLiteral(":/ptz/bound-left_hover"), this))
    , m_right(scanButton(tr("RightBound"), QStringLiteral(":/ptz/bound-right"),
                         QStringLiteral(":/ptz/bound-right_hover"), this))
    , m_start(scanButton(tr("StartScan"), QStringLiteral(":/ptz/start"),
                         QStringLiteral(":/ptz/start"), this))
    , m_stop(scanButton(tr("StopScan"), QStringLiteral(":/ptz/stop"),
                        QStringLiteral(":/ptz/stop"), this))
{
    // Start and stop are both in the row, but a hidden widget takes no room in a layout, so hiding
    // one makes the pair look like a single toggle.
    m_stop->hide();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_left);
    row->addWidget(m_right);
    row->addWidget(m_start);
    row->addWidget(m_stop);
    column->addLayout(row);
    column->addStretch();
    connect(m_left, &QPushButton::clicked, this, &PtzLineScanWidget::onSlotMakeLeftBound);
    connect(m_right, &QPushButton::clicked, this, &PtzLineScanWidget::onSlotMakeRightBound);
    connect(m_start, &QPushButton::clicked, this, &PtzLineScanWidget::onSlotStartLineScan);
    connect(m_stop, &QPushButton::clicked, this, &PtzLineScanWidget::onSlotStopLineScan);
}

void PtzLineScanWidget::setChannel(int deviceId, int channel)
{
    m_deviceId = deviceId;
    m_channel = channel;
}

// Tells the user itself when it answers false, so the slots just return. Device ids count from 1
// here; the initial 0 means nothing is selected.
bool PtzLineScanWidget::deviceSelected()
{
    if (m_deviceId > 0)
        return true;
    NMessageBox::showMessage(tr("not ptz selected!"));
    return false;
}

// Drops the command without a message when the channel is not live. The bounds pass true for
// start, while the scan command uses true to begin and false to end.
void PtzLineScanWidget::send(int command, bool start)
{
    if (ptz::isChannelLive(m_deviceId, m_channel))
        CCommon::instance()->PtzLineScan(m_deviceId, m_channel, command, start);
}

void PtzLineScanWidget::onSlotMakeLeftBound()
{
    if (!deviceSelected())
        return;
    qDebug() << "----PtzLineScanWidget::onSlotMakeLeftBound----" << m_deviceId << m_channel;
    send(kLeftBound, true);
}

void PtzLineScanWidget::onSlotMakeRightBound()
{
    if (!deviceSelected())
        return;
    send(kRightBound, true);
}

void PtzLineScanWidget::onSlotStartLineScan()
{
    if (!deviceSelected())
        return;
    m_start->hide();
    m_stop->show();
    send(kScan, true);
}

void PtzLineScanWidget::onSlotStopLineScan()
{
    m_start->show();
    m_stop->hide();
    send(kScan, false);
}
