/*
 * Lays out tab buttons at fixed positions without a layout and keeps them in m_buttons in index
 * order. A click reads the index back from the button's object name, reports it and then restyles
 * the row. Tabs come and go only at the end, so list position, name and x position keep matching.
 * The selection is held only in the style sheets, with no field recording it.
 */
#include "Widgets/NTabTitle.h"

#include <QPainter>
#include <QPushButton>

namespace {

const char *const kSelectedStyle =
    "background-color:white;color:#32b431;border-top-style:solid;border-top-width:2px;"
    "border-top-color:#32b431;";
const char *const kNormalStyle = "background-color:#f1f8fb;color:#323535;border-style:hidden;";

} // namespace

NTabTitle::NTabTitle(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(kTabHeight);
    m_first = makeButton(0);
    m_first->setText(QStringLiteral("0"));
    m_first->setStyleSheet(QLatin1String(kSelectedStyle));
    m_buttons.append(m_first);
}

QPushButton *NTabTitle::makeButton(int index)
{
    auto *button = new QPushButton(this);
    button->setObjectName(QString::number(index));
    // A new tab starts unselected; the constructor then restyles the first one.
    button->setStyleSheet(QLatin1String(kNormalStyle));
    button->setFixedSize(kTabWidth, kTabHeight);
    // Index 3 sits at x = 300.
    button->move(index * kTabWidth, 0);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, &NTabTitle::onTabClicked);
    return button;
}

void NTabTitle::setTabCount(int count)
{
    if (count <= 0)
        return;
    while (m_buttons.size() > count) {
        // Leaves the list at once, so the count is right on return, while deleteLater keeps the
        // object alive until the event loop, in case this runs inside that button's own click.
        QPushButton *button = m_buttons.takeLast();
        if (button == m_first)
            m_first = nullptr;
        button->hide();
        button->deleteLater();
    }
    while (m_buttons.size() < count) {
        QPushButton *button = makeButton(m_buttons.size());
        // A child added to a parent already on screen stays hidden until it is shown.
        button->show();
        m_buttons.append(button);
    }
}

int NTabTitle::setTabText(int index, const QString &text)
{
    if (index < 0 || index >= m_buttons.size())
        return -1;
    m_buttons.at(index)->setText(text);
    return 0;
}

QPushButton *NTabTitle::tabButton(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void NTabTitle::onTabClicked()
{
    auto *clicked = qobject_cast<QPushButton *>(sender());
    if (!clicked)
        return;
    // Slots run before the restyling, so they still see the old look. The loop reads the list
    // afterwards and so covers tabs a slot has added or dropped.
    emit signalCurrentTabChange(clicked->objectName().toInt());
    for (QPushButton *button : qAsConst(m_buttons))
        button->setStyleSheet(QLatin1String(button == clicked ? kSelectedStyle : kNormalStyle));
}

void NTabTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor band(241, 245, 251);
    painter.setPen(band);
    painter.setBrush(band);
    painter.drawRect(rect());
}
