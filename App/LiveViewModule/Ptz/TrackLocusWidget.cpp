/*
 * Keeps a table of stored tracks in step with both the track store and the camera. Each row holds
 * an editable name in column 0 and a LocusOperatorWidget in column 1, and that widget carries the
 * row's record, so later commands take device, channel and id from the row. Recording adds the
 * store entry first, then the row, then tells the camera; stopping saves the final name. While
 * m_recording is set, renames are held back and deletes refused. Changing the channel stops what
 * is going on before the rows are loaded anew.
 */
#include "TrackLocusWidget.h"

#include "LocusOperatorWidget.h"
#include "PtzChannel.h"

#include "CCommon.h"
#include "Database/SqlPtzDatabase.h"
#include "Widgets/NMessageBox.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRecordLocus = 61;
constexpr int kRunLocus = 62;
constexpr int kDeleteLocus = 63;

QPushButton *recordButton(const QString &tip, const char *picture, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(19, 19);
    button->setToolTip(tip);
    button->setStyleSheet(
        QStringLiteral("QPushButton{ background:transparent;border-image:url(%1); }")
            .arg(QLatin1String(picture)));
    return button;
}

// The track store opened for one action and closed again at its end.
class PtzStoreSession
{
public:
    PtzStoreSession() { m_store.openDatabase(); }
    ~PtzStoreSession() { m_store.closeDatabase(); }
    SqlPtzDatabase *operator->() { return &m_store; }

private:
    SqlPtzDatabase m_store;
};

} // namespace

TrackLocusWidget::TrackLocusWidget(QWidget *parent)
    : QWidget(parent)
    , m_recordStart(recordButton(tr("record start"), ":/ptz/record-start", this))
    , m_recordStop(recordButton(tr("record stop"), ":/ptz/record-stop", this))
    , m_table(new QTableWidget(this))
{
    m_recordStop->hide();
    m_table->setColumnCount(2);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setStyleSheet(QStringLiteral(
        "QTableView::Item{ color:#343434;selection-background-color:#ecf5fb;"
        "selection-color:#343434; }QScrollBar:vertical{ width:8px;background:transparent;"
        "padding:0; }QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{ height:6px;"
        "background-color:#ffffff; }QScrollBar:up-arrow:vertical,"
        "QScrollBar:down-arrow:vertica{ width:4px;height:4px;background-color:#ffffff; }"
        "QScrollBar::handle:vertical{ width:6px;border-radius:3px;background-color:#a1a1a1;"
        "subcontrol-origin:padding; }QScrollBar::add-page:vertical,"
        "QScrollBar::sub-page:vertical{ background-color:#ffffff; }"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_recordStart);
    buttons->addWidget(m_recordStop);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addWidget(m_table);

    connect(m_recordStart, &QPushButton::clicked, this, &TrackLocusWidget::onSlotRecordStartFunc);
    connect(m_recordStop, &QPushButton::clicked, this, &TrackLocusWidget::onSlotRecordStopFunc);
    connect(m_table, &QTableWidget::itemChanged, this, &TrackLocusWidget::onSlotItemChangedFunc);
}

// Null when the row has no operator widget in column 1, which also happens while addLocusRow is
// still building the row.
LocusOperatorWidget *TrackLocusWidget::rowWidget(int row) const
{
    return qobject_cast<LocusOperatorWidget *>(m_table->cellWidget(row, 1));
}

// A nameless record is shown by its place counted from 1, so row 3 reads \"locus 4\".
QString TrackLocusWidget::rowName(const LocusDBInfo &info, int row) const
{
    return info.name.isEmpty() ? tr("locus %1").arg(row + 1) : info.name;
}

// Appends at the end, so the numbers of existing rows stay valid. The table owns the item and the
// cell widget once they are set.
int TrackLocusWidget::addLocusRow(const LocusDBInfo *info)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    auto *item = new QTableWidgetItem(rowName(*info, row));
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    // Placing the item makes the table emit itemChanged. The operator widget is not there yet, so
    // onSlotItemChangedFunc finds none and does not write the name back to the store; setting the
    // widget first would break that.
    m_table->setItem(row, 0, item);
    auto *buttons = new LocusOperatorWidget(*info, row);
    m_table->setCellWidget(row, 1, buttons);
    connect(buttons, &LocusOperatorWidget::signalSelectRow, m_table, &QTableWidget::selectRow);
    connect(buttons, &LocusOperatorWidget::signalDeleteLocus, this,
            &TrackLocusWidget::onSlotRecordDeleteFunc);
    return row;
}

void TrackLocusWidget::clearRows()
{
    // Dropping the rows also deletes their items and operator widgets, so pointers taken from
    // rowWidget before this call must not be used after it.
    m_table->setRowCount(0);
}

// Rebuilds the table from the store for the current device and channel; with no device it just
// stays empty.
void TrackLocusWidget::reloadLoci()
{
    clearRows();
    if (m_deviceId <= 0)
        return;
    LocusDBInfo filter;
    filter.device = QString::number(m_deviceId);
    filter.channel = m_channel;
    LocusDBInfo *rows = nullptr;
    int count = 0;
    {
        PtzStoreSession store;
        store->getLocus(filter, &rows, &count);
    }
    for (int i = 0; i < count; ++i)
        addLocusRow(&rows[i]);
    // The array belongs to the caller after getLocus and is released only once the rows have been
    // built from it.
    SqlPtzDatabase::freeLocus(rows, count);
}

