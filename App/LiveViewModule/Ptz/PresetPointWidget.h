#pragma once

#include <QWidget>

class PointPatroWidget;
class QComboBox;
class QPushButton;

// The "preset point" box of the PTZ panel: stores the camera's position as a named preset,
// drives the camera to one, deletes one. Keeps the facade's preset list, the preset store and
// the camera in step.
class PresetPointWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PresetPointWidget(QWidget *parent = nullptr);

    void setPatrolWidget(PointPatroWidget *patrol) { m_patrol = patrol; }
    // (0, 0) when the selected window plays nothing: the list empties.
    void setChannel(int deviceId, int channel);
    int deviceId() const { return m_deviceId; }
    int channel() const { return m_channel; }

    QComboBox *presetList() const { return m_list; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QPushButton *positionButton() const { return m_positionButton; }
    QPushButton *settingButton() const { return m_settingButton; }

public slots:
    void onSlotDeletePresetpointFunc();
    void onSlotPositiontoPresetpointFunc();
    void onSlotSettingPresetpointFunc();

private:
    void writeLog(const QString &presetName);

    int m_deviceId = 0;
    int m_channel = 0;
    QComboBox *m_list;
    QPushButton *m_deleteButton;
    QPushButton *m_positionButton;
    QPushButton *m_settingButton;
    PointPatroWidget *m_patrol = nullptr;
};
