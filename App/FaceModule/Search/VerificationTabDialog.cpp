/*
 * Builds a frameless dialog whose background widget carries a tab widget with the picture and
 * history pages. One event filter, installed on the dialog and on the background, swallows Escape
 * and takes over painting the background.
 */
#include "VerificationTabDialog.h"

#include "VerifyHistorySearchWidget.h"
#include "VerifyPicCompareWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QColor kTabBand(0xf2, 0xf6, 0xfc);

} // namespace

VerificationTabDialog::VerificationTabDialog(QWidget *parent)
    : QDialog(parent, Qt::SubWindow | Qt::FramelessWindowHint)
    , m_background(new QWidget(this))
    , m_tabs(new QTabWidget(m_background))
{
    // The name ties this widget to the QWidget#tabbgwidget rule below; if one changes without the
    // other, the white fill and the border are lost.
    m_background->setObjectName(QStringLiteral("tabbgwidget"));
    m_background->setAttribute(Qt::WA_StyledBackground);
    m_picturePage = new VerifyPicCompareWidget(this);
    m_historyPage = new VerifyHistorySearchWidget(this);
    m_tabs->addTab(m_picturePage, tr("picture"));
    m_tabs->addTab(m_historyPage, tr("history"));
    m_tabs->setStyleSheet(QStringLiteral(
        "QTabBar::tab{width:102px;height:35px;text-align:left;padding-left:10px;"
        "color:#777777;background:#f2f6fc;border:none;}"
        "QTabBar::tab:hover{color:black;}"
        "QTabBar::tab:selected{color:#32B334;border-top:2px solid #32B334;background:white;}"
        "QTabWidget::pane{border:none;border-top:1px solid #dce4eb;}"));
    setStyleSheet(QStringLiteral(
        "QWidget#tabbgwidget{background:white;border:1px solid #c8c9cc;}"));

    auto *inner = new QHBoxLayout(m_background);
    // One pixel is left free on each side so that the tabs do not cover the background's border.
    inner->setContentsMargins(1, 1, 1, 1);
    inner->addWidget(m_tabs);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_background);
    // An Escape that no child takes passes the background on its way to the dialog.
    m_background->installEventFilter(this);
    installEventFilter(this);
}

bool VerificationTabDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the key from QDialog, whose own handling of Escape would reject and
    // hide the dialog.
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        return true;
    if (watched == m_background && event->type() == QEvent::Paint) {
        QPainter painter(m_background);
        QStyleOption option;
        option.initFrom(m_background);
        // The filter replaces the widget's own paint event, so the style sheet's fill and border
        // must be drawn here before the band goes on top.
        m_background->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, m_background);
        // The band lies inside the 1-pixel border and is 35 high like the tabs in the style sheet,
        // so it continues their colour across the empty part of the tab row. Both heights must
        // change together.
        painter.fillRect(QRect(1, 1, m_background->width() - 2, 35), kTabBand);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
