#pragma once

#include <QPointer>
#include <QTableWidget>

class SlaveSet;

// Every sub-station of the registry with its login state: the row's check box and number,
// name, address, state, remark, and its "Delete" and "Modify".
class SlaveTable : public QTableWidget
{
    Q_OBJECT

public:
    enum Column {
        AllColumn,
        NameColumn,
        AddressColumn,
        StateColumn,
        RemarkColumn,
        OperateColumn,
        ColumnCount
    };
    static constexpr int kIdRole = Qt::UserRole;

    explicit SlaveTable(QWidget *parent = nullptr);

    // Builds the wizard for the edit mode the registry holds, with this table reloading on
    // "Done", and shows it.
    SlaveSet *openWizard();
    SlaveSet *wizard() const;
    // The row of that sub-station; -1 for none.
    int rowOfSlave(int id) const;

public slots:
    void reload();
    void onSlaveInfo(int id, int state);
    void onDeleteSlave(int id);
    void onModifySlave(int id);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<SlaveSet> m_wizard;
};
