/*
 * Switches one panel between a device tree and a plan-view list, and turns what the user does
 * there into signals. m_panelMode records which of the two is in the layout; showView and
 * showDeviceTree are its only writers and swap the widgets. Tree events arrive as a TreeNodeData,
 * are dropped unless the node is a channel, and leave as selectChannel, play or rightKeyPlay. The
 * context menu first asks the outside for the current stream through a pointer carried by
 * selectChannel, then offers the opposite one.
 */
#include "RealVideoWidget.h"

#include "CCommon.h"
#include "GlobalDataCenter.h"
#include "Records/DeviceInfo.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/SearchButton.h"
#include "Widgets/ViewWidget.h"

#include "NodeConfig.h"

#include <QCursor>
#include <QDebug>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kChannelNode = 1;
constexpr int kOnline = 1;

// The function-local static is created on first use and shared by every widget. It starts as an
// empty std::function, which slotTreeContextMenu tests before falling back to the real menu.
RealVideoWidget::MenuRunner &menuRunner()
{
    static RealVideoWidget::MenuRunner runner;
    return runner;
}

QFont panelFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    return font;
}

// The search keys that mean "nothing typed": empty, and the placeholder's words.
bool refusedKey(const QString &key)
{
    // The comparison is exact and nothing is trimmed, so a single space or "Search 1" still counts
    // as a key.
    return key.isEmpty() || key == QLatin1String("Search")
           || key == QString::fromUtf8("\xe6\x90\x9c\xe7\xb4\xa2");
}

} // namespace

// Affects all instances at once; passing an empty function brings back the menu at the cursor.
void RealVideoWidget::setMenuRunner(MenuRunner runner)
{
    menuRunner() = std::move(runner);
}

