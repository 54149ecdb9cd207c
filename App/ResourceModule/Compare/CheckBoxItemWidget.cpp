/*
 * Ties a numbered check box to its own copies of a channel and a device record, and passes on each
 * change of the box's state.
 */
#include "Compare/CheckBoxItemWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>

#include <cstring>

CheckBoxItemWidget::CheckBoxItemWidget(int number, const VerifyServerChannel &channel,
                                       const FaceServer_Device &device, QWidget *parent)
    : QWidget(parent), m_box(new QCheckBox(QString::number(number), this)), m_channel(channel)
{
    // Only the record's own bytes are copied, so FaceServer_Device must stay trivially copyable.
    std::memcpy(&m_device, &device, sizeof m_device);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(25, 0, 0, 0);
    layout->addWidget(m_box);
    connect(m_box, &QCheckBox::stateChanged, this, &CheckBoxItemWidget::signalHeaderCheckState);
}

void CheckBoxItemWidget::setNumber(int number)
{
    m_box->setText(QString::number(number));
}
