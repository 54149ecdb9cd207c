/*
 * Runs a small frameless window that asks for a view name and draws its own border, since it has
 * no system frame. Save emits the typed text and closes; Cancel clears the field and closes
 * without emitting. Closing also deletes the object, so a caller must not use its pointer
 * afterwards. The mouse handlers let the user drag the window by its background.
 */
#include "AddViewWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {
const char *const kButtonStyle =
    "QPushButton{border-style:solid;border-width:1px;border-color:lightgray;}"
    "QPushButton:hover{border-style:solid;border-width:1px;border-color:lightgreen;}"
    "QPushButton:pressed{border-style:solid;border-width:1px;border-color:blue;}";
}

AddViewWidget::AddViewWidget(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_label(new QLabel(tr("Add view:"), this))
    , m_nameEdit(new QLineEdit(this))
    , m_save(new QPushButton(tr("Save"), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    setFixedSize(240, 120);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    m_label->setGeometry(8, 35, 75, 20);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_nameEdit->setObjectName(QStringLiteral("name"));
    m_nameEdit->setFrame(false);
    m_nameEdit->setStyleSheet(QStringLiteral(
        "border-style:solid;border-width:1px;border-color:lightgray;border-radius:1px;"));
    // right() is x + width - 1, hence the + 1: the label ends at 8 + 75 - 1 = 82, so the field
    // starts at 82 + 1 + 10 = 93, ten pixels clear of it.
    m_nameEdit->setGeometry(m_label->geometry().right() + 1 + 10, 35, 130, 20);
    m_save->setObjectName(QStringLiteral("save"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_save->setGeometry(25, 75, 80, 23);
    m_cancel->setGeometry(m_save->geometry().right() + 1 + 25, 75, 80, 23);
    m_save->setStyleSheet(QLatin1String(kButtonStyle));
    m_cancel->setStyleSheet(QLatin1String(kButtonStyle));
    connect(m_save, &QPushButton::clicked, this, &AddViewWidget::saveViewSlot);
    connect(m_cancel, &QPushButton::clicked, this, &AddViewWidget::cancelSlot);
}

void AddViewWidget::setViewName(const QString &text)
{
    m_nameEdit->setText(text);
}

void AddViewWidget::setWindowCount(int count)
{
    m_windowCount = count;
    m_nameEdit->setFocus();
}

void AddViewWidget::saveViewSlot()
{
    // The text goes out as typed, even when empty, and before close() so that the field is still
    // there to read.
    emit addNewPlanViewSignal(m_nameEdit->text());
    close();
}

void AddViewWidget::cancelSlot()
{
    m_nameEdit->clear();
    close();
}

void AddViewWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_windowPos = pos();
    m_pressGlobal = event->globalPos();
}

void AddViewWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The move is reckoned from the press, not from the last event, so no error builds up. A
    // window at (400, 250) pressed at (500, 300) goes to (420, 260) when the cursor reaches (520,
    // 310).
    if (m_dragging)
        move(m_windowPos + event->globalPos() - m_pressGlobal);
}

void AddViewWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void AddViewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(5, 131, 236), 2));
    painter.drawLine(0, 1, w, 1);
    painter.setPen(QPen(QColor(233, 233, 234), 1));
    painter.drawLine(5, 15, w - 5, 15);
    painter.setPen(QPen(QColor(170, 173, 175), 1));
    painter.drawLine(0, 0, 0, h - 1);
    painter.drawLine(0, h - 1, w - 1, h - 1);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
}