// Members are initialised in the order the header declares them, so m_searchEdit must stay
// declared before m_searchButton, which is built from it.
RealVideoWidget::RealVideoWidget(QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_radioRow(new QHBoxLayout),
      m_viewRadio(new QRadioButton(tr("view"), this)),
      m_pointRadio(new QRadioButton(tr("point"), this)), m_searchEdit(new QLineEdit(this)),
      m_searchButton(new SearchButton(m_searchEdit)), m_deviceTree(new CSearchTree(this)),
      m_planViewList(new ViewWidget(this)), m_menu(new QMenu(this)),
      m_streamAction(new QAction(lumora::pictureIcon(QStringLiteral(":/contextMenu/switch")),
                                 tr("Play by Sub Stream"), this)),
      m_remoteConfigAction(new QAction(lumora::pictureIcon(QStringLiteral(":/contextMenu/switch")),
                                       tr("Remote Config"), this))
{
    setAcceptDrops(true);
    m_layout->setContentsMargins(0, 4, 0, 0);
    m_layout->setSpacing(4);
    m_viewRadio->setFont(panelFont());
    m_pointRadio->setFont(panelFont());
    // This matches the initial m_panelMode of 0, so the tree is the starting view without
    // showDeviceTree having to run.
    m_pointRadio->setChecked(true);
    m_searchEdit->setObjectName(QStringLiteral("search_lineEdit_view"));
    m_searchEdit->setPlaceholderText(tr("search"));
    m_searchEdit->setFixedHeight(26);
    m_searchEdit->setFont(panelFont());
    m_searchEdit->setStyleSheet(QStringLiteral(
        "QLineEdit#search_lineEdit_view{border-style:solid;border-width:1px;"
        "border-color:lightgray;}"));
    m_searchEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The search field and the list start hidden and outside the layout; showView inserts them
    // when first needed.
    m_searchEdit->hide();
    m_searchButton->hide();
    m_deviceTree->setDragEnabled(true);
    m_planViewList->hide();

    m_radioRow->setContentsMargins(6, 0, 6, 0);
    m_radioRow->addWidget(m_pointRadio);
    m_radioRow->addWidget(m_viewRadio);
    m_layout->addLayout(m_radioRow);
    m_layout->addWidget(m_deviceTree);

    m_menu->setMinimumWidth(120);
    m_menu->setStyleSheet(QStringLiteral(
        "QMenu{background-color:white;border:none;}"
        "QMenu::item:selected{background-color:rgba(100,100,100,150);}"
        "QMenu::icon:checked{background-color:#d5e0ea;}"));
    m_menu->addAction(m_remoteConfigAction);
    m_menu->addAction(m_streamAction);

    // QRadioButton::clicked also fires when the checked button is clicked again, which the mode
    // tests in both slots absorb. It does not fire on setChecked(), so checking a radio from code
    // leaves the panel as it is.
    connect(m_viewRadio, &QRadioButton::clicked, this, &RealVideoWidget::showView);
    connect(m_pointRadio, &QRadioButton::clicked, this, &RealVideoWidget::showDeviceTree);
    connect(m_planViewList, &ViewWidget::planviewDoubleClicked, this,
            &RealVideoWidget::planviewDoubleClicked);
    connect(m_planViewList, &ViewWidget::currentSelectPlanviewId, this,
            &RealVideoWidget::currentSelectPlanviewId);
    connect(m_searchButton, &SearchButton::searchButtonClicked, this,
            &RealVideoWidget::viewSearchSlot);
    connect(m_deviceTree, &CSearchTree::signalItemSeleted, this,
            &RealVideoWidget::slotTreeItemSeleted);
    connect(m_deviceTree, &CSearchTree::signalContextMenuReq, this,
            &RealVideoWidget::slotTreeContextMenu);
    connect(m_deviceTree, &CSearchTree::signalLeftDoubleClick, this,
            &RealVideoWidget::slotTreeItemDBClicked);
    // Forwarded signal to signal. The map travels as a non-const reference, so a receiver has to
    // be connected directly for its entries to get back to the asker.
    connect(m_deviceTree, &CSearchTree::signalGetPlayState, this,
            &RealVideoWidget::signalGetPlayState);
}

void RealVideoWidget::initTree()
{
    m_deviceTree->setTreeMode(3);
}

// Returning early in mode 1 keeps the search field from being added to the layout twice, as it is
// added below without a check. QLayout::removeWidget neither hides nor deletes a widget, so
// visibility is switched separately.
void RealVideoWidget::showView()
{
    if (m_panelMode == 1)
        return;
    m_panelMode = 1;
    m_layout->removeWidget(m_deviceTree);
    m_layout->addWidget(m_searchEdit);
    if (m_layout->indexOf(m_planViewList) < 0)
        m_layout->addWidget(m_planViewList);
    m_deviceTree->hide();
    m_planViewList->show();
    m_searchEdit->show();
    m_searchButton->show();
    CCommon::instance()->SetLivePanelMode(1);
}

// Mirror of showView. Leaving the list also drops its selection and then announces plan view 0, so
// listeners do not hold on to the one picked before.
void RealVideoWidget::showDeviceTree()
{
    if (m_panelMode == 0)
        return;
    m_panelMode = 0;
    m_layout->removeWidget(m_planViewList);
    m_layout->removeWidget(m_searchEdit);
    if (m_layout->indexOf(m_deviceTree) < 0)
        m_layout->addWidget(m_deviceTree);
    m_deviceTree->show();
    m_planViewList->hide();
    m_searchEdit->hide();
    m_searchButton->hide();
    CCommon::instance()->SetLivePanelMode(0);
    m_planViewList->resetSelection();
    emit currentSelectPlanviewId(0);
}

// With on set, the typed key filters the list; otherwise the text is cleared and the filter
// removed.
void RealVideoWidget::viewSearchSlot(bool on)
{
    if (on) {
        const QString key = m_searchEdit->text();
        if (refusedKey(key)) {
            // A refused key puts the button back to its unpressed state and search icon before the
            // message appears, so the next click is a new search and not a return. The list's
            // filter is left untouched.
            m_searchButton->setToggleState(false);
            m_searchButton->showSearchIcon();
            NMessageBox::showMessage(tr("The key can't be NULL!"), NMessageBox::Ok);
            return;
        }
        m_searchButton->showReturnIcon();
        m_planViewList->setFilter(true, key);
        m_planViewList->applyFilter(true, key);
        return;
    }
    m_searchEdit->clear();
    m_searchButton->showSearchIcon();
    m_planViewList->setFilter(false, QString());
    m_planViewList->applyFilter(false, QString());
}

// A tree node names a channel but no window, so the window fields are set to 0 and only the
// stream, group, device and channel carry information.
PLAYDATA RealVideoWidget::channelPlay(const TreeNodeData &node, int stream)
{
    PLAYDATA play;
    play.hwnd = 0;
    play.streamType = stream;
    play.channel = node.nWayNum;
    play.deviceId = node.nDevId;
    play.wndIndex = 0;
    play.screenId = 0;
    play.groupId = node.nGroupId;
    return play;
}

void RealVideoWidget::slotTreeItemSeleted(TreeNodeData stData)
{
    if (stData.nType != kChannelNode)
        return;
    // The null pointer says that no stream is asked for; slotTreeContextMenu emits the same signal
    // with a real one, so receivers must test it before writing.
    emit selectChannel(stData.nGroupId, stData.nDevId, stData.nWayNum, nullptr);
}

void RealVideoWidget::slotTreeItemDBClicked(TreeNodeData stData)
{
    if (stData.nType != kChannelNode)
        return;
    // Starts at 0, which is the stream requested if playProfile leaves it unchanged.
    int profile = 0;
    GlobalDataCenter::instance()->playProfile(profile);
    emit play(channelPlay(stData, profile));
}

void RealVideoWidget::slotWasWndPlay(PLAYDATA data)
{
    m_deviceTree->setCurrentChannel(data.groupId, data.deviceId, data.channel, kChannelNode);
}

// Both actions are disabled first because the menu is reused, and would otherwise keep the state
// of the previous channel.
void RealVideoWidget::slotTreeContextMenu(TreeNodeData stData)
{
    if (stData.nType != kChannelNode)
        return;
    m_streamAction->setEnabled(false);
    m_remoteConfigAction->setEnabled(false);
    // Stays -1 if nobody answers, and the stream action then remains disabled. The signal carries
    // the address of this local, so the receiver must write during the emit; a queued connection
    // would be too late.
    int stream = -1;
    emit selectChannel(stData.nGroupId, stData.nDevId, stData.nWayNum, &stream);
    int target = 0;
    if (stream >= 0) {
        // Picks the opposite stream: a current 0 gives target 1 and the sub stream text, while a
        // current 1 or any higher value gives target 0 and the main stream text.
        target = stream != 0 ? 0 : 1;
        m_streamAction->setText(target == 0 ? tr("Change to Main Stream")
                                            : tr("Change to Sub Stream"));
        m_streamAction->setEnabled(true);
    }
    DeviceInfo device;
    // Remote configuration needs both a device that is found and one that is logged in, since the
    // address and login used below come from this record.
    const bool known = CDevManager::instance()->getDevice(stData.nDevId, &device);
    if (known && device.loginState == kOnline)
        m_remoteConfigAction->setEnabled(true);

    // QMenu::exec blocks until the menu closes and returns null when it is dismissed, which
    // matches neither branch. An installed runner may return a disabled action, hence the
    // isEnabled tests.
    QAction *chosen = menuRunner() ? menuRunner()(m_menu) : m_menu->exec(QCursor::pos());
    if (chosen == m_streamAction && m_streamAction->isEnabled()) {
        emit rightKeyPlay(channelPlay(stData, target));
    } else if (chosen == m_remoteConfigAction && m_remoteConfigAction->isEnabled()) {
        // The named byte arrays own the buffers whose raw pointers go to Init, so they must live
        // until it returns.
        QByteArray address = device.ip.toUtf8();
        QByteArray user = device.user.toUtf8();
        QByteArray password = device.passwd.toUtf8();
        NodeConfig config;
        config.Init(address.data(), device.port, user.data(), password.data(), this);
        // Overwrites this byte copy of the password; it has to come after Init, which is given a
        // pointer into it.
        password.fill('\0');
    }
}

// Drops are enabled on the widget, so drag events reach it; ignoring the enter event keeps it from
// becoming the drop target.
void RealVideoWidget::dragEnterEvent(QDragEnterEvent *event)
{
    event->ignore();
}

void RealVideoWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}
