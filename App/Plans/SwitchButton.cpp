/*
 * Shows a two-state switch as a button whose picture follows m_on. A click flips the state and
 * emits the matching signal, while setSwitchOn changes it silently, so a stored state can be shown
 * without being reported back as a click.
 */
#include "SwitchButton.h"

#include <QHBoxLayout>
#include <QPushButton>

const char *const SwitchButton::kOnPicture = ":/planConfig/switch_on";
const char *const SwitchButton::kOffPicture = ":/planConfig/switch_off";

SwitchButton::SwitchButton(QWidget *parent)
    : QWidget(parent)
    , m_button(new QPushButton(this))
{
    m_button->setGeometry(0, 0, 38, 24);
    m_button->setFixedSize(38, 24);
    m_button->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // Equal stretches on both sides keep the button centred in a wider cell.
    layout->addStretch();
    layout->addWidget(m_button);
    layout->addStretch();
    connect(m_button, &QPushButton::clicked, this, &SwitchButton::clickedSlot);
    showPicture();
}

void SwitchButton::setSwitchOn(bool on)
{
    m_on = on;
    showPicture();
}

void SwitchButton::clickedSlot()
{
    // The store hears of the new state before the picture follows it.
    m_on = !m_on;
    if (m_on)
        emit signalturnOn();
    else
        emit signalturnOff();
    // Reads m_on again, so a receiver that calls setSwitchOn during the emit decides which picture
    // stays.
    showPicture();
}

void SwitchButton::showPicture()
{
    m_button->setStyleSheet(
        QStringLiteral("QPushButton{background-color:transparent;border:none;"
                       "background-image:url(%1);background-repeat:no-repeat;"
                       "background-position:center;}")
            .arg(QLatin1String(m_on ? kOnPicture : kOffPicture)));
}
