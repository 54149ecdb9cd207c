/*
 * Ties one table row to its action buttons: the row number enters through the constructor, row()
 * reads it back, and each signal takes a row as its argument, so one receiver can serve a whole
 * table.
 */
#pragma once

#include <QWidget>

class OperateButton;
class QHBoxLayout;

// The "Delete" / "Modify" / "Operate" cell of a table row; every signal carries the row.
class OperatorGroupButton : public QWidget
{
    Q_OBJECT

public:
    explicit OperatorGroupButton(int row, QWidget *parent = nullptr);

    int row() const { return m_row; }
    void setTextColor(const QString &colour);
    void removeDeleteButton();
    void removeModifyButton();
    void removeOperateButton();
    void hideOperateButton();

signals:
    void deleteClicked(int row);
    void modifyClicked(int row);
    void operatordevice(int row);

public slots:
    void deleteSlot();
    void modifySlot();
    void operatorSlot();

private:
    void takeOut(OperateButton *button);

    int m_row;
    QHBoxLayout *m_layout;
    OperateButton *m_delete;
    OperateButton *m_modify;
    OperateButton *m_operate;
};
