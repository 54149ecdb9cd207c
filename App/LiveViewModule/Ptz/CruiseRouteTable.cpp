/*
 * Shows a cruise path as table rows, stops first and an add row last, and keeps the store in step
 * when a stop is deleted. The code text behind column 0 ties a row to its stored stop: clicks,
 * deletions and time changes find their row by reading it back, not by row number. showBindings()
 * rebuilds the table, while the add dialog's signal appends a single stop. The owner has to keep
 * path, channel and cruise states current through the setters, because the add and delete slots
 * consult them before they act.
 */
#include "CruiseRouteTable.h"

#include "AddCruisePointWidget.h"
#include "Widgets/DeleteButton.h"
#include "PtzChannel.h"

#include "Widgets/NMessageBox.h"

#include <QComboBox>
#include <QDebug>
#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>

namespace {

// Stored on the add row where a stop row has its rowCode(), so the slots find a code on that row
// too.
const char kAddRowCode[] = "000000000000";
const char kDeletePicture[] = ":/resourceManage/delete";

const char kThinScrollBar[] =
    "QScrollBar:vertical{ width:10px;background:transparent;padding:0; }"
    "QScrollBar::handle:vertical{ width:8px;border-radius:4px;background:#c7d3df;"
    "min-height:20px; }QScrollBar::sub-line:vertical{ height:8px;image:url(:/common/up); }"
    "QScrollBar::sub-line:vertical:hover{ image:url(:/common/up_hover); }"
    "QScrollBar::add-line:vertical{ height:8px;image:url(:/common/down); }"
    "QScrollBar::add-line:vertical:hover{ image:url(:/common/down_hover); }"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{ background:transparent; }";

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

// The dialog gets no parent and so is a window of its own; the destructor deletes it because no
// parent would.
CruiseRouteTable::CruiseRouteTable(QWidget *parent)
    : QTableWidget(parent)
    , m_addDialog(new AddCruisePointWidget)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);
    horizontalHeader()->setFont(font);
    setColumnCount(3);
    setHorizontalHeaderLabels({tr("Index"), tr("Name"), tr("Time(S)")});
    resize(120, 80);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setAutoScroll(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The last column takes up the pixels that the division by three in resizeEvent() leaves over.
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    setStyleSheet(QStringLiteral("QTableView::Item{alternate-background-color:#228833;"
                                 "selection-background-color:#228833;}border-style:hidden;"));
    horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section {background-color:white;color: #3a6888;padding-left: 1px;"
        "border: 1px solid #6c6c6c;                                      border-style:hidden; "
        "border-bottom-style:solid;border-bottom-width:1px;                                     "
        "  border-bottom-color:#c7d3df;border-top-style:hidden;height:22px;}"));
    verticalScrollBar()->setStyleSheet(QLatin1String(kThinScrollBar));

    // The table starts with the add row alone, so stopCount() is 0 and a first stop can be added
    // before a path is loaded.
    setRowCount(1);
    fillAddRow(0, true);

    connect(m_addDialog, &AddCruisePointWidget::addPresetPointBind, this,
            &CruiseRouteTable::addPresetPointBindSLlot);
    connect(this, &QTableWidget::cellClicked, this, &CruiseRouteTable::cellClickedSlot);
    connect(this, &QTableWidget::itemPressed, this, &CruiseRouteTable::itemPressedSlot);
}

CruiseRouteTable::~CruiseRouteTable()
{
    delete m_addDialog;
}

QString CruiseRouteTable::rowCode(int bindId, int presetNumber)
{
    // Both numbers are padded to six digits so that they can be cut apart by position: bind 12 and
    // preset 3 give "000012000003", whose left six characters read back as 12 and right six as 3.
    return QString::asprintf("%06d%06d", bindId, presetNumber);
}

int CruiseRouteTable::codeBindId(const QString &code)
{
    return code.left(6).toInt();
}

int CruiseRouteTable::codePresetNumber(const QString &code)
{
    return code.right(6).toInt();
}

void CruiseRouteTable::setPathName(const QString &pathName)
{
    m_pathName = pathName;
    // The dialog keeps its own copy of the name, so both have to change together.
    m_addDialog->setPathName(pathName);
}

void CruiseRouteTable::setChannel(int deviceId, int channel, int nodeKey)
{
    m_deviceId = deviceId;
    m_channel = channel;
    m_nodeKey = nodeKey;
    m_addDialog->setChannel(deviceId, channel, nodeKey);
    m_addDialog->reloadPresets();
}