void TrackLocusWidget::onSlotRecordStartFunc()
{
    if (m_deviceId <= 0) {
        NMessageBox::showMessage(tr("no ptz selected!"));
        return;
    }
    if (m_recording)
        return;
    // The row goes into the store at the start, so start and stop carry the one id it gets.
    LocusDBInfo info;
    // The new row will get the index rowCount, so this is the same text rowName makes for it: with
    // 3 rows, both give \"locus 4\".
    info.name = tr("locus %1").arg(m_table->rowCount() + 1);
    info.device = QString::number(m_deviceId);
    info.channel = m_channel;
    {
        PtzStoreSession store;
        info.id = store->addLocus(info);
    }
    // Without a valid id there is nothing the camera and the store could share, so recording does
    // not begin and the buttons stay as they were.
    if (info.id <= 0)
        return;
    // Set before the row is added, so that item changes made from here on are left for the stop to
    // save.
    m_recording = true;
    m_recordStop->show();
    m_recordStart->hide();
    // The row is built from a copy without id and name, and the full record is handed to its
    // operator widget right after.
    LocusDBInfo fresh = info;
    fresh.id = 0;
    fresh.name.clear();
    m_recordingRow = addLocusRow(&fresh);
    rowWidget(m_recordingRow)->setLocusInfo(info);
    CCommon::instance()->PtzLocus(m_deviceId, m_channel, kRecordLocus,
                                  ptz::cameraName(info.name), info.id, true);
}

// Uses the device and channel kept in the row's record, not the current members. Does nothing when
// no recording runs, so a second call is harmless.
void TrackLocusWidget::onSlotRecordStopFunc()
{
    if (!m_recording)
        return;
    m_recording = false;
    m_recordStart->show();
    m_recordStop->hide();
    LocusOperatorWidget *buttons = rowWidget(m_recordingRow);
    if (!buttons)
        return;
    LocusDBInfo info = buttons->locusInfo();
    // The user may have edited the name during recording, when onSlotItemChangedFunc ignores
    // changes, so the cell text is the latest name.
    if (QTableWidgetItem *item = m_table->item(m_recordingRow, 0))
        info.name = item->text();
    buttons->setLocusInfo(info);
    {
        PtzStoreSession store;
        store->modifyLocusName(info);
    }
    CCommon::instance()->PtzLocus(info.device.toInt(), info.channel, kRecordLocus,
                                  ptz::cameraName(info.name), info.id, false);
}

void TrackLocusWidget::onSlotRecordDeleteFunc(int row)
{
    // Refused during recording because removing a row above the recorded one would shift it away
    // from m_recordingRow.
    if (row < 0 || m_recording || row >= m_table->rowCount())
        return;
    if (LocusOperatorWidget *buttons = rowWidget(row)) {
        const LocusDBInfo info = buttons->locusInfo();
        CCommon::instance()->PtzLocus(info.device.toInt(), info.channel, kDeleteLocus,
                                      ptz::cameraName(info.name), info.id, true);
        LocusDBInfo filter;
        filter.id = info.id;
        PtzStoreSession store;
        store->deleteLocus(filter);
    }
    m_table->removeRow(row);
    // The operator widgets report their own row number in their signals, so they are renumbered
    // after a removal. Deleting row 1 of 4 turns rows 2 and 3 into 1 and 2.
    for (int later = 0; later < m_table->rowCount(); ++later) {
        if (LocusOperatorWidget *buttons = rowWidget(later))
            buttons->setRow(later);
    }
}

// Saves a rename both in the row's record and in the store. The record has to follow, because
// later camera commands take the name from it.
void TrackLocusWidget::onSlotItemChangedFunc(QTableWidgetItem *item)
{
    if (m_recording || !item || item->row() < 0)
        return;
    LocusOperatorWidget *buttons = rowWidget(item->row());
    if (!buttons)
        return;
    LocusDBInfo info = buttons->locusInfo();
    info.name = item->text();
    buttons->setLocusInfo(info);
    qDebug() << "TrackLocusWidget::onSlotItemChangedFunc——row=" << item->row() << info.id
             << info.name << info.device << info.channel;
    PtzStoreSession store;
    store->modifyLocusName(info);
}

void TrackLocusWidget::setChannel(int deviceId, int channel)
{
    // Must come before the rows are cleared, as the stop reads its record from the recording row.
    if (m_recording)
        onSlotRecordStopFunc();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        LocusOperatorWidget *buttons = rowWidget(row);
        if (!buttons)
            continue;
        buttons->showStopped();
        const LocusDBInfo info = buttons->locusInfo();
        // A stop goes out for each listed track, whether or not it was started here, addressed by
        // the row's own record. That is why the loop runs before reloadLoci replaces the rows.
        CCommon::instance()->PtzLocus(info.device.toInt(), info.channel, kRunLocus,
                                      ptz::cameraName(info.name), info.id, false);
        emit buttons->signalSelectRow(row);
    }
    m_deviceId = deviceId;
    m_channel = channel;
    reloadLoci();
}

void TrackLocusWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Multiplying first matters in integer arithmetic, since 6 / 10 alone would be 0. A table 200
    // wide gives the name 120, and the stretched last column takes the rest.
    m_table->setColumnWidth(0, m_table->width() * 6 / 10);
}
