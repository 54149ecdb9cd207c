/*
 * Shows the video sources bound to one window as a read-only table, one row per source.
 * setBindData copies a bind block into m_block, and reloadRows builds the rows from that copy, so
 * the caller's block is not needed afterwards. When the walls change, the copy is zeroed and the
 * table empties until the next setBindData. Column widths are worked out again on each resize.
 */
#include "TvWallSourceBindTable.h"

#include "CCommon.h"
#include "Widgets/NHeaderView.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kColumns = 6;
// Has to match the length of the sources array, as reloadRows uses it as the upper bound of its
// index.
constexpr int kMaxRows = 16;

// Makes a centred cell that cannot be edited. The caller gets an item without an owner, and
// setItem hands it to the table.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

TvWallSourceBindTable::TvWallSourceBindTable(QWidget *parent)
    : QTableWidget(parent)
    , m_header(new NHeaderView(Qt::Horizontal, this))
    , m_block(std::make_unique<TvWallBindDetails>())
{
    // A count of zero makes the table come up empty if reloadRows runs before any data has been
    // set.
    std::memset(m_block.get(), 0, sizeof(TvWallBindDetails));
    setHorizontalHeader(m_header);
    setColumnCount(kColumns);
    setHorizontalHeaderLabels({tr("Index"), tr("Window"), tr("Name"), tr("Time(S)"),
                               tr("Stream Type"), tr("Operate")});
    m_header->setFixedHeight(25);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setTextElideMode(Qt::ElideLeft);
    setShowGrid(false);
    m_header->setSectionResizeMode(QHeaderView::Fixed);
    // The last column takes whatever width the shares in resizeEvent leave over.
    m_header->setStretchLastSection(true);
    m_header->setHighlightSections(false);
    m_header->setCascadingSectionResizes(true);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(25);
    m_header->setDefaultSectionSize(70);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    m_header->setStyleSheet(QStringLiteral(
        "QHeaderView::section {background-color:#333333;color:#b5b6b8;border:none;}"));
    setStyleSheet(QStringLiteral(
        "background-color:#454545;color:#b5b6b8;selection-color:#b5b6b8;"
        "selection-background-color:#636363;QTableView::Item {border:none;border-top:1px solid "
        "#5a5859;color:#b5b6b8;background-color:#6e6c6d;}"));
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical {width:10px;background:rgba(0,0,0,0%);margin:0px,0px,0px,0px;"
        "padding-top:9px;padding-bottom:9px;}"
        "QScrollBar::handle:vertical {width:8px;background:rgba(0,0,0,25%);border-radius:4px;"
        "min-height:20;}"
        "QScrollBar::handle:vertical:hover {width:8px;background:rgba(0,0,0,50%);"
        "border-radius:4px;min-height:20;}"
        "QScrollBar::add-line:vertical {height:9px;width:8px;border-image:url(:/common/down);"
        "subcontrol-position:bottom;}"
        "QScrollBar::sub-line:vertical {height:9px;width:8px;border-image:url(:/common/up);"
        "subcontrol-position:top;}"
        "QScrollBar::add-line:vertical:hover {height:9px;width:8px;"
        "border-image:url(:/common/down_hover);subcontrol-position:bottom;}"
        "QScrollBar::sub-line:vertical:hover {height:9px;width:8px;"
        "border-image:url(:/common/up_hover);subcontrol-position:top;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical {background:rgba(0,0,0,10%);"
        "border-radius:4px;}"));
    horizontalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar{ background:transparent; width:15px; }"
        "QScrollBar::handle{ background:#cbcbcb; border:1px solid transparent; "
        "border-radius:2px; }"
        "QScrollBar::handle:hover{ background:#cbcbcb; }"
        "QScrollBar::sub-line{ background:transparent; }"
        "QScrollBar::add-line{ background:transparent; }"));

    connect(CCommon::instance(), &CCommon::signalTvWallEnable, this,
            &TvWallSourceBindTable::onWallsChanged);
}

TvWallSourceBindTable::~TvWallSourceBindTable() = default;

// The pointer must lead to a complete TvWallBindDetails, since its full size is copied whatever
// the count says. With null the table is rebuilt from the block it already holds.
void TvWallSourceBindTable::setBindData(const void *block)
{
    if (block && m_block)
        std::memcpy(m_block.get(), block, sizeof(TvWallBindDetails));
    reloadRows();
}

// The shown sources may belong to a wall that has changed, so they are dropped rather than kept on
// display.
void TvWallSourceBindTable::onWallsChanged()
{
    std::memset(m_block.get(), 0, sizeof(TvWallBindDetails));
    reloadRows();
}

// Throws away the old rows, which deletes their items, and builds new ones from m_block. It has to
// run after each change of the block, as the cells hold text copies.
void TvWallSourceBindTable::reloadRows()
{
    clearContents();
    setRowCount(0);
    // A count from a decoder is not trusted beyond the block's 16 sources.
    const int rows = std::clamp(m_block->count, 0, kMaxRows);
    setRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        const TvWallBindSource &source = m_block->sources[i];
        // The address field may fill its array without a closing zero, so the length is limited to
        // the array's size.
        const QString address =
            QString::fromLatin1(source.address, int(strnlen(source.address, sizeof source.address)));
        setItem(i, 0, cell(QString::number(i + 1)));
        setItem(i, 1, cell(QString::number(m_block->window)));
        // The channel is stored from 0 and shown from 1: stored channel 3 appears as 4 after the
        // colon.
        setItem(i, 2, cell(QStringLiteral("%1:%2").arg(address).arg(source.channel + 1)));
        setItem(i, 3, cell(QString::number(source.dwellTime)));
        // Zero is the main stream, and any other value is shown as the sub stream.
        setItem(i, 4, cell(source.streamType != 0 ? tr("Sub") : tr("Main")));
        setItem(i, 5, cell(QString()));
    }
}

// Shares out the width in twelfths: one for each narrow column, two for the name and four for the
// last column. At a width of 620, w is 600, which gives 50, 100 and 200. These add up to 500, and
// the stretched last section fills the rest.
void TvWallSourceBindTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    const double w = width() - 20;
    const int narrow = int(w * 0.5 / 6);
    setColumnWidth(0, narrow);
    setColumnWidth(1, narrow);
    setColumnWidth(2, int(w / 6));
    setColumnWidth(3, narrow);
    setColumnWidth(4, narrow);
    setColumnWidth(5, int(w * 2 / 6));
}