void CruiseRouteTable::setCruiseState(int nodeKey, int path, int state)
{
    m_cruiseStates[nodeKey][path] = state;
}

int CruiseRouteTable::cruiseState(int nodeKey, int path) const
{
    // Reads with value(), so a channel or path without a state counts as 0 and asking adds no
    // entry to the map.
    return m_cruiseStates.value(nodeKey).value(path, 0);
}

DeleteButton *CruiseRouteTable::rowButton(int row) const
{
    // Null when the cell holds no DeleteButton, so callers test the result.
    return qobject_cast<DeleteButton *>(cellWidget(row, 0));
}

int CruiseRouteTable::rowBindId(int row) const
{
    const QTableWidgetItem *code = item(row, 0);
    return code ? codeBindId(code->data(Qt::UserRole).toString()) : 0;
}

void CruiseRouteTable::fillStopRow(int row, const PRESETPOINTBIND &bind, int label)
{
    QTableWidgetItem *code = centred(QString());
    // In this record presetPointId identifies the stop itself and myPresetPointId is the number of
    // the preset it goes to. The code keeps that order; swapping them would make deletions hit the
    // wrong rows.
    code->setData(Qt::UserRole, rowCode(bind.presetPointId, bind.myPresetPointId));
    setItem(row, 0, code);
    auto *button = new DeleteButton;
    button->setDeleteMode(true);
    button->setBindId(bind.presetPointId);
    button->setText(QString::number(label));
    button->setIconPath(QLatin1String(kDeletePicture));
    // Queued: the slot removes the row together with the button that asks.
    connect(button, &DeleteButton::delBindData, this, &CruiseRouteTable::delBindPrepointSlot,
            Qt::QueuedConnection);
    setCellWidget(row, 0, button);
    // Column 2 has to hold an item, since setBindTime() later writes a changed dwell time into it.
    setItem(row, 1, centred(bind.name));
    setItem(row, 2, centred(QString::number(bind.myTime)));
}

void CruiseRouteTable::fillAddRow(int row, bool first)
{
    QTableWidgetItem *code = centred(QString());
    code->setData(Qt::UserRole, QLatin1String(kAddRowCode));
    setItem(row, 0, code);
    auto *button = new DeleteButton;
    button->setDeleteMode(false);
    if (first) {
        connect(button, &DeleteButton::addClicked, this, &CruiseRouteTable::add_buttonSlot,
                Qt::QueuedConnection);
    } else {
        button->setFixedWidth(20);
        connect(button, &DeleteButton::addClicked, this, &CruiseRouteTable::add_buttonSlot);
    }
    setCellWidget(row, 0, button);
}

void CruiseRouteTable::showBindings(const QList<PRESETPOINTBIND> &binds)
{
    // The old selection belongs to rows that are about to go, so it is dropped before they do.
    m_selectedBindId = 0;
    clearContents();
    QList<PRESETPOINTBIND> shown;
    for (const PRESETPOINTBIND &bind : binds) {
        // A number beyond six digits would read back as another stop.
        if (bind.presetPointId > ptz::kMaxRowNumber || bind.myPresetPointId > ptz::kMaxRowNumber
            || bind.presetPointId < 0 || bind.myPresetPointId < 0) {
            qWarning().noquote() << "----CruiseRouteTable::showBindings---- stop skipped:"
                                 << bind.presetPointId << bind.myPresetPointId;
            continue;
        }
        shown.append(bind);
    }
    // One row more than the stops, for the add row: three stops give four rows, with stops in 0 to
    // 2 and the add button in 3. An empty list leaves the add row alone.
    setRowCount(shown.size() + 1);
    for (int i = 0; i < shown.size(); ++i)
        fillStopRow(i, shown.at(i), i + 1);
    fillAddRow(shown.size(), false);
}

void CruiseRouteTable::reloadPath(const QString &pathName, int deviceId, int channel,
                                  int nodeKey)
{
    Q_UNUSED(deviceId)
    Q_UNUSED(channel)
    m_selectedBindId = 0;
    clearContents();
    QList<PRESETPOINTBIND> binds;
    {
        // The inner block ends the store session before the table is rebuilt. If the store does
        // not open or the path is not found, the list stays empty and the table shows no stops.
        ptz::PresetStoreSession store;
        CruisePathDBInfo path;
        if (store.isOpen() && store->getCruisePathByChannel(path, pathName, nodeKey))
            store->getPresetPointBindsByPath(binds, path.pathId);
    }
    showBindings(binds);
}

