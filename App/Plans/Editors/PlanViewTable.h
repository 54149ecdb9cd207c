#pragma once

#include "Records/ChannelBindDBInfo.h"

#include <QFont>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QTableWidget>

#include <array>

class SpinBox;

// Beside the plan-view editor's grid: one row per window with its number, the names of the
// channels bound to it and its switching interval. The intervals of all 64 windows are kept,
// also for windows whose rows are not shown, and follow into CCommon's preview bindings.
class PlanViewTable : public QTableWidget
{
    Q_OBJECT

public:
    using BindMap = QMap<int, QList<ChannelBindDBInfo>>;
    static constexpr int kMaxWindows = 64;
    static constexpr int kDefaultInterval = 20;
    static constexpr int kMinInterval = 5;

    explicit PlanViewTable(QWidget *parent = nullptr);

    // Rows for windows 1 to count (at most 64); intervals stay stored.
    void setWindowCount(int count);
    void setBindMap(const BindMap &map);
    void setBindMapForScreen(int screenId);
    void appendBoundChannel(int window, int deviceId, int waynum);
    // Window 0: every row.
    void clearBoundText(int window);
    // Replaces out by the intervals of windows 1 to the row count; returns the row count.
    int getPlayTimes(QList<int> &out) const;
    // Selects the window's row and makes it current, without a signal.
    void selectRow(int window);
    // Empties the table for a new plan view: no rows, cell widgets or bindings, every
    // interval back to 20. The editor sets the window count again afterwards.
    void resetTable();

    int windowCount() const { return m_windowCount; }
    int currentWindow() const { return m_currentWindow; }
    const BindMap &bindMap() const { return m_bindMap; }
    const QList<SpinBox *> &spinBoxes() const { return m_spinBoxes; }
    int interval(int window) const;

signals:
    void selectCurIndex(int window);

public slots:
    void cellClickedSlot(int row, int column);
    void selectCurIndexSlot(int window);
    void modifyPlayTime(int window, int seconds);
    void deleteDeviceMapResetSlot(int deviceId, int state);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void addRows(int first, int last);
    QTableWidgetItem *centredItem(const QString &text) const;
    void showBindings(int window, const QList<ChannelBindDBInfo> &binds);
    void setBoundText(int row, const QString &text);
    static QString channelName(const ChannelBindDBInfo &bind);
    static QString namesLastFirst(const QList<ChannelBindDBInfo> &binds);

    int m_windowCount = 4;
    int m_currentWindow = 1;
    std::array<int, kMaxWindows> m_intervals;
    BindMap m_bindMap;
    QList<SpinBox *> m_spinBoxes;
    QFont m_font;
    QMutex m_mutex;
};
