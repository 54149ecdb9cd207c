#pragma once

#include "Records/VerifyServerChannel.h"

#include "FaceServerRecords.h"

#include <QWidget>

class QCheckBox;

// The first cell of a bound channel's row: its check box numbered after the row, the stored
// channel and the camera record the face server knows it by.
class CheckBoxItemWidget : public QWidget
{
    Q_OBJECT

public:
    CheckBoxItemWidget(int number, const VerifyServerChannel &channel,
                       const FaceServer_Device &device, QWidget *parent = nullptr);

    QCheckBox *checkBox() const { return m_box; }
    void setNumber(int number);
    VerifyServerChannel &channel() { return m_channel; }
    const VerifyServerChannel &channel() const { return m_channel; }
    FaceServer_Device &device() { return m_device; }
    const FaceServer_Device &device() const { return m_device; }

signals:
    void signalHeaderCheckState(int state);

private:
    QCheckBox *m_box;
    VerifyServerChannel m_channel;
    FaceServer_Device m_device;
};
