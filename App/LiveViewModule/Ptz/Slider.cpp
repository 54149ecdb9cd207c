/*
 * Shows one lens row whose two outer buttons do the steering while the slider between them is only
 * a picture. Button clicks arrive through queued connections at the int slots, which pass the
 * value on as the plus and sub signals for the owner to act on. The slider is disabled and keeps
 * its value, and an event filter draws a dotted line beneath its handle.
 */
#include "Slider.h"

#include "PTZStatusButton.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

namespace {

const char kIris[] = ":/ptz/ptz_aperture";

QString indicatorStyle(const QString &normal, const QString &hover)
{
    return QStringLiteral(
               "QSlider{ border:none;height:26px; }QSlider::groove:horizontal{ border:none;"
               "height:26px; }QSlider::sub-page:horizontal{ border:none; }"
               "QSlider::add-page:horizontal{ border:none; }QSlider::handle:horizontal{ "
               "background:url(%1);width:26px;height:26px; }QSlider::handle:horizontal:hover{ "
               "background:url(%2); }QSlider::handle:horizontal:disabled{ border:none; }")
        .arg(normal, hover);
}

// A single arg call fills each %1, so the hover and pressed pictures must be named after the
// normal one: \":/ptz/ptz_plus\" also needs \":/ptz/ptz_plus_hover\" and
// \":/ptz/ptz_plus_pressed\".
QString lensButtonStyle(const QString &picture)
{
    return QStringLiteral("QPushButton{border-style:hidden;background-image:url(%1);}"
                          "QPushButton:hover{border-style:hidden;background-image:url(%1_hover);}"
                          "QPushButton:pressed{border-style:hidden;"
                          "background-image:url(%1_pressed);}")
        .arg(picture);
}

} // namespace

Slider::Slider(QWidget *parent)
    : QWidget(parent)
    , m_minus(new PTZStatusButton(this))
    , m_indicator(new QSlider(Qt::Horizontal, this))
    , m_plus(new PTZStatusButton(this))
{
    m_minus->setFixedSize(24, 24);
    m_minus->setStyleSheet(lensButtonStyle(QStringLiteral(":/ptz/ptz_substract")));
    m_plus->setFixedSize(24, 24);
    m_plus->setStyleSheet(lensButtonStyle(QStringLiteral(":/ptz/ptz_plus")));

    // The handle always sits in the middle: the row only shows what it steers.
    m_indicator->setEnabled(false);
    // Value 6 is the exact middle of 1 to 11, with five steps on either side: (6 - 1) / (11 - 1) =
    // 0.5.
    m_indicator->setRange(1, 11);
    m_indicator->setValue(6);
    m_indicator->setTickInterval(1);
    m_indicator->setFixedHeight(26);
    m_indicator->setStyleSheet(indicatorStyle(QLatin1String(kIris), QLatin1String(kIris)));
    // Without the filter the slider's paint events would not pass through eventFilter and the
    // dotted line would be missing.
    m_indicator->installEventFilter(this);

    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(m_minus);
    row->addWidget(m_indicator);
    row->addWidget(m_plus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);

    // Queued: the lens command follows once the mouse event has been handled.
    connect(m_plus, &PTZStatusButton::clicked, this,
            static_cast<void (Slider::*)(int)>(&Slider::plusValueSlot), Qt::QueuedConnection);
    connect(m_minus, &PTZStatusButton::clicked, this,
            static_cast<void (Slider::*)(int)>(&Slider::subValueSlot), Qt::QueuedConnection);
}

void Slider::setHandleImages(const QString &normal, const QString &hover)
{
    m_indicator->setStyleSheet(indicatorStyle(normal.isEmpty() ? QLatin1String(kIris) : normal,
                                              hover.isEmpty() ? QLatin1String(kIris) : hover));
}

void Slider::plusValueSlot(int on)
{
    qDebug() << "-------plus " << on;
    emit plus(on);
}

void Slider::subValueSlot(int on)
{
    emit sub(on);
}

void Slider::plusValueSlot(bool)
{
}

void Slider::subValueSlot(bool)
{
}

// Draws the line first and then lets the event go on, so the slider paints its handle over it. The
// painter ends with the block, before the slider opens its own on the same widget.
bool Slider::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_indicator && event->type() == QEvent::Paint) {
        // A dotted line across the middle, under the indicator's own painting.
        QPainter painter(m_indicator);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        const QRect area = m_indicator->rect();
        // For a height of 26, top is 0 and bottom is 25, which gives y = 13.
        const int y = (area.bottom() - area.top() + 1) / 2;
        painter.drawLine(area.left(), y, area.right(), y);
    }
    return QWidget::eventFilter(watched, event);
}
