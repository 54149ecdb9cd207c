/*
 * Joins the add, delete and search controls with one device table and one add/modify dialog, all
 * for a single device class.
 */
#pragma once

#include <QWidget>

class AddDevicePage;
class Label;
class ManageDeviceTable;
class QLineEdit;
class QPushButton;
class SearchButton;

// The managed devices of one device class: the caption, the add, delete and search controls
// above the device table.
class HasManageDeviceWidget : public QWidget
{
    Q_OBJECT

public:
    explicit HasManageDeviceWidget(QWidget *parent = nullptr);
    ~HasManageDeviceWidget() override;

    void setDeviceClass(int deviceClass);
    int deviceClass() const { return m_deviceClass; }

    // The accessors lend pointers that stay owned by this widget and end with it.
    ManageDeviceTable *table() const { return m_table; }
    QLineEdit *searchEdit() const { return m_searchEdit; }
    SearchButton *searchButton() const { return m_searchButton; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    AddDevicePage *dialog() const { return m_dialog; }

public slots:
    void addDeviceSlot();
    void modifyTableSlot(int deviceId);
    void nvdCfgTableSlot(int deviceId);
    void search(bool flag);
    void deleteSelectDeviceSlot();

private:
    // 0 until setDeviceClass() is called; the table fills only for 1 and 2.
    int m_deviceClass = 0;
    Label *m_caption;
    QPushButton *m_deleteButton;
    QPushButton *m_addButton;
    // Must stay declared before m_searchButton, whose constructor receives it: members are
    // initialised in declaration order.
    QLineEdit *m_searchEdit;
    SearchButton *m_searchButton;
    ManageDeviceTable *m_table;
    AddDevicePage *m_dialog; // top-level, owned here
};
