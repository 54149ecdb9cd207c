/*
 * Builds a strip of buttons that behaves like a tab bar and marks the current button by swapping
 * style sheets. addItem() creates the buttons and makes the first one current; a click goes
 * through onButtonSelected() to setCurrentIndex() and makeCurrent(). Only the click path emits
 * signals, so a caller of setCurrentIndex() gets no currentChanged back.
 */
#include "Compare/TabMenuWidget.h"

#include "Compare/TabMenuPushButton.h"

#include <QBoxLayout>

namespace {

QString buttonStyle(const QString &body)
{
    return QStringLiteral("QPushButton{%1font-size:12px;}"
                          "QPushButton:hover{background:#efefef;}"
                          "QPushButton:pressed{background:#e1e9fe;}")
        .arg(body);
}

} // namespace

TabMenuWidget::TabMenuWidget(QWidget *parent, int orientation) : QWidget(parent)
{
    const bool horizontal = orientation == Horizontal;
    m_layout = new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom,
                              this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    if (horizontal) {
        m_currentStyle = buttonStyle(QStringLiteral(
            "background:#cce9f9;color:#32B334;border:none;border-top:2px solid #32B334;"));
        m_otherStyle = buttonStyle(QStringLiteral(
            "background:#ecf5fc;color:#333333;border:none;border-bottom:1px solid #DCE4EB;"));
    } else {
        m_currentStyle = buttonStyle(QStringLiteral("background:#cce9f9;color:#444444;border:none;"));
        m_otherStyle = buttonStyle(QStringLiteral("background:#ecf5fc;color:#333333;border:none;"));
    }
    QFont strip = font();
    strip.setPixelSize(12);
    setFont(strip);
}

int TabMenuWidget::addItem(const QString &text, const QSize &size, const QVariant &data)
{
    const int index = m_buttons.size();
    auto *button = new TabMenuPushButton(text, index, data, this);
    button->setFixedSize(size);
    button->setStyleSheet(m_otherStyle);
    m_buttons.append(button);
    // The first button brings the trailing stretch with it, and later buttons are inserted before
    // that stretch. With two buttons the layout is button, button, stretch, so the third goes in
    // at position 2.
    if (index == 0) {
        m_layout->addWidget(button);
        m_layout->addStretch();
    } else {
        m_layout->insertWidget(index, button);
    }
    if (!m_current) {
        m_current = button;
        button->setStyleSheet(m_currentStyle);
    }
    connect(button, &TabMenuPushButton::signalSelected, this, &TabMenuWidget::onButtonSelected);
    return index;
}

void TabMenuWidget::clear()
{
    m_buttons.clear();
    // Takes out the stretch as well, whose widget() is null; addItem() adds a new one when
    // numbering starts again at 0.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_current = nullptr;
    m_previous = nullptr;
}

QVariant TabMenuWidget::itemData(int index) const
{
    if (index < 0)
        return m_current ? m_current->data() : QVariant();
    for (const TabMenuPushButton *button : m_buttons) {
        if (button->index() == index)
            return button->data();
    }
    return QVariant();
}

int TabMenuWidget::currentIndex() const
{
    return m_current ? m_current->index() : -1;
}

void TabMenuWidget::setCurrentIndex(int index)
{
    if (m_current && m_current->index() == index)
        return;
    for (TabMenuPushButton *button : qAsConst(m_buttons)) {
        if (button->index() == index) {
            makeCurrent(button);
            return;
        }
    }
}

void TabMenuWidget::onButtonSelected(int index)
{
    // itemClicked goes out for every click and before the switch, so its receivers still see the
    // old currentIndex(); currentChanged follows only after a real change.
    emit itemClicked(index);
    if (m_current && m_current->index() == index)
        return;
    setCurrentIndex(index);
    emit currentChanged(index);
}

void TabMenuWidget::makeCurrent(TabMenuPushButton *button)
{
    // The button must not be the current one already, or the last style set would show it as not
    // current; setCurrentIndex() filters that case.
    m_previous = m_current;
    m_current = button;
    m_current->setStyleSheet(m_currentStyle);
    if (m_previous)
        m_previous->setStyleSheet(m_otherStyle);
    update();
}
