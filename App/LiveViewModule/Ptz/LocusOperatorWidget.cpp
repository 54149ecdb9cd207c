/*
 * Puts the run, stop and delete buttons of a stored track into one table row. Run and stop switch
 * the look and send the camera command from here, whereas delete is passed on as a signal for the
 * owner to carry out. The signals carry the row number held here, so the owner must call setRow()
 * when rows shift.
 */
#include "LocusOperatorWidget.h"

#include "PtzChannel.h"

#include "CCommon.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

// Sent for both start and stop; the flag at the end of the call tells them apart.
constexpr int kRunLocus = 62;

QPushButton *rowButton(const QString &tip, const char *picture, int side, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(side, side);
    button->setToolTip(tip);
    button->setStyleSheet(
        QStringLiteral("QPushButton{ background:transparent;border-image:url(%1); }")
            .arg(QLatin1String(picture)));
    return button;
}

} // namespace

LocusOperatorWidget::LocusOperatorWidget(const LocusDBInfo &info, int row, QWidget *parent)
    : QWidget(parent)
    , m_info(info)
    , m_row(row)
    , m_run(rowButton(tr("run locus"), ":/ptz/small-start", 13, this))
    , m_stop(rowButton(tr("stop locus"), ":/ptz/small-stop", 13, this))
    , m_delete(rowButton(tr("delete locus"), ":/ptz/delete", 16, this))
{
    // Run and stop take turns: a hidden widget takes no room in the layout, so both appear at the
    // same spot.
    m_stop->hide();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(5);
    layout->addWidget(m_run);
    layout->addWidget(m_stop);
    layout->addSpacing(2);
    layout->addWidget(m_delete);
    layout->addSpacing(5);
    connect(m_run, &QPushButton::clicked, this, &LocusOperatorWidget::onSlotStartLocusFunc);
    connect(m_stop, &QPushButton::clicked, this, &LocusOperatorWidget::onSlotStopLocusFunc);
    connect(m_delete, &QPushButton::clicked, this, &LocusOperatorWidget::onSlotDeleteLocusFunc);
}

void LocusOperatorWidget::showStopped()
{
    // Changes the look alone and sends nothing to the camera.
    m_run->show();
    m_stop->hide();
}

void LocusOperatorWidget::send(bool start)
{
    CCommon::instance()->PtzLocus(m_info.device.toInt(), m_info.channel, kRunLocus,
                                  ptz::cameraName(m_info.name), m_info.id, start);
}

void LocusOperatorWidget::onSlotStartLocusFunc()
{
    // The look changes before the command goes out and does not depend on any result of it.
    m_run->hide();
    m_stop->show();
    send(true);
    emit signalSelectRow(m_row);
}

void LocusOperatorWidget::onSlotStopLocusFunc()
{
    showStopped();
    send(false);
    emit signalSelectRow(m_row);
}

void LocusOperatorWidget::onSlotDeleteLocusFunc()
{
    // The row is selected first, while it still exists; the delete signal may lead the owner to
    // remove it.
    emit signalSelectRow(m_row);
    emit signalDeleteLocus(m_row);
}
