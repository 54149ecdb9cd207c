/*
 * A dialog that edits a list of split templates on a drawing area and writes them to the store.
 * Each list item carries its own WndSplit under Qt::UserRole, and that copy is what selection
 * shows, edits replace, saving writes and applying emits. Edits from the spin boxes, a join or a
 * reset all end in onSlotChangedSplitInfoFunc, which updates the selected item and sets m_unsaved.
 * Saving replaces the stored templates as a set and then deletes the plan views tied to layouts
 * that changed. While m_unsaved is set, showing the dialog again keeps the edits instead of
 * reloading.
 */
#include "CustomSplitWidget.h"

#include "CustomSplitDrawWidget.h"
#include "SplitTemplates.h"

#include "CCommon.h"
#include "Database/PlanViewDatabase.h"
#include "Database/SqlWndSplitDatabase.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const char *const kSpinStyle =
    "QSpinBox{border:1px solid #dce4eb;}"
    "QSpinBox:focus,QSpinBox:hover{border:1px solid #c7e2f1;}"
    "QSpinBox::up-button{border:none;width:16px;}"
    "QSpinBox::down-button{border:none;width:16px;}"
    "QSpinBox::up-arrow{image:url(:/common/up);}"
    "QSpinBox::up-arrow:hover{image:url(:/common/up_hover);}"
    "QSpinBox::down-arrow{image:url(:/common/down);}"
    "QSpinBox::down-arrow:hover{image:url(:/common/down_hover);}";

const char *const kButtonStyle =
    "QPushButton{border:1px solid #c9c8cd;color:#343434;background:white;}"
    "QPushButton:hover{border:1px solid #32b332;color:#333333;}";

const char *const kListStyle =
    "QListWidget{color:white;background:#383e4a;border:none;outline:none;}"
    "QListWidget::item{border-bottom:1px solid #585858;padding-left:5px;padding-right:5px;}"
    "QListWidget::item:!selected{background:#383e4a;}"
    "QListWidget::item:selected{background:#343434;color:white;}"
    "QListWidget::item:hover{background:#454545;}";

// Both corner points belong to the rectangle, as in QRect itself: corners(0, 0, 4, 2) is 5 wide
// and 3 high.
QRect corners(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

QPushButton *makeButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(65, 24);
    button->setStyleSheet(QLatin1String(kButtonStyle));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *makeBoxLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedSize(45, 24);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QSpinBox *makeBox(QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setFixedSize(79, 24);
    // The lower bound keeps the boxes from ever asking for a grid without rows or columns; the
    // upper one limits it to 64 cells.
    box->setRange(1, 8);
    box->setStyleSheet(QLatin1String(kSpinStyle));
    return box;
}

// The template a row of the list stands for when it is reset.
int templateOfRow(int row)
{
    // Row 1 resets to template 4 whatever id the list has there, and so does a row out of range.
    const QList<int> &ids = splittemplates::templateIds();
    return row >= 0 && row < ids.size() && row != 1 ? ids.at(row) : 4;
}

// Compares grid size, cell positions and grouping, cell by cell in list order. The ids, pids and
// window count are left out, so a difference in those alone does not count as a changed layout.
bool sameCells(const WndSplit &a, const WndSplit &b)
{
    if (a.row != b.row || a.col != b.col || a.cells.size() != b.cells.size())
        return false;
    for (int i = 0; i < a.cells.size(); ++i) {
        const WndSplitDetail &x = a.cells.at(i);
        const WndSplitDetail &y = b.cells.at(i);
        if (x.idx != y.idx || x.combine != y.combine || x.enable != y.enable || x.x1 != y.x1
            || x.y1 != y.y1 || x.x2 != y.x2 || x.y2 != y.y2)
            return false;
    }
    return true;
}

} // namespace

