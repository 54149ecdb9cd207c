/*
 * Wraps a spin box so that its signals carry a table row number. The owner gives the row with
 * setRow(); until then signals report row 0. An event filter on the inner box turns mouse presses
 * into row selection.
 */
#include "SpinBox.h"

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace {

constexpr int kFontPixels = 12;

QFont cellFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(kFontPixels);
    return font;
}

} // namespace

SpinBox::SpinBox(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_label = new QLabel(tr("Time(S)"), this);
    m_label->setFixedSize(55, 16);
    m_label->setFont(cellFont());
    m_spin = new QSpinBox(this);
    m_spin->setFixedSize(60, 16);
    m_spin->setFont(cellFont());
    m_spin->installEventFilter(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(m_label);
    layout->addWidget(m_spin);
    layout->addStretch();
    connect(m_spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &SpinBox::valueChangedSlot);
}

void SpinBox::setMinimum(int minimum)
{
    // Raising the minimum above the current value also moves the value and so emits valueChanged:
    // 0 with a minimum of 5 becomes 5.
    m_spin->setMinimum(minimum);
}

void SpinBox::setValue(int value)
{
    m_spin->setValue(value);
}

int SpinBox::value() const
{
    return m_spin->value();
}

void SpinBox::valueChangedSlot(int value)
{
    emit valueChanged(m_row, value);
}

bool SpinBox::eventFilter(QObject *watched, QEvent *event)
{
    // The text field is a child of its own and gets its presses itself.
    if (watched == m_spin && (event->type() == QEvent::MouseButtonPress
                              || event->type() == QEvent::MouseButtonDblClick)) {
        emit selectCurIndex(m_row);
        // Returning true ends the event here, so the spin box never sees the press and cannot
        // step.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
