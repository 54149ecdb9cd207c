/*
 * Keeps one table row per window: a title, the names of its bound channels and a spin box for its
 * interval. Windows count from 1 and rows from 0, so methods convert between the two at their
 * edges. The interval array is the lasting store: rows are built from it, and the spin boxes write
 * back through modifyPlayTime, which also passes the value to CCommon. Bindings arrive as a map
 * that is kept whole, so the shown names can be narrowed to one screen and later rebuilt. The spin
 * box list must stay in row order, because showBindings looks boxes up by row.
 */
#include "PlanViewTable.h"

#include "SpinBox.h"

#include "CCommon.h"
#include "Managers/CDevManager.h"
#include "Records/ChannelInfo.h"

#include <QHeaderView>
#include <QMutexLocker>
#include <QResizeEvent>

namespace {

// Matches the initial value of m_windowCount; the constructor adds this many rows without going
// through setWindowCount.
constexpr int kInitialWindows = 4;
constexpr int kFontPixels = 12;
constexpr int kRowHeight = 30;
constexpr int kSectionWidth = 80;
constexpr int kVideoChannel = 1;
constexpr int kBoundColumn = 1;
constexpr int kIntervalColumn = 2;
// Of thirteen parts of the width: window, bound channels, interval.
constexpr int kWidthParts = 13;

// The header height is written out here, so changing kRowHeight affects the rows but not the
// header.
const char kStyle[] =
    "QTableWidget{alternate-background-color:#eeeff1;selection-background-color:#228833;}"
    "QHeaderView::section{background-color:white;color:#3a6888;border:1px solid lightgray;"
    "border-top:none;border-left:none;height:30px;}";

} // namespace

