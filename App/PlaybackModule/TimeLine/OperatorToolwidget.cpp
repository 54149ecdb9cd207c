/*
 * Builds a row of buttons around a date label and turns each click into a signal of its own,
 * without acting on the time line itself. The buttons differ in kind: the two for paging days
 * carry text and are styled by object name, the others carry a picture and a tool tip. The date
 * label starts at today and is changed from outside through its accessor.
 */
#include "OperatorToolwidget.h"

#include "TimeLine/TimeLineGeometry.h"
#include "Widgets/PushButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>

namespace {

// The type selector matches the class name in Qt's meta object, so renaming the class means
// changing it here too.
QString toolBarStyle()
{
    return QString::fromUtf8(
        "OperatorToolwidget{ background:white; }"
        "QWidget{ font-family:\"微软雅黑\"; font-size:12px; }"
        "QPushButton#dayButton{ background:white; color:#616161; border:1px solid #c8c9cc; }"
        "QPushButton#dayButton:hover{ background:#dfe8f0; color:#449aea; }"
        "QPushButton#dayButton:pressed{ background:#449aea; color:white; }"
        "QLabel{ color:#434343; }");
}

QPushButton *dayButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // Both day buttons share this name, because the style sheet's dayButton rules select by it;
    // without it they would lose their border and hover colours.
    button->setObjectName(QStringLiteral("dayButton"));
    button->setFixedSize(57, 22);
    // A click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

OperatorToolwidget::OperatorToolwidget(QWidget *parent)
    : QWidget(parent)
    , m_prevDay(dayButton(tr("prev day"), this))
    , m_nextDay(dayButton(tr("next day"), this))
    , m_dateLabel(new QLabel(timeline::today().toString(QStringLiteral("yyyy-MM-dd")), this))
    , m_left(pictureButton(QStringLiteral(":/iconButton/axis-left"), tr("ShiftLeft")))
    , m_right(pictureButton(QStringLiteral(":/iconButton/axis-right"), tr("ShiftRight")))
    , m_zoomIn(pictureButton(QStringLiteral(":/iconButton/axis-expand"), tr("ZoomIn")))
    , m_zoomOut(pictureButton(QStringLiteral(":/iconButton/axis-collapse"), tr("ZoomOut")))
    , m_mark(pictureButton(QStringLiteral(":/iconButton/topmost"), tr("Mark")))
{
    // A style sheet also applies to the children, so the fonts and button colours set here reach
    // the whole bar.
    setStyleSheet(toolBarStyle());
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_prevDay);
    layout->addWidget(m_nextDay);
    // This stretch and the one after the label share the free width, which keeps the date between
    // the two button groups.
    layout->addStretch();
    layout->addWidget(m_dateLabel);
    layout->addStretch();
    for (PushButton *button : {m_left, m_right, m_zoomIn, m_zoomOut, m_mark})
        layout->addWidget(button);

    connect(m_prevDay, &QPushButton::clicked, this, &OperatorToolwidget::select_prevday);
    connect(m_nextDay, &QPushButton::clicked, this, &OperatorToolwidget::select_nextday);
    connect(m_left, &QPushButton::clicked, this, &OperatorToolwidget::left_axis);
    connect(m_right, &QPushButton::clicked, this, &OperatorToolwidget::right_axis);
    connect(m_zoomIn, &QPushButton::clicked, this, &OperatorToolwidget::zoomin_axis);
    connect(m_zoomOut, &QPushButton::clicked, this, &OperatorToolwidget::zoomout_axis);
    connect(m_mark, &QPushButton::clicked, this, &OperatorToolwidget::mark_axis);
}

// Called from the constructor's initialiser list, so it may use only the QWidget base and not
// members that are set later.
PushButton *OperatorToolwidget::pictureButton(const QString &picture, const QString &tip)
{
    auto *button = new PushButton(this);
    button->setPicName(picture);
    button->setToolTip(tip);
    return button;
}

void OperatorToolwidget::paintEvent(QPaintEvent *)
{
    // Style sheets paint a plain QWidget subclass's background only through its style.
    QStyleOption option;
    // Gives the style this widget's rectangle, palette and state, which it needs to draw the
    // background.
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
