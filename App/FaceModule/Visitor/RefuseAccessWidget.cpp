/*
 * Builds a small dialog of 300 x 225 with a reason box and two buttons, and reports a refusal
 * through refuseSignal(). Body, title, buttons and dragging come from the accessdialog helpers.
 * Either button hides the widget and empties the reason, so the next showing starts blank; the
 * widget itself lives on and can be shown again.
 */
#include "RefuseAccessWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 225;

} // namespace

RefuseAccessWidget::RefuseAccessWidget(QWidget *parent)
    : QWidget(parent)
{
    accessdialog::setUpBody(this, kWidth, kHeight);
    accessdialog::addTitle(this, tr("Refuse Pass"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);

    auto *caption = new QLabel(tr("Refuse Reason:"), this);
    caption->setObjectName(QStringLiteral("m_refuseReason_label"));
    caption->setFont(font);
    caption->setGeometry(20, 50, 100, 22);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    accessdialog::fitText(caption);
    m_reason = new QTextEdit(this);
    m_reason->setFont(font);
    m_reason->setGeometry(20, 80, 260, 80);
    m_reason->setStyleSheet(QStringLiteral(
        "border-style:solid;border-width:1px;border-color:lightgray;border-radius:1px;"));

    m_cancel = accessdialog::button(tr("Cancel"), QStringLiteral("lightgray"), this);
    // The pair is placed from the middle: Cancel starts at 300 / 2 - 65 - 10 = 75, and OK at 75 +
    // 85 = 160.
    m_cancel->move(kWidth / 2 - 65 - 10, 180);
    m_ok = accessdialog::button(tr("OK"), QStringLiteral("lightgray"), this);
    m_ok->move(m_cancel->x() + 85, 180);
    connect(m_cancel, &QPushButton::clicked, this, &RefuseAccessWidget::cancelSlot);
    connect(m_ok, &QPushButton::clicked, this, &RefuseAccessWidget::okSlot);
}

void RefuseAccessWidget::cancelSlot()
{
    hide();
    m_reason->clear();
}

void RefuseAccessWidget::okSlot()
{
    // Comes before the clearing, so that a directly connected slot still finds the typed reason in
    // the box.
    emit refuseSignal();
    hide();
    m_reason->clear();
}

void RefuseAccessWidget::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(this, event);
}

void RefuseAccessWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
}

void RefuseAccessWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
}
