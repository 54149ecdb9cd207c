/*
 * Shows the stored servers as a vertical menu and the configuration of the chosen one beside it.
 * Each menu item carries its VerifyServerInfo as item data, so a click needs no new query: the
 * slot takes the record from the item and hands it to the right pane. Either refresh signal
 * rebuilds the menu from the database and selects the first server again, whatever was selected
 * before.
 */
#include "Compare/CompareManageWidget.h"

#include "CCommon.h"
#include "Compare/RightConfigWidget.h"
#include "Compare/TabMenuWidget.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Managers/FaceCompareDataManager.h"
#include "Widgets/Label.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

CompareManageWidget::CompareManageWidget(QWidget *parent)
    : QWidget(parent), m_servers(new TabMenuWidget(nullptr, TabMenuWidget::Vertical)),
      m_config(new RightConfigWidget)
{
    // The page's captions are a paler blue than the kit's.
    const QString captionStyle = QStringLiteral(
        "color:#373738;background-color:#cce9f9;border-style:solid;border-left-width:2px;"
        "border-left-color:#429be8;");
    auto *services = new Label(tr("Select Services"), this);
    services->setFixedSize(130, 20);
    services->setStyleSheet(captionStyle);
    auto *channels = new Label(tr("Channels Manage"), this);
    channels->setFixedSize(130, 20);
    channels->setStyleSheet(captionStyle);
    auto *captions = new QHBoxLayout;
    captions->setContentsMargins(0, 0, 0, 0);
    captions->setSpacing(0);
    captions->addWidget(services);
    captions->addSpacing(35);
    captions->addWidget(channels);
    captions->addStretch();

    m_servers->setFixedWidth(130);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setHandleWidth(1);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_servers);
    splitter->addWidget(m_config);
    // Extra width goes to the configuration pane at index 1.
    splitter->setStretchFactor(1, 1);
    // The handle shows the border only; the strip keeps its width.
    splitter->handle(1)->setEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 15, 28, 15);
    layout->setSpacing(0);
    layout->addLayout(captions);
    layout->addSpacing(20);
    layout->addWidget(splitter, 1);

    connect(CCommon::instance(), &CCommon::signalRefreshVerifyServer, this,
            &CompareManageWidget::onSlotRefreshServerList);
    connect(FaceCompareDataManager::instance(), &FaceCompareDataManager::signalLibraryOk, this,
            &CompareManageWidget::onSlotRefreshServerList);
    connect(m_servers, &TabMenuWidget::itemClicked, this,
            &CompareManageWidget::onSlotSelChangedVerifyServer);
    // The signals only announce later changes, so the first fill is done here.
    onSlotRefreshServerList();
}

void CompareManageWidget::onSlotRefreshServerList()
{
    qDebug() << "----CompareManageWidget::onSlotRefreshServerList----";
    // Both panes are emptied before the query, so an empty result leaves no old server on show.
    m_servers->clear();
    m_config->reset();
    VerifyServerInfo *servers = nullptr;
    int count = 0;
    // The array comes back through the pointer and has to go to freeVerifyServers on both ways out
    // of this function.
    SqlVerifyServDatabase::instance()->getVerifyServers(VerifyServerInfo(), &servers, &count);
    if (!servers || count <= 0) {
        SqlVerifyServDatabase::freeVerifyServers(servers, count);
        return;
    }
    for (int i = 0; i < count; ++i)
        m_servers->addItem(servers[i].name, QSize(130, 36), QVariant::fromValue(servers[i]));
    // The items hold their own copies inside the variants, so the array can be released once the
    // loop is done.
    SqlVerifyServDatabase::freeVerifyServers(servers, count);
    m_servers->setCurrentIndex(0);
    // The slot is connected to itemClicked alone; the direct call fills the right pane without
    // relying on setCurrentIndex to emit that signal.
    onSlotSelChangedVerifyServer(0);
}

void CompareManageWidget::onSlotSelChangedVerifyServer(int index)
{
    qDebug() << "----CompareManageWidget::onSlotSelChangedVerifyServer----" << index;
    if (index < 0)
        return;
    const QVariant data = m_servers->itemData(index);
    // Without this test, an item lacking a record would pass a default-constructed
    // VerifyServerInfo to the right pane.
    if (!data.canConvert<VerifyServerInfo>())
        return;
    m_config->setVerifyServer(data.value<VerifyServerInfo>());
}
