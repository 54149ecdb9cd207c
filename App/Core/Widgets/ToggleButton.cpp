/*
 * Reports user clicks but not setChecked() calls, because it listens to clicked, not toggled.
 */
#include "ToggleButton.h"

ToggleButton::ToggleButton(QWidget *parent)
    : QPushButton(parent)
{
    setCheckable(true);
    setChecked(false);
    connect(this, &QPushButton::clicked, this, &ToggleButton::onSlotToggled);
}

void ToggleButton::onSlotToggled(bool checked)
{
    emit onSignalFavorate(m_data.toInt(), checked);
}
