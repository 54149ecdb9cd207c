/*
 * Draws a bar with two tab buttons and tells the outside which page was chosen. A click runs a
 * slot that restyles both buttons and then emits the matching signal; the bar switches no page
 * itself. The slots are public, so calling one from code selects the tab just as a click does,
 * signal included.
 */
#include "VisitorCtrlBar.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace {

const QColor kBarColour(241, 248, 251);

QPushButton *tabButton(const QString &text)
{
    // Made without a parent; the layout of the bar gives it one when the button is added.
    auto *button = new QPushButton(text);
    button->setFixedSize(120, 35);
    QFont font(QString::fromUtf8("微软雅黑"));
    font.setPixelSize(12);
    button->setFont(font);
    return button;
}

} // namespace

VisitorCtrlBar::VisitorCtrlBar(QWidget *parent)
    : QWidget(parent)
    , m_register(tabButton(tr("Access registration")))
    , m_record(tabButton(tr("Access record")))
{
    // This rule also reaches the child buttons, but the style set on each button below takes
    // precedence over it.
    setStyleSheet(QStringLiteral("QWidget{ background-color:white;border:none; }"));
    resize(500, 30);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Overrides the height of 30 given above and matches the 35 of the buttons.
    setFixedHeight(35);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_register);
    layout->addWidget(m_record);
    layout->addStretch();
    // Registration starts as the chosen tab without a signal, so the owner has to show that page
    // itself at first.
    m_register->setStyleSheet(selectedStyle());
    m_record->setStyleSheet(unselectedStyle());
    connect(m_register, &QPushButton::clicked, this, &VisitorCtrlBar::showRegisterInOutPage);
    connect(m_record, &QPushButton::clicked, this, &VisitorCtrlBar::showRecordInOutPage);
}

QString VisitorCtrlBar::selectedStyle()
{
    return QStringLiteral("background-color:white;color:#32b431;border-top-style:solid;"
                          "border-top-width:2px;border-top-color:#32b431;");
}

QString VisitorCtrlBar::unselectedStyle()
{
    return QStringLiteral("background-color:#f1f8fb;color:#323535;border-style:hidden;"
                          "border-bottom-style:solid;border-bottom-width:1px;;"
                          "border-bottom-color:lightgray;");
}

void VisitorCtrlBar::showRegisterInOutPage()
{
    // The choice is held nowhere but in the two styles, so both are set on each change.
    m_register->setStyleSheet(selectedStyle());
    m_record->setStyleSheet(unselectedStyle());
    emit showRegisterInOutPageSignal();
}

void VisitorCtrlBar::showRecordInOutPage()
{
    m_record->setStyleSheet(selectedStyle());
    m_register->setStyleSheet(unselectedStyle());
    emit showRecordInOutPageSignal();
}

void VisitorCtrlBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(kBarColour, 1));
    painter.setBrush(kBarColour);
    painter.drawRect(rect());
    painter.setPen(QColor(Qt::lightGray));
    // This line lies on the lowest pixel row, y = 34 at a height of 35. The buttons are painted
    // over it: the unselected style brings its own gray bottom border and the selected one has
    // none, so the line breaks under the chosen tab.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