CustomSplitWidget::CustomSplitWidget()
    : QDialog(nullptr)
{
    // Registering the type by name lets signals that carry a WndSplit be delivered through queued
    // connections too.
    qRegisterMetaType<WndSplit>("WndSplit");
    setMinimumSize(580, 420);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);
    m_shadow = QPixmap(QStringLiteral(":/background/shadow"));
    // Has to come before the connections, since the widget pointers are null until it has run.
    buildWidgets();

    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(m_joinButton, &QPushButton::clicked, this, &CustomSplitWidget::onSlotJoinSplitFunc);
    connect(m_resetButton, &QPushButton::clicked, this, &CustomSplitWidget::onSlotResetSplitFunc);
    connect(m_saveButton, &QPushButton::clicked, this, &CustomSplitWidget::onSlotSaveSplitFunc);
    connect(m_applyButton, &QPushButton::clicked, this, &CustomSplitWidget::onSlotApplySplitFunc);
    connect(m_list, &QListWidget::clicked, this, &CustomSplitWidget::onSlotSelectTempletFunc);
    connect(m_rowBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
        &CustomSplitWidget::onSlotChangeSplitNumFunc);
    connect(m_columnBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
        &CustomSplitWidget::onSlotChangeSplitNumFunc);
    connect(m_draw, &CustomSplitDrawWidget::signalCustomSplit, this,
        &CustomSplitWidget::onSlotChangedSplitInfoFunc);

    // Fills the list and shows a template at once, which needs the spin boxes and the drawing area
    // in place.
    loadTemplates();
}

void CustomSplitWidget::buildWidgets()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(5, 3, 4, 7);
    outer->setSpacing(0);

    m_title = new QLabel(tr("custom split window"), this);
    m_title->setFixedHeight(33);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral(
        "background-color:rgb(235,246,251);border-bottom-color:#dae5ea;"
        "border-bottom-width: 1px;border-bottom-style : solid;"));
    m_closeButton = new QPushButton(m_title);
    m_closeButton->setFixedSize(11, 11);
    m_closeButton->setToolTip(tr("close"));
    m_closeButton->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;border-image:url(:/sysButton/exit);}"
        "QPushButton:hover{border-image:url(:/sysButton/exit-hover);}"
        "QPushButton:pressed{border-image:url(:/sysButton/exit-pressed);}"));
    auto *titleRow = new QHBoxLayout(m_title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addStretch();
    titleRow->addWidget(m_closeButton);
    titleRow->addSpacing(8);
    outer->addWidget(m_title);

    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(0, 10, 0, 5);
    controls->setSpacing(0);
    m_rowLabel = makeBoxLabel(tr("row:"), this);
    m_columnLabel = makeBoxLabel(tr("col:"), this);
    m_rowBox = makeBox(this);
    m_columnBox = makeBox(this);
    m_joinButton = makeButton(tr("join"), this);
    m_resetButton = makeButton(tr("reset"), this);
    controls->addSpacing(20);
    controls->addWidget(m_rowLabel);
    controls->addWidget(m_rowBox);
    controls->addWidget(m_columnLabel);
    controls->addWidget(m_columnBox);
    controls->addStretch();
    controls->addWidget(m_joinButton);
    controls->addWidget(m_resetButton);
    controls->addSpacing(40);
    outer->addLayout(controls);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    m_list = new QListWidget(this);
    m_list->setFixedWidth(100);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setIconSize(QSize(24, 20));
    m_list->setViewMode(QListView::ListMode);
    m_list->setMovement(QListView::Static);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(QLatin1String(kListStyle));
    m_draw = new CustomSplitDrawWidget(this);
    body->addSpacing(20);
    body->addWidget(m_list);
    // The stretch gives the drawing area the width the fixed list and the spacings leave over.
    body->addWidget(m_draw, 1);
    body->addSpacing(40);
    outer->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(40, 0, 40, 0);
    m_saveButton = makeButton(tr("save"), this);
    m_applyButton = makeButton(tr("apply"), this);
    buttons->addStretch();
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_applyButton);
    outer->addLayout(buttons);
    outer->addSpacing(20);
}

