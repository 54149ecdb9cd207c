#pragma once

#include <QList>
#include <QWidget>

class PointPatroWidget;
class PresetPointWidget;
class PtzBasicWidget;
class PtzLineScanWidget;
class QVBoxLayout;
class ToolButton;
class TrackLocusWidget;
class iisTaskBox;
class iisTaskPanel;

// The "Roruzove" tab of a monitor page: the PTZ pad over a task panel of folding boxes for
// preset points, patrol paths, line scan, track locus and the virtual mouse. It acts on the
// channel of the selected window of its page's grid. GUI thread.
class PtzOperateWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PtzOperateWidget(QWidget *parent = nullptr);

    PtzBasicWidget *pad() const { return m_pad; }
    iisTaskPanel *taskPanel() const { return m_taskPanel; }
    QList<iisTaskBox *> taskBoxes() const { return m_boxes; }
    PresetPointWidget *presetList() const { return m_presets; }
    PointPatroWidget *patrolPanel() const { return m_patrol; }
    PtzLineScanWidget *lineScanPanel() const { return m_lineScan; }
    TrackLocusWidget *trackLocusPanel() const { return m_locus; }
    ToolButton *virtualMouseButton() const { return m_mouseButton; }
    int deviceId() const { return m_deviceId; }
    int channel() const { return m_channel; }

signals:
    void showPTZ(bool on);
    void presetPointMsg(int channelId);

private slots:
    void presetPointMsgSlot(int channelId);

private:
    QVBoxLayout *m_layout;
    PtzBasicWidget *m_pad;
    iisTaskPanel *m_taskPanel;
    PresetPointWidget *m_presets;
    PointPatroWidget *m_patrol;
    PtzLineScanWidget *m_lineScan;
    TrackLocusWidget *m_locus;
    ToolButton *m_mouseButton;
    QList<iisTaskBox *> m_boxes;
    int m_deviceId = 0;
    int m_channel = 0;
};
