#include "QueryRecordWidget.h"

#include "RealTimeMonitor.h"
#include "Widgets/TabWidget.h"

#include <QLabel>

QueryRecordWidget::QueryRecordWidget(QWidget *parent) : ModulePage(tr("Playback"), parent)
{
    m_tabs = new TabWidget(this);
    m_view = new RealTimeMonitor(this);
    m_tabs->addTab(m_view, tr("Playback"));
    m_tabs->addTab(new QLabel(tr("Download"), this), tr("Download"));
    setContent(m_tabs);
}

void QueryRecordWidget::resetOnClose(bool stop)
{
    note(stop ? QStringLiteral("resetOnClose true") : QStringLiteral("resetOnClose false"));
}

void QueryRecordWidget::resetRealControlBar()
{
    note(QStringLiteral("resetRealControlBar"));
}