QPixmap CustomSplitWidget::thumbnail(const WndSplit &split)
{
    QPixmap picture(24, 20);
    picture.fill(Qt::darkGray);
    // Such a split has no cell size to divide by, so its picture stays plain grey.
    if (split.row < 1 || split.col < 1)
        return picture;
    // The cell size scales the layout to the picture: a 4 x 4 split gets cells of 6 x 5 pixels.
    const QMap<int, QRectF> windows =
        splittemplates::windowRects(split.cells, 24.0 / split.col, 20.0 / split.row);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::yellow, 1));
    // One pixel less keeps the right and bottom lines in the picture: a window of the full 24 x 20
    // is outlined up to column 23 and row 19.
    for (const QRectF &window : qAsConst(windows))
        painter.drawRect(window.adjusted(0, 0, -1, -1));
    return picture;
}

WndSplit CustomSplitWidget::storedTemplate(int pid)
{
    WndSplit filter;
    filter.pid = pid;
    WndSplit *rows = nullptr;
    int count = 0;
    WndSplit split;
    const int found = SqlWndSplitDatabase::instance()->getWndSplits(filter, &rows, &count);
    // The row must be copied out before freeWndSplits gives the array back; the free runs whether
    // or not a row was found.
    if (found > 0)
        split = rows[0];
    SqlWndSplitDatabase::freeWndSplits(rows, count);
    if (found < 1)
        return splittemplates::builtInSplit(pid);
    if (!splittemplates::isConsistent(split)) {
        qWarning() << "custom split" << pid << "in the store is no consistent layout; the built-in one takes its place";
        return splittemplates::builtInSplit(pid);
    }
    return split;
}

void CustomSplitWidget::loadTemplates()
{
    m_templates.clear();
    for (int pid : splittemplates::templateIds())
        m_templates.append(storedTemplate(pid));
    // One release after the last read serves the whole loop, as storedTemplate does not release
    // the store itself.
    SqlWndSplitDatabase::release();
    m_list->clear();
    for (const WndSplit &split : qAsConst(m_templates)) {
        auto *item = new QListWidgetItem(m_list);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        item->setSizeHint(QSize(m_list->width() - 5, 30));
        item->setText(QString::number(split.count));
        item->setIcon(thumbnail(split));
        // Edits replace this copy in the item and leave m_templates as it was loaded.
        item->setData(Qt::UserRole, QVariant::fromValue(split));
    }
    m_unsaved = false;
    // The row selected before the reload is kept, limited to the rows the list now has.
    const int row = qBound(0, m_currentRow, m_list->count() - 1);
    m_list->setCurrentRow(row);
    // setCurrentRow does not emit clicked, so the slot is called directly to fill the spin boxes
    // and the drawing area.
    onSlotSelectTempletFunc(m_list->model()->index(row, 0));
}

void CustomSplitWidget::onSlotSelectTempletFunc(QModelIndex index)
{
    if (index.row() < 0 || index.column() < 0) {
        qDebug() << "非法的选择项！";
        return;
    }
    m_currentRow = index.row();
    QListWidgetItem *item = m_list->item(m_currentRow);
    if (!item)
        return;
    const WndSplit split = item->data(Qt::UserRole).value<WndSplit>();
    // Unblocked, setValue would run onSlotChangeSplitNumFunc, which replaces the cells with a
    // plain grid and marks the template as edited just because it was selected.
    m_rowBox->blockSignals(true);
    m_columnBox->blockSignals(true);
    m_rowBox->setValue(split.row);
    m_columnBox->setValue(split.col);
    m_rowBox->blockSignals(false);
    m_columnBox->blockSignals(false);
    m_draw->onSlotUpdateSplitData(split);
}

void CustomSplitWidget::onSlotChangeSplitNumFunc(int)
{
    // sender() is one of the boxes when their signal brought the call here; a direct call from
    // elsewhere does nothing.
    if (sender() != m_rowBox && sender() != m_columnBox)
        return;
    // A new row or column count starts over from single cells, dropping the joins made so far, and
    // the plain grid goes straight into the selected item.
    m_draw->onSlotSplitNumberWindow(m_rowBox->value(), m_columnBox->value());
    onSlotRowColClickedFunc();
}

