#pragma once

#include <QTreeWidget>

// The rights of a sub-station user: "Menu Right" over its five rights, each with a check box.
// Item i in tree order stands for byte i of the user's Right field.
class RightTree : public QTreeWidget
{
public:
    explicit RightTree(QWidget *parent = nullptr);

    // Every item in tree order, the root first.
    QList<QTreeWidgetItem *> items() const;
};
