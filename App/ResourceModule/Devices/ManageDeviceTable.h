#pragma once

#include <QTableWidget>

struct DeviceInfo;
class CheckBox;
class NHeaderView;

// The registered devices of one device class, kept in step with the device registry one row
// at a time.
class ManageDeviceTable : public QTableWidget
{
    Q_OBJECT

public:
    static constexpr int kIndexWidth = 90;

    explicit ManageDeviceTable(QWidget *parent = nullptr);

    void setDeviceClass(int deviceClass);
    int deviceClass() const { return m_deviceClass; }

    static QString statusText(int loginState);

    // The bulk delete of the checked rows.
    void deleteCheckedDevices();
    // Selects every row with an item containing key; returns the number of matching items.
    int selectMatchingRows(const QString &key);

    // The device id and the check box of a row.
    int deviceIdAt(int row) const;
    CheckBox *checkBoxAt(int row) const;
    NHeaderView *checkHeader() const { return m_header; }

    // True (with the message shown) while a plan editor is open.
    static bool planEditorOpen();

signals:
    void modify(int deviceId);

public slots:
    void slotBnClickedDelete(int deviceId);
    void slotBnClickedModify(int deviceId);
    void selectAllItemSlot(Qt::CheckState state, int section);
    void selectItemListSlot(int index, bool state);
    void slotDeviceConfig(int deviceid);
    void slotDeviceChange(int devId, int state);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void insertDeviceRow(int position, const DeviceInfo &device);
    int operateColumn() const;
    // The operate buttons of the rows in view that have none yet.
    void placeShownButtons();
    // The row's former position and check state; position -1 when no row held the id.
    QPair<int, Qt::CheckState> removeDeviceRow(int deviceId);
    // Rows from `from` on.
    void renumberRows(int from);
    void placeCheckBox(int row, Qt::CheckState state);
    void sortByColumn(int column);
    void applyColumnWidths();

    int m_deviceClass = 0;
    NHeaderView *m_header;
};
