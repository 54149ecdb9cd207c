#pragma once

#include <QStyledItemDelegate>

// The editors of the task grid: a plan-view combo for view cells ("Select", "Clear", then
// every plan view; switched-off ones listed but not selectable) and a time editor for start
// and stop cells. Every cell is drawn centred.
class TvWallTaskTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TvWallTaskTableDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
