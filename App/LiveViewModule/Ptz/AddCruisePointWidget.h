#pragma once

#include "Records/PRESETPOINTBIND.h"
#include "Records/PresetPointDBInfo.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QPushButton;
class QSpinBox;

// The dialog that adds a stop to a cruise path: a preset of the channel, the dwell time and
// the speed. Stores the stop (and the path row with its first stop) and reports it.
class AddCruisePointWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AddCruisePointWidget(QWidget *parent = nullptr);

    void setChannel(int deviceId, int channel, int nodeKey);
    void setPathName(const QString &pathName) { m_pathName = pathName; }
    // The channel's stored presets, when a channel is set.
    void reloadPresets();
    void appendPresets(const QList<PresetPointDBInfo> &presets);
    void removePreset(int presetPointId);

    QComboBox *presetChoice() const { return m_presets; }
    QSpinBox *timeBox() const { return m_time; }
    QSpinBox *speedBox() const { return m_speed; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void addPresetPointBind(PRESETPOINTBIND bind);

public slots:
    void saveSlot();
    void cancelSlot();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void resetFields();

    int m_deviceId = 0;
    int m_channel = 0;
    int m_nodeKey = 0;
    QString m_pathName;
    QComboBox *m_presets;
    QSpinBox *m_time;
    QSpinBox *m_speed;
    QPushButton *m_save;
    QPushButton *m_cancel;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_pressY = 0;
    int m_cursorX = 0;
    int m_cursorY = 0;
};