PlanViewTable::PlanViewTable(QWidget *parent) : QTableWidget(parent)
{
    // Must come before addRows, which copies these values into the spin boxes; a std::array of int
    // has no defined content until filled.
    m_intervals.fill(kDefaultInterval);
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setPixelSize(kFontPixels);
    resize(200, 210);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFont(m_font);
    setRowCount(kInitialWindows);
    setColumnCount(3);
    setHorizontalHeaderLabels({tr("Window"), tr("Bound video resources"),
                               tr("Switching interval(s)")});
    setAlternatingRowColors(true);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultSectionSize(kSectionWidth);
    // The widths follow the table's width alone, also below the style's minimum.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setFont(m_font);
    setFocusPolicy(Qt::NoFocus);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoScroll(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setStyleSheet(QLatin1String(kStyle));
    connect(this, &QTableWidget::cellClicked, this, &PlanViewTable::cellClickedSlot);
    connect(CDevManager::instance(), &CDevManager::signalDeviceChange, this,
            &PlanViewTable::deleteDeviceMapResetSlot);
    addRows(1, kInitialWindows);
    // The base version takes a 0-based row. This class's own selectRow takes a window number and
    // would turn 0 away.
    QTableWidget::selectRow(0);
}

// Checks against the 64 stored windows, not the visible rows, so a window without a row still
// reports its interval; outside 1 to 64 the result is 0.
int PlanViewTable::interval(int window) const
{
    return window >= 1 && window <= kMaxWindows ? m_intervals[window - 1] : 0;
}

QTableWidgetItem *PlanViewTable::centredItem(const QString &text) const
{
    auto *item = new QTableWidgetItem(text);
    item->setFont(m_font);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Expects the rows to exist already and the range to follow directly on the present rows, since
// each spin box is appended to the list and its position there has to equal its row.
void PlanViewTable::addRows(int first, int last)
{
    for (int window = first; window <= last; ++window) {
        const int row = window - 1;
        setItem(row, 0, centredItem(tr("window") + QString::number(window)));
        auto *spin = new SpinBox(this);
        // Gets the 1-based window number despite the method's name, in line with the slots
        // connected below, which take windows.
        spin->setRow(window);
        spin->setMinimum(kMinInterval);
        // A window shown again keeps the interval it had; set before connecting, so building
        // a row posts nothing.
        spin->setValue(m_intervals[row]);
        connect(spin, &SpinBox::valueChanged, this, &PlanViewTable::modifyPlayTime);
        connect(spin, &SpinBox::selectCurIndex, this, &PlanViewTable::selectCurIndexSlot);
        m_spinBoxes.append(spin);
        setItem(row, kBoundColumn, centredItem(QString()));
        setItem(row, kIntervalColumn, centredItem(QString()));
        setCellWidget(row, kIntervalColumn, spin);
    }
}

// Only the difference is built or removed, so rows that stay keep their texts and spin boxes.
// Going from 9 to 4 removes rows 8 down to 4 and the last five list entries; going from 4 to 9
// adds windows 5 to 9. The lock is not recursive, so nothing called from here may call
// setWindowCount or resetTable.
void PlanViewTable::setWindowCount(int count)
{
    QMutexLocker lock(&m_mutex);
    count = qBound(0, count, kMaxWindows);
    const int rows = rowCount();
    if (count < rows) {
        for (int row = rows - 1; row >= count; --row)
            removeRow(row);
        // The boxes go with their rows, so their pointers must leave the list as well, or it would
        // keep dangling entries.
        for (int i = count; i < rows && !m_spinBoxes.isEmpty(); ++i)
            m_spinBoxes.removeLast();
        setRowCount(count);
    } else if (count > rows) {
        setRowCount(count);
        addRows(rows + 1, count);
    }
    m_windowCount = count;
}

// Yields an empty string when the lookup fails; in a joined list that channel then leaves an empty
// place between commas.
QString PlanViewTable::channelName(const ChannelBindDBInfo &bind)
{
    ChannelInfo channel;
    if (!CDevManager::instance()->getChannelName(bind.deviceId, bind.waynum, kVideoChannel,
                                                 &channel))
        return QString();
    return channel.name;
}

QString PlanViewTable::namesLastFirst(const QList<ChannelBindDBInfo> &binds)
{
    QStringList names;
    for (auto it = binds.crbegin(); it != binds.crend(); ++it)
        names << channelName(*it);
    return names.join(QLatin1Char(','));
}

// Creates the item if the cell has none, so callers need not check. The tooltip carries the full
// text for when the column is too narrow to show it.
void PlanViewTable::setBoundText(int row, const QString &text)
{
    QTableWidgetItem *bound = item(row, kBoundColumn);
    if (!bound) {
        bound = centredItem(QString());
        setItem(row, kBoundColumn, bound);
    }
    bound->setText(text);
    bound->setToolTip(text);
}

// The window must have a row; callers check that first. For bindings A, B, C the cell reads
// "C,B,A" while the interval comes from A, the first. Without bindings the interval goes to 20.
// The spin box is already connected here, so a changed value travels on through modifyPlayTime.
void PlanViewTable::showBindings(int window, const QList<ChannelBindDBInfo> &binds)
{
    const int row = window - 1;
    setBoundText(row, namesLastFirst(binds));
    if (row < m_spinBoxes.size())
        m_spinBoxes.at(row)->setValue(binds.isEmpty() ? kDefaultInterval
                                                      : binds.first().playTime);
}

// Entries whose window has no row are skipped on display but stay in the stored map. Rows the map
// doesn't mention keep their present text and interval.
void PlanViewTable::setBindMap(const BindMap &map)
{
    m_bindMap = map;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key() >= 1 && it.key() <= rowCount())
            showBindings(it.key(), it.value());
    }
    QTableWidget::selectRow(0);
}

// Filters the stored map without changing it, so another screen can be shown afterwards. A window
// in the map with no binding on this screen gets an empty text and the default interval. An empty
// map or a screen id below 1 changes nothing.
void PlanViewTable::setBindMapForScreen(int screenId)
{
    if (m_bindMap.isEmpty() || screenId <= 0)
        return;
    for (auto it = m_bindMap.cbegin(); it != m_bindMap.cend(); ++it) {
        if (it.key() < 1 || it.key() > rowCount())
            continue;
        QList<ChannelBindDBInfo> onScreen;
        for (const ChannelBindDBInfo &bind : it.value()) {
            if (bind.screenId == screenId)
                onScreen.append(bind);
        }
        showBindings(it.key(), onScreen);
    }
    QTableWidget::selectRow(0);
}