void CustomSplitWidget::onSlotRowColClickedFunc()
{
    // The drawing area fills in grid, count and cells but no id or pid; setItemSplit supplies the
    // pid afterwards.
    WndSplit split;
    m_draw->currentSplit(split);
    onSlotChangedSplitInfoFunc(split);
}

void CustomSplitWidget::onSlotChangedSplitInfoFunc(WndSplit split)
{
    if (m_currentRow < 0 || !m_list->item(m_currentRow))
        return;
    setItemSplit(m_currentRow, split);
    m_unsaved = true;
}

void CustomSplitWidget::setItemSplit(int row, const WndSplit &split)
{
    QListWidgetItem *item = m_list->item(row);
    WndSplit s = split;
    // The pid belongs to the list row, not to the incoming split: a join sends pid 0, and a reset
    // of row 1 brings in the layout of template 4. Without this line the item would be saved under
    // another template.
    s.pid = item->data(Qt::UserRole).value<WndSplit>().pid;
    item->setIcon(thumbnail(s));
    item->setText(QString::number(s.count));
    item->setData(Qt::UserRole, QVariant::fromValue(s));
}

void CustomSplitWidget::onSlotJoinSplitFunc()
{
    // The result comes back through signalCustomSplit, which updates the selected item.
    m_draw->joinSelection();
}

void CustomSplitWidget::onSlotResetSplitFunc()
{
    if (m_currentRow < 0)
        return;
    const WndSplit split = splittemplates::builtInSplit(templateOfRow(m_currentRow));
    // The boxes are not blocked here, so a changed value first puts a plain grid on the drawing
    // area and in the item. The two calls after them must stay last, as they lay the built-in
    // layout over that grid.
    m_rowBox->setValue(split.row);
    m_columnBox->setValue(split.col);
    m_draw->onSlotUpdateSplitData(split);
    onSlotChangedSplitInfoFunc(split);
}

void CustomSplitWidget::deletePlanViewsOf(const QList<WndSplit> &changed)
{
    QSet<int> pids;
    for (const WndSplit &split : changed)
        pids.insert(split.pid);
    CCommon *facade = CCommon::instance();
    // The facade loads its plan views again first, so that GetPlanViews hands out the current
    // list.
    facade->LoadPlanViews();
    facade->LoadPlanViewBinds();
    QList<PlanViewDBInfo> views;
    facade->GetPlanViews(views);
    QList<int> deleted;
    {
        // The block ends the life of this database object before the facade loads again below. If
        // it cannot be opened, no view is deleted and no signal is sent.
        PlanViewDatabase store;
        if (!store.openDatabase())
            return;
        for (const PlanViewDBInfo &view : qAsConst(views)) {
            // cuspid is matched against the pids of the changed templates. With template 5
            // changed, a view with cuspid 5 goes, while views with 7 or 0 stay.
            if (view.cuspid <= 0 || !pids.contains(view.cuspid))
                continue;
            store.delChannelBindByPlanviewId(view.planviewId);
            store.delPlanView(view.planviewId);
            store.delPlanViewTvScreenByPlanviewId(view.planviewId);
            deleted.append(view.planviewId);
        }
    }
    // Loaded again before the signals go out, so a slot that asks the facade finds the lists as
    // they are after the deletions.
    facade->LoadPlanViews();
    facade->LoadPlanViewBinds();
    for (int planviewId : qAsConst(deleted))
        emit facade->delPlanViewSignal(planviewId);
}

