/*
 * Shows a small modal slider for choosing an angle and reports the outcome through signals. Moving
 * the slider sends signalValueChanged for a live preview, and closing ends in either signalSave or
 * signalNotSave. The flag m_answered makes sure that just one of these is sent.
 */
#include "RotateWidget.h"

#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyleOption>

namespace {

const char *const kButtonStyle =
    "QPushButton{ border:1px solid #888888; border-radius: 3;color:#383838;background:#c8c9cd; }"
    "QPushButton::hover{ color:#333333;background:#888888; }";

} // namespace

RotateWidget::RotateWidget(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    // The widget frees itself on closing, so a pointer kept by the caller is valid only until
    // then.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(130, 55);
    setStyleSheet(QStringLiteral("QWidget{border-radius: 3px;}"));

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setGeometry(QRect(QPoint(3, 5), QPoint(126, 19)));
    m_slider->setRange(0, 359);
    m_save = new QPushButton(tr("Save"), this);
    m_save->setGeometry(QRect(QPoint(13, 27), QPoint(62, 50)));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setGeometry(QRect(QPoint(67, 27), QPoint(116, 50)));
    for (QPushButton *button : {m_save, m_cancel})
        button->setStyleSheet(QString::fromLatin1(kButtonStyle));

    connect(m_slider, &QSlider::valueChanged, this, &RotateWidget::signalValueChanged);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Set before close(), because closeEvent would otherwise send signalNotSave after the
        // save.
        m_answered = true;
        emit signalSave(m_slider->value());
        close();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_answered = true;
        emit signalNotSave();
        close();
    });
}

// QSlider clamps to its range, so 360 becomes 359 and -10 becomes 0. A changed value also emits
// signalValueChanged, so set it before connecting if no preview is wanted.
void RotateWidget::setValue(int angle)
{
    m_slider->setValue(angle);
}

int RotateWidget::value() const
{
    return m_slider->value();
}

void RotateWidget::closeEvent(QCloseEvent *event)
{
    if (!m_answered) {
        m_answered = true;
        emit signalNotSave();
    }
    QWidget::closeEvent(event);
}

void RotateWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A QWidget subclass with its own paintEvent must draw this primitive for its style sheet to
    // take effect.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x88, 0x88, 0x88));
    painter.setBrush(QColor(0xf1, 0xf1, 0xf1));
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}