// Extends only the displayed text: "A" becomes "A,B". The stored map is not touched, so a later
// setBindMap or setBindMapForScreen that covers this window replaces the addition.
void PlanViewTable::appendBoundChannel(int window, int deviceId, int waynum)
{
    if (window <= 0 || window > rowCount())
        return;
    ChannelBindDBInfo bind;
    bind.deviceId = deviceId;
    bind.waynum = waynum;
    const QString name = channelName(bind);
    const QTableWidgetItem *bound = item(window - 1, kBoundColumn);
    const QString text = bound ? bound->text() : QString();
    setBoundText(window - 1, text.isEmpty() ? name : text + QLatin1Char(',') + name);
}

void PlanViewTable::clearBoundText(int window)
{
    if (window == 0) {
        for (int row = 0; row < rowCount(); ++row)
            setBoundText(row, QString());
    } else if (window >= 1 && window <= rowCount()) {
        setBoundText(window - 1, QString());
    }
}

// Reads the stored intervals rather than the spin boxes, so the result matches what interval()
// returns.
int PlanViewTable::getPlayTimes(QList<int> &out) const
{
    out.clear();
    const int rows = qMin(rowCount(), kMaxWindows);
    for (int row = 0; row < rows; ++row)
        out.append(m_intervals[row]);
    return rows;
}

void PlanViewTable::selectRow(int window)
{
    if (window < 1 || window > rowCount())
        return;
    QTableWidget::selectRow(window - 1);
    m_currentWindow = window;
}

void PlanViewTable::resetTable()
{
    QMutexLocker lock(&m_mutex);
    // The rows go with their items and cell widgets.
    clearContents();
    setRowCount(0);
    // Clears the pointers to boxes that went with the rows. The intervals below are refilled
    // directly, not through modifyPlayTime, so CCommon is not told of the reset.
    m_spinBoxes.clear();
    m_bindMap.clear();
    m_intervals.fill(kDefaultInterval);
    m_windowCount = 0;
}

// Clicking the current window's row again emits nothing; selectCurIndexSlot has no such check and
// emits each time.
void PlanViewTable::cellClickedSlot(int row, int)
{
    if (row + 1 == m_currentWindow)
        return;
    m_currentWindow = row + 1;
    emit selectCurIndex(m_currentWindow);
}

void PlanViewTable::selectCurIndexSlot(int window)
{
    QTableWidget::selectRow(window - 1);
    m_currentWindow = window;
    emit selectCurIndex(window);
}

// Writes both copies of the interval, the local array and CCommon's, so they stay in step. The
// range check protects the array index.
void PlanViewTable::modifyPlayTime(int window, int seconds)
{
    if (window < 1 || window > kMaxWindows)
        return;
    m_intervals[window - 1] = seconds;
    CCommon::instance()->SetPreviewWindowDwell(window, seconds);
}

// Takes the bindings from CCommon, not from m_bindMap, and ignores both arguments. Only the texts
// are rewritten; going through showBindings would also set the spin boxes and so post intervals.
void PlanViewTable::deleteDeviceMapResetSlot(int, int)
{
    BindMap preview;
    CCommon::instance()->GetPreviewBindings(preview);
    for (auto it = preview.cbegin(); it != preview.cend(); ++it) {
        if (it.key() >= 1 && it.key() <= rowCount())
            setBoundText(it.key() - 1, namesLastFirst(it.value()));
    }
}

void PlanViewTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    const int w = width();
    // The parts are 1, 9 and 3 of 13. At width 200 that gives 15, 138 and 46, with one pixel lost
    // to rounding down.
    setColumnWidth(0, w / kWidthParts);
    setColumnWidth(1, w * 9 / kWidthParts);
    setColumnWidth(2, w * 3 / kWidthParts);
}
