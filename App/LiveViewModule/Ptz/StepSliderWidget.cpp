/*
 * Stacks a picture slider on its scale and passes the slider's value in and out unchanged.
 */
#include "StepSliderWidget.h"

#include "MySlider.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

StepSliderWidget::StepSliderWidget(QWidget *parent)
    : QWidget(parent)
    , m_slider(new MySlider(Qt::Horizontal, this))
    , m_scale(new QLabel(this))
{
    const QPixmap scale(QStringLiteral(":/ptz/step_axis_two"));
    const QPixmap cursor(QStringLiteral(":/ptz/step_cursor"));
    m_scale->setPixmap(scale);
    m_scale->setFixedHeight(scale.height());
    m_slider->setFixedHeight(cursor.height());
    // The widget is exactly as large as its pictures: as wide as the scale, and as high as scale
    // and cursor together. This fits only while the layout below has no spacing and no margins.
    setFixedWidth(scale.width());
    setFixedHeight(scale.height() + cursor.height());
    m_slider->setPixmaps(nullptr, &cursor, &cursor);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_slider);
    column->addWidget(m_scale);
    connect(m_slider, &MySlider::valueChanged, this, &StepSliderWidget::valueChanged);
}

int StepSliderWidget::value() const
{
    return m_slider->value();
}

void StepSliderWidget::setValue(int value)
{
    m_slider->setValue(value);
}
