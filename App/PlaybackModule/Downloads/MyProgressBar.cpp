/*
 * Wraps a progress bar from 0 to 100 in a see-through widget with a layout, so that the table
 * row's colour shows around it.
 */
#include "MyProgressBar.h"

#include <QProgressBar>
#include <QVBoxLayout>

MyProgressBar::MyProgressBar(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setStyleSheet(barStyle());
    layout->addWidget(m_bar);
}

const QString &MyProgressBar::barStyle()
{
    // Built on the first call and shared by all bars afterwards, which makes returning a reference
    // valid.
    static const QString style = QStringLiteral(
        "QProgressBar{ height:20px;color:#898989;border:1px solid #c8c9cd;border-radius:1px;"
        "background:transparent;padding:0px;text-align:center; }"
        "QProgressBar::chunk{ background:#60b90d;border:none; }");
    return style;
}