void CustomSplitWidget::onSlotSaveSplitFunc()
{
    // Takes the cells now on the drawing area into the selected item, so that the loop below saves
    // them as well. This sets m_unsaved, which stays set if the write fails.
    onSlotRowColClickedFunc();
    QList<WndSplit> splits;
    QList<WndSplit> changed;
    for (int i = 0; i < m_list->count(); ++i) {
        WndSplit split = m_list->item(i)->data(Qt::UserRole).value<WndSplit>();
        // Cells can still carry the pid of the split they were drawn or reset from, so they are
        // all brought in line with their template.
        for (WndSplitDetail &cell : split.cells)
            cell.pid = split.pid;
        // The comparison must come before replaceAll, since afterwards the store would hold the
        // new cells and no template would look changed. A template without a stored row is
        // compared with the built-in one.
        if (!sameCells(split, storedTemplate(split.pid)))
            changed.append(split);
        splits.append(split);
    }
    const bool written = SqlWndSplitDatabase::instance()->replaceAll(splits);
    SqlWndSplitDatabase::release();
    // On failure the method leaves before any plan view is deleted, and m_unsaved keeps the edits
    // from being reloaded away when the dialog is next shown.
    if (!written) {
        qWarning() << "custom splits not saved; the store keeps its previous templates";
        return;
    }
    m_unsaved = false;
    // A plan view never outlives the layout it was saved with.
    deletePlanViewsOf(changed);
}

void CustomSplitWidget::onSlotApplySplitFunc()
{
    if (m_currentRow < 0)
        return;
    // Saving first also refreshes the item from the drawing area, so the split emitted below is
    // the one on display.
    onSlotSaveSplitFunc();
    if (QListWidgetItem *item = m_list->item(m_currentRow)) {
        emit signalApplyWndSplit(item->data(Qt::UserRole).value<WndSplit>());
        close();
    }
}

void CustomSplitWidget::showEvent(QShowEvent *event)
{
    // Another page's dialog may have saved since; its templates win over items never edited.
    if (!m_unsaved)
        loadTemplates();
    QDialog::showEvent(event);
}

void CustomSplitWidget::mousePressEvent(QMouseEvent *event)
{
    // The window is frameless, so the dialog moves itself: a left press in the top 30 pixels
    // starts a drag.
    if (event->button() == Qt::LeftButton && event->pos().y() < 30) {
        m_dragging = true;
        // The offset keeps the same point of the window under the cursor. Pressed at (500, 300)
        // with the window at (450, 290), it is (50, 10); a move to (520, 300) puts the window at
        // (470, 290).
        m_pressOffset = event->globalPos() - pos();
    }
    QDialog::mousePressEvent(event);
}

void CustomSplitWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void CustomSplitWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The button state is checked as well, so a release that never arrived does not leave the
    // window following the cursor.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPos() - m_pressOffset);
    QDialog::mouseMoveEvent(event);
}

void CustomSplitWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    struct Piece {
        QRect target;
        QRect source;
    };
    // The border comes from the shadow picture in eight pieces: the corners keep their size and
    // the edges are stretched between them. At a width of 580 the top edge runs from 5 to 574, so
    // 200 source pixels fill 570. The centre is left out and painted white below.
    const Piece pieces[] = {
        {corners(0, 0, 4, 2), corners(0, 0, 4, 2)},
        {corners(5, 0, w - 6, 2), corners(5, 0, 204, 2)},
        {corners(w - 5, 0, w - 1, 2), corners(205, 0, 209, 2)},
        {corners(0, 3, 4, h - 8), corners(0, 3, 4, 135)},
        {corners(w - 5, 3, w - 1, h - 8), corners(205, 3, 209, 135)},
        {corners(0, h - 7, 4, h - 1), corners(0, 136, 4, 142)},
        {corners(5, h - 7, w - 6, h - 1), corners(5, 136, 204, 142)},
        {corners(w - 5, h - 7, w - 1, h - 1), corners(205, 136, 209, 142)},
    };
    for (const Piece &piece : pieces)
        painter.drawPixmap(piece.target, m_shadow, piece.source);
    // The two fills overlap and together cover the inside of the border: at a height of 420 they
    // span rows 3 to 372 and 368 to 412.
    painter.fillRect(corners(5, 3, w - 6, h - 48), Qt::white);
    painter.fillRect(corners(5, h - 52, w - 6, h - 8), Qt::white);
}

void CustomSplitWidget::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The border pieces are placed from the current width and height, so a new size needs the
    // whole dialog painted again.
    update();
}
