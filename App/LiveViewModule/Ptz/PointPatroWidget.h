#pragma once

#include "Records/PRESETPOINTBIND.h"
#include "Records/PresetPointDBInfo.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QWidget>

class CruiseRouteTable;
class CruiseTimer;
class ModifyCruisePoint;
class QComboBox;
class QPushButton;

// The "point patrol" box of the PTZ panel: picks one of ten cruise paths of the shown channel,
// edits its stops, and runs cruises, one timer per channel, each step a preset request to the
// camera. Cruises of other channels go on while another channel is shown.
class PointPatroWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PointPatroWidget(QWidget *parent = nullptr);
    ~PointPatroWidget() override;

    void setChannel(int deviceId, int channel, int nodeKey);
    int deviceId() const { return m_deviceId; }
    int channel() const { return m_channel; }
    int channelNodeKey() const { return m_nodeKey; }
    void setPresetList(const QList<PresetPointDBInfo> &presets);
    void setControlsEnabled(bool enabled);
    // Whether the shown path cruises on the shown channel; the path number goes to path.
    bool isCruising(int *path) const;
    void delPrepoint(int presetNumber);

    QComboBox *pathList() const { return m_pathList; }
    QPushButton *startButton() const { return m_startButton; }
    QPushButton *modifyButton() const { return m_modifyButton; }
    CruiseRouteTable *routeTable() const { return m_routeTable; }
    ModifyCruisePoint *modifyDialog() const { return m_modifyDialog; }
    CruiseTimer *cruiseTimer(int nodeKey) const { return m_timers.value(nodeKey); }
    int runningPath(int nodeKey) const { return m_runningPaths.value(nodeKey); }

public slots:
    void reciveDeviceNoticeSlot(void *p);
    void indexChangedSlot(int index);
    void timerSlot(int nodeKey);
    void startPatroClickedSlot();
    void setCurPrepointBindIdSlot(int code);
    void modifyPatroTimeSlot();
    void savemodifyPatroTimeSlot();

private:
    int shownPath() const;
    int &state(int nodeKey, int path);
    void refreshStartButton();
    void showCruisingMessage(int path);

    QComboBox *m_pathList;
    QPushButton *m_startButton;
    QPushButton *m_modifyButton;
    CruiseRouteTable *m_routeTable;
    ModifyCruisePoint *m_modifyDialog;
    int m_deviceId = 0;
    int m_channel = 0;
    int m_nodeKey = 0;
    QMap<int, QMap<int, int>> m_cruiseStates;
    QMap<int, int> m_runningPaths;
    QMap<int, CruiseTimer *> m_timers;
    QMap<int, QList<PRESETPOINTBIND>> m_queues;
    QMutex m_queueLock;
};
