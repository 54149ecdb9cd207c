#pragma once

#include <QStyledItemDelegate>

// A hit card of the search-by-picture result list: the target picture, the similarity band
// and the target's name and address.
class VerifyResultItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
