/*
 * Supplies the editors for a task grid and moves values between them and the model. The column
 * decides the editor: a combo of plan views for view columns, a time edit for the others. The
 * later steps recognise the editor by its type instead of asking the column again. A view is
 * exchanged as an id under Qt::UserRole plus its name under Qt::EditRole, a time under
 * Qt::EditRole alone.
 */
#include "TvWallTaskTableDelegate.h"

#include "TvWallTaskTableModel.h"

#include <QComboBox>
#include <QTimeEdit>

namespace {

constexpr int kCellWidth = 50;
constexpr int kCellHeight = 30;
// "Select" and "Clear" come first; plan views follow.
constexpr int kFirstViewItem = 2;
// A zero here clears the flags of a combo item: listed, not selectable.
constexpr int kItemFlagsRole = Qt::UserRole - 1;
constexpr int kSwitchedOff = 1;

const char kComboStyle[] =
    "QComboBox{border:1px solid #cccccc;}"
    "QComboBox::drop-down{width:23px;border:none;background:transparent;}"
    "QComboBox::down-arrow{image:url(:/common/down-arrow);}"
    "QComboBox::down-arrow:hover{image:url(:/common/down-arrow_hover);}"
    "QComboBox::down-arrow:pressed{image:url(:/common/down-arrow);}";

const char kTimeStyle[] =
    "QTimeEdit{border:1px solid #dce4eb;}"
    "QTimeEdit::up-button{border:none;width:16px;}"
    "QTimeEdit::down-button{border:none;width:16px;}"
    "QTimeEdit::up-arrow{image:url(:/common/up);}"
    "QTimeEdit::up-arrow:hover{image:url(:/common/up_hover);}"
    "QTimeEdit::down-arrow{image:url(:/common/down);}"
    "QTimeEdit::down-arrow:hover{image:url(:/common/down_hover);}";

// Uses the 24-hour clock, so five past six in the evening reads 18:05:00.
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

} // namespace

TvWallTaskTableDelegate::TvWallTaskTableDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

QWidget *TvWallTaskTableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                               const QModelIndex &index) const
{
    if (!TvWallTaskTableModel::isViewColumn(index.column())) {
        auto *edit = new QTimeEdit(parent);
        edit->setStyleSheet(QLatin1String(kTimeStyle));
        return edit;
    }
    auto *combo = new QComboBox(parent);
    combo->setStyleSheet(QLatin1String(kComboStyle));
    combo->addItem(tr("Select"));
    combo->addItem(tr("Clear"));
    QList<PlanViewDBInfo> views;
    // The views come from the model itself. With a model of another type, such as a proxy in
    // between, the cast gives null and the combo holds just its two fixed items.
    if (auto *model = qobject_cast<const TvWallTaskTableModel *>(index.model()))
        model->getPlanViewList(views);
    for (const PlanViewDBInfo &view : qAsConst(views)) {
        combo->addItem(view.name, view.planviewId);
        // A switched-off view stays in the list so that a cell already using it can still show it,
        // but the user cannot pick it.
        if (view.switchState == kSwitchedOff)
            combo->setItemData(combo->count() - 1, 0, kItemFlagsRole);
    }
    return combo;
}

void TvWallTaskTableDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int viewId = index.data(Qt::UserRole).toInt();
        // Falls back to "Select" when the cell has no view or its view is no longer listed.
        int current = 0;
        // "Select" and "Clear" carry no data, so view id 0 matches nothing.
        for (int i = 0; i < combo->count(); ++i) {
            const QVariant data = combo->itemData(i, Qt::UserRole);
            if (data.isValid() && data.toInt() == viewId) {
                current = i;
                break;
            }
        }
        combo->setCurrentIndex(current);
        return;
    }
    if (auto *edit = qobject_cast<QTimeEdit *>(editor)) {
        edit->setDisplayFormat(kTimeFormat);
        // QTimeEdit ignores an invalid time, so an unset cell opens at 00:00:00, and committing it
        // unchanged stores midnight.
        edit->setTime(index.data(Qt::EditRole).toTime());
    }
}

void TvWallTaskTableDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                           const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // The id goes first: the text's commit decides by it whether the task is set.
        model->setData(index, combo->currentData(Qt::UserRole).toInt(), Qt::UserRole);
        // "Select" and "Clear" commit alike, as id 0 and empty text. A view named "Hall" with id
        // 12 sends 12 first and then "Hall". The test relies on the two fixed items staying at
        // indexes 0 and 1.
        if (combo->currentIndex() >= kFirstViewItem)
            model->setData(index, combo->currentText(), Qt::EditRole);
        else
            model->setData(index, QString(), Qt::EditRole);
        return;
    }
    if (auto *edit = qobject_cast<QTimeEdit *>(editor))
        model->setData(index, edit->time(), Qt::EditRole);
}

void TvWallTaskTableDelegate::updateEditorGeometry(QWidget *editor,
                                                   const QStyleOptionViewItem &option,
                                                   const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

QSize TvWallTaskTableDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(kCellWidth, kCellHeight);
}

void TvWallTaskTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    // The option is const, so the alignment is changed on a copy. An alignment supplied by the
    // model under Qt::TextAlignmentRole would still override it in the base class.
    QStyleOptionViewItem centred(option);
    centred.displayAlignment = Qt::AlignCenter;
    QStyledItemDelegate::paint(painter, centred, index);
}
