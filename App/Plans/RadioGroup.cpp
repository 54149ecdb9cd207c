/*
 * Lays out radio buttons in a row and reports a click together with the id and type given by
 * setRowInfo, so one receiver can serve many rows.
 */
#include "RadioGroup.h"

#include <QHBoxLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setSpacing(2);
    m_layout->setContentsMargins(1, 1, 1, 1);
    setStyleSheet(QStringLiteral("background-color:transparent;"));
}

void RadioGroup::setLabels(const QStringList &labels)
{
    for (const QString &text : labels) {
        auto *button = new QRadioButton(text, this);
        // Taken before the append, so the first button gets 0; a second setLabels call adds
        // buttons and goes on counting.
        const int index = m_buttons.size();
        m_layout->addWidget(button);
        m_buttons.append(button);
        // Index is captured by value, but id and type are read at the click, so setRowInfo may be
        // called later.
        connect(button, &QRadioButton::clicked, this,
                [this, index] { emit signalClick(index, m_id, m_type); });
    }
}

void RadioGroup::setRowInfo(int id, int type)
{
    m_id = id;
    m_type = type;
}

void RadioGroup::setCheckedIndex(int index)
{
    if (index < 0 || index >= m_buttons.size()) {
        clearChecked();
        return;
    }
    m_buttons.at(index)->setChecked(true);
}

void RadioGroup::setExclusive(bool exclusive)
{
    for (QRadioButton *button : qAsConst(m_buttons))
        button->setAutoExclusive(exclusive);
}

void RadioGroup::clearChecked()
{
    setExclusive(false);
    for (QRadioButton *button : qAsConst(m_buttons))
        button->setChecked(false);
}

int RadioGroup::checkedIndex() const
{
    // With exclusivity off several buttons can be checked; the lowest index is returned.
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i)->isChecked())
            return i;
    }
    return -1;
}
