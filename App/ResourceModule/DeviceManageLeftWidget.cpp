/*
 * Draws the three page buttons and turns each click into a signal of its own. A slot first moves
 * the highlight with select() and then emits, so the receiver runs with the new button already
 * marked. The widget keeps no current index: the selection exists only as the style sheets on the
 * buttons.
 */
#include "DeviceManageLeftWidget.h"

#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

DeviceManageLeftWidget::DeviceManageLeftWidget(QWidget *parent)
    : QWidget(parent), m_encoder(new QPushButton(tr("Encoder"), this)),
      m_decoder(new QPushButton(tr("Decoder"), this)),
      m_verifyServer(new QPushButton(tr("VerifyServer"), this))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    resize(100, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QPushButton *button : {m_encoder, m_decoder, m_verifyServer}) {
        button->setFixedSize(125, 35);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
    }
    layout->addStretch();
    // Marks the encoder button without emitting encoderClicked, so the owner has to start on the
    // encoder page by itself.
    select(m_encoder);
    connect(m_encoder, &QPushButton::clicked, this, &DeviceManageLeftWidget::encoderslot);
    connect(m_decoder, &QPushButton::clicked, this, &DeviceManageLeftWidget::decoderslot);
    connect(m_verifyServer, &QPushButton::clicked, this,
            &DeviceManageLeftWidget::verifyServerslot);
}

QString DeviceManageLeftWidget::selectedStyle()
{
    return QStringLiteral("QPushButton{background:white;color:#429be8;border:none;"
                          "border-left:2px solid #429be8;}");
}

QString DeviceManageLeftWidget::plainStyle()
{
    return QStringLiteral("QPushButton{background:#f1f8fb;color:#383838;border:none;}");
}

void DeviceManageLeftWidget::select(QPushButton *selected)
{
    // Restyles all three buttons on each call, so the old highlight goes away without having to be
    // remembered. A pointer that is none of the three would leave every button plain.
    for (QPushButton *button : {m_encoder, m_decoder, m_verifyServer})
        button->setStyleSheet(button == selected ? selectedStyle() : plainStyle());
}

void DeviceManageLeftWidget::encoderslot()
{
    select(m_encoder);
    emit encoderClicked();
}

void DeviceManageLeftWidget::decoderslot()
{
    select(m_decoder);
    emit decoderClicked();
}

void DeviceManageLeftWidget::verifyServerslot()
{
    select(m_verifyServer);
    emit verifyServerClicked();
}

void DeviceManageLeftWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf1, 0xf8, 0xfb));
}
