/*
 * Builds the sub-station page: a tab row above the table, inside one body widget that is handed to
 * the base class as its content. The two buttons belong to no layout, so an event filter on the
 * body places them at every resize. Adding first puts the shared SlaveManage into add mode and
 * then lets the table open the wizard.
 */
#include "SlaveUi.h"

#include "SubStation/SlaveTable.h"

#include "Managers/SlaveManage.h"
#include "Widgets/FloatingTitleItems.h"
#include "Widgets/NTabTitle.h"

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kPageButtonStyle[] =
    "QPushButton{ background-color:#ffffff;border:1px solid lightgray; }"
    "QPushButton:hover{ border:1px solid lightgreen; }"
    "QPushButton:pressed{ border:1px solid blue; }";

QPushButton *pageButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(72, 24);
    button->setStyleSheet(QLatin1String(kPageButtonStyle));
    return button;
}

} // namespace

SlaveUi::SlaveUi(QWidget *parent)
    : TitledModulePage(tr("Sub-station Config"), QStringLiteral(":/slave/slave_icon_big"), 110,
                       parent)
    , m_body(new QWidget(this))
    , m_tabs(new NTabTitle(m_body))
    , m_table(new SlaveTable(m_body))
    , m_add(pageButton(tr("Add"), m_body))
    , m_delete(pageButton(tr("Delete"), m_body))
{
    setObjectName(QStringLiteral("SlaveUi"));
    m_tabs->setTabText(0, tr("Sub-station"));
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(m_tabs);
    bodyLayout->addWidget(m_table, 1);
    m_body->installEventFilter(this);
    setContent(m_body);
    connect(m_add, &QPushButton::clicked, this, &SlaveUi::onAddClicked);
}

void SlaveUi::floatAsWindow()
{
    ModulePage::floatAsWindow();
    titleItems()->clearMax();
}

void SlaveUi::dockToMainWindow()
{
    ModulePage::dockToMainWindow();
    titleItems()->clearMax();
}

void SlaveUi::onAddClicked()
{
    SlaveManage *slaves = SlaveManage::instance();
    // The old edit data goes and the mode is set before the wizard opens, because its pages read
    // editMode() in their constructors.
    slaves->clearEdit();
    slaves->setEditMode(1);
    m_table->openWizard();
}

bool SlaveUi::eventFilter(QObject *watched, QEvent *event)
{
    // "Add" and "Delete" stand over the right end of the tab row, below a floating title.
    if (watched == m_body && event->type() == QEvent::Resize) {
        // The offsets come from the 72 px buttons: 87 leaves 15 px at the right edge, and 169
        // leaves a 10 px gap. In an 800 px body "Add" spans 713 to 785 and "Delete" 631 to 703.
        m_add->move(m_body->width() - 87, 5);
        m_delete->move(m_body->width() - 169, 5);
        m_add->raise();
        m_delete->raise();
    }
    return TitledModulePage::eventFilter(watched, event);
}
