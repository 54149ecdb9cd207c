/*
 * Stacks widgets in a vertical layout and passes one shared scheme to the task boxes among them,
 * whether the box or the scheme arrives first.
 */
#include "iisTaskPanel.h"

#include "iisTaskBox.h"
#include "iisTaskPanelScheme.h"

#include <QPainter>
#include <QVBoxLayout>

iisTaskPanel::iisTaskPanel(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
}

void iisTaskPanel::addWidget(QWidget *widget)
{
    if (!widget)
        return;
    m_layout->addWidget(widget);
    // Plain widgets are laid out too; the cast gives null for them and they get no scheme.
    if (auto *box = qobject_cast<iisTaskBox *>(widget))
        box->setScheme(m_scheme);
}

void iisTaskPanel::addStretch(int stretch)
{
    m_layout->addStretch(stretch);
}

void iisTaskPanel::setScheme(iisTaskPanelScheme *scheme)
{
    m_scheme = scheme;
    for (int i = 0; i < m_layout->count(); ++i) {
        // A stretch item has no widget, so widget() is null there and the cast passes that null
        // through.
        if (auto *box = qobject_cast<iisTaskBox *>(m_layout->itemAt(i)->widget()))
            box->setScheme(scheme);
    }
    update();
}

void iisTaskPanel::paintEvent(QPaintEvent *)
{
    if (!m_scheme)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_scheme->bodyColor);
}
