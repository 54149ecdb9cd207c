/*
 * Puts the PTZ pad above five folding boxes and points them at one channel. The owner emits
 * presetPointMsg with a node key; the widget is connected to its own signal, and the slot splits
 * the key into device and channel and passes them to the pad and the four channel panels. The
 * mouse button stands apart from this and only reports its state through showPTZ.
 */
#include "PtzOperateWidget.h"

#include "NodeKey.h"
#include "Ptz/PointPatroWidget.h"
#include "Ptz/PresetPointWidget.h"
#include "Ptz/PtzBasicWidget.h"
#include "Ptz/PtzLineScanWidget.h"
#include "Ptz/TrackLocusWidget.h"
#include "Widgets/ToolButton.h"

#include "iisTaskBox.h"
#include "iisTaskPanel.h"
#include "iisTaskPanelScheme.h"

#include <QVBoxLayout>

PtzOperateWidget::PtzOperateWidget(QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_pad(new PtzBasicWidget(this)),
      m_taskPanel(new iisTaskPanel(this)), m_presets(new PresetPointWidget(this)),
      m_patrol(new PointPatroWidget(this)), m_lineScan(new PtzLineScanWidget(this)),
      m_locus(new TrackLocusWidget(this)),
      m_mouseButton(new ToolButton(QStringLiteral(":/ptz/mouse"), this))
{
    m_presets->setPatrolWidget(m_patrol);

    // The order of the titles fixes the index of each box, and the panels are put into m_boxes by
    // that index further down. A new title in the middle would shift the panels after it.
    const QStringList titles = {tr("preset point"), tr("point patrol"), tr("linear scan"),
                                tr("track locus"), tr("mouse simulate")};
    for (const QString &title : titles) {
        auto *box = new iisTaskBox(title, true, m_taskPanel);
        m_boxes.append(box);
        m_taskPanel->addWidget(box);
    }
    m_taskPanel->addStretch();
    m_taskPanel->setFixedWidth(200);
    m_taskPanel->setScheme(iisVWS700TaskPanelScheme::defaultScheme());
    m_boxes[0]->foldMe(false);
    for (int i = 1; i < m_boxes.size(); ++i)
        m_boxes[i]->foldMe(true);

    m_lineScan->setFixedHeight(30);
    m_boxes[0]->groupLayout()->addWidget(m_presets);
    m_boxes[1]->groupLayout()->addWidget(m_patrol);
    m_boxes[2]->groupLayout()->addWidget(m_lineScan);
    m_boxes[3]->groupLayout()->addWidget(m_locus);
    m_boxes[4]->groupLayout()->addWidget(m_mouseButton, 0, Qt::AlignTop | Qt::AlignHCenter);

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addSpacing(5);
    m_layout->addWidget(m_pad, 0, Qt::AlignHCenter);
    m_layout->addSpacing(5);
    m_layout->addWidget(m_taskPanel, 0, Qt::AlignHCenter);
    m_layout->addStretch();

    m_patrol->setControlsEnabled(true);
    // Being checkable makes the clicked signal carry the new on or off state, which showPTZ passes
    // on.
    m_mouseButton->setCheckable(true);
    m_mouseButton->setToolTip(tr("virtual mouse"));

    connect(this, &PtzOperateWidget::presetPointMsg, this, &PtzOperateWidget::presetPointMsgSlot);
    connect(m_mouseButton, &ToolButton::clicked, this, &PtzOperateWidget::showPTZ);
}

void PtzOperateWidget::presetPointMsgSlot(int channelId)
{
    if (channelId <= 0) {
        m_deviceId = 0;
        m_channel = 0;
        m_presets->setChannel(0, 0);
        return;
    }
    // Needed only as an output argument of splitNodeKey; the panels don't use it.
    int kind = 0;
    splitNodeKey(channelId, m_deviceId, m_channel, kind);
    m_pad->setChannel(m_deviceId, m_channel);
    m_presets->setChannel(m_deviceId, m_channel);
    // The patrol panel takes the whole key as well as its two parts.
    m_patrol->setChannel(m_deviceId, m_channel, channelId);
    m_lineScan->setChannel(m_deviceId, m_channel);
    m_locus->setChannel(m_deviceId, m_channel);
}
