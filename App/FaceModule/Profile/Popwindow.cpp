/*
 * Asks for one name and passes it on by signal. OK and Cancel both end in close(), which also
 * frees the window, but OK emits signalName first and leaves the window open when the field is
 * empty, so an empty name is not sent.
 */
#include "Popwindow.h"

#include "Widgets/NMessageBox.h"
#include "Widgets/WindowDragMover.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

Popwindow::Popwindow(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_ok(new QPushButton(tr("OK"), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *grid = new QGridLayout(this);
    grid->addWidget(m_edit, 0, 0, 1, 2);
    grid->addWidget(m_ok, 1, 0);
    grid->addWidget(m_cancel, 1, 1);
    connect(m_ok, &QPushButton::clicked, this, &Popwindow::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    new WindowDragMover(this);
}

void Popwindow::onOk()
{
    // Blanks are a name; only nothing at all is refused.
    const QString name = m_edit->text();
    if (name.isEmpty()) {
        NMessageBox::showMessage(tr("Name is empty!"), NMessageBox::Ok);
        return;
    }
    // The name goes out before close(), because closing marks this object for deletion.
    emit signalName(name);
    close();
}

void Popwindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(7, 130, 237));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so without
    // the shrink its right and bottom edges would fall outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
