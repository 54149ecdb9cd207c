#pragma once

#include "Records/PRESETPOINTBIND.h"
#include "Records/PresetPointDBInfo.h"

#include <QList>
#include <QMap>
#include <QTableWidget>

class AddCruisePointWidget;
class DeleteButton;

// The editor of one cruise path of one channel: its stops in visiting order, a delete button
// on each and an add button in the last row. Refuses every change while the path cruises.
class CruiseRouteTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit CruiseRouteTable(QWidget *parent = nullptr);
    ~CruiseRouteTable() override;

    // "%06d%06d" of the bind id and the preset number, and the two read back from a code.
    static QString rowCode(int bindId, int presetNumber);
    static int codeBindId(const QString &code);
    static int codePresetNumber(const QString &code);

    void setPath(int path) { m_path = path; }
    int path() const { return m_path; }
    void setPathName(const QString &pathName);
    void setChannel(int deviceId, int channel, int nodeKey);
    int nodeKey() const { return m_nodeKey; }
    void setCruiseState(int nodeKey, int path, int state);
    int cruiseState(int nodeKey, int path) const;
    void showBindings(const QList<PRESETPOINTBIND> &binds);
    void reloadPath(const QString &pathName, int deviceId, int channel, int nodeKey);
    void setBindTime(int bindId, int time);
    int selectedBindId() const { return m_selectedBindId; }
    void setPresetList(const QList<PresetPointDBInfo> &presets);
    // The stop rows, without the add row.
    int stopCount() const { return qMax(0, rowCount() - 1); }
    void renumberRows();

    AddCruisePointWidget *addDialog() const { return m_addDialog; }
    DeleteButton *rowButton(int row) const;

signals:
    void presetPointBind(int code);

public slots:
    void add_buttonSlot();
    void addPresetPointBindSLlot(PRESETPOINTBIND bind);
    void cellClickedSlot(int row, int column);
    void delBindPrepointSlot(int bindId);
    void delPrepointSlot(int presetNumber);
    void itemPressedSlot(QTableWidgetItem *item);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool refuseWhileCruising();
    void fillStopRow(int row, const PRESETPOINTBIND &bind, int label);
    void fillAddRow(int row, bool first);
    int rowBindId(int row) const;

    AddCruisePointWidget *m_addDialog;
    int m_deviceId = 0;
    int m_channel = 0;
    int m_nodeKey = 0;
    int m_selectedBindId = 0;
    int m_path = 1;
    QString m_pathName;
    QMap<int, QMap<int, int>> m_cruiseStates;
};