bool CruiseRouteTable::refuseWhileCruising()
{
    // Tests the path set by setPath() on the channel set by setChannel(). A true result means the
    // user has been told, and the caller must leave without changing anything.
    if (cruiseState(m_nodeKey, m_path) != 1)
        return false;
    NMessageBox::showMessage(tr("The path") + QStringLiteral("%1 ").arg(m_path)
                             + tr("is cruising!"));
    return true;
}

void CruiseRouteTable::add_buttonSlot()
{
    if (refuseWhileCruising())
        return;
    // Modality has to be set before show(), as it has no effect on a window that is already
    // visible.
    m_addDialog->setWindowModality(Qt::ApplicationModal);
    m_addDialog->show();
    m_addDialog->reloadPresets();
    m_addDialog->setPathName(m_pathName);
}

void CruiseRouteTable::addPresetPointBindSLlot(PRESETPOINTBIND bind)
{
    // The add row is taken out and put back below the new stop. With two stops rows is 3: row 2
    // goes, the count becomes 4, the stop fills row 2 with label 3, and the add row returns as row
    // 3.
    const int rows = rowCount();
    removeCellWidget(rows - 1, 0);
    removeRow(rows - 1);
    setRowCount(rows + 1);
    fillStopRow(rows - 1, bind, rows);
    fillAddRow(rows, false);
}

void CruiseRouteTable::cellClickedSlot(int row, int)
{
    const QTableWidgetItem *code = item(row, 0);
    // The press that begins a click has already reached itemPressedSlot(), so selectedBindId() is
    // up to date when this signal goes out.
    emit presetPointBind(code ? code->data(Qt::UserRole).toString().toInt() : 0);
}

void CruiseRouteTable::delBindPrepointSlot(int bindId)
{
    if (refuseWhileCruising())
        return;
    // stopCount() leaves the add row out of the search, so it cannot be removed here.
    for (int row = 0; row < stopCount(); ++row) {
        if (rowBindId(row) != bindId)
            continue;
        removeRow(row);
        ptz::PresetStoreSession store;
        if (store.isOpen())
            store->delPresetPointBind(bindId);
        // The loop must end here, because removeRow() has shifted the rows that follow.
        break;
    }
    // An id of 0 means that no stop is selected; PointPatroWidget checks for it before it opens
    // the time dialog.
    if (stopCount() == 0)
        m_selectedBindId = 0;
    // Closes the gap in the labels: after the second of three stops goes, the one labelled 3
    // becomes 2.
    renumberRows();
}

void CruiseRouteTable::renumberRows()
{
    for (int row = 0; row < stopCount(); ++row) {
        if (DeleteButton *button = rowButton(row))
            button->setText(QString::number(row + 1));
    }
}

void CruiseRouteTable::delPrepointSlot(int presetNumber)
{
    m_addDialog->removePreset(presetNumber);
    m_selectedBindId = 0;
    // Goes from the bottom up, so a removal does not shift rows still to be checked. Several stops
    // may use the same preset, so the search goes on after a match.
    for (int row = stopCount() - 1; row >= 0; --row) {
        const QTableWidgetItem *code = item(row, 0);
        if (code && codePresetNumber(code->data(Qt::UserRole).toString()) == presetNumber)
            removeRow(row);
    }
}

void CruiseRouteTable::itemPressedSlot(QTableWidgetItem *pressed)
{
    if (!pressed || !item(pressed->row(), 0))
        return;
    // Kept as a bind id, not a row number, so it still names the same stop after other rows are
    // removed.
    m_selectedBindId = rowBindId(pressed->row());
}

void CruiseRouteTable::setBindTime(int bindId, int time)
{
    // Changes the shown text alone; ModifyCruisePoint has written the new time to the store by
    // then.
    for (int row = 0; row < stopCount(); ++row) {
        if (rowBindId(row) == bindId && item(row, 2))
            item(row, 2)->setText(QString::number(time));
    }
}

void CruiseRouteTable::setPresetList(const QList<PresetPointDBInfo> &presets)
{
    // The dialog offers the channel's presets; it reads them anew each time it opens.
    m_addDialog->presetChoice()->clear();
    m_addDialog->appendPresets(presets);
}

void CruiseRouteTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    // Whole-number division: a width of 200 gives three columns of 66, and the last one stretches
    // over the remaining 2 pixels.
    const int third = width() / 3;
    for (int column = 0; column < 3; ++column)
        setColumnWidth(column, third);
}
