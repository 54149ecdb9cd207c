/*
 * Builds a title bar with a row of tabs, an overflow menu for tabs that do not fit, and the system
 * buttons. m_openTabs holds the open tabs in row order with Home and Emap first; showTab, hideTab
 * and bringTabIntoRow change that list, and layoutTabs rebuilds the row and the menu from it, so a
 * change shows only after layoutTabs. A click on a tab or a menu entry ends in selectTab, which
 * marks the tab and emits the signal that kTabs names for it. The bar switches no page itself and
 * leaves that to the receivers of its signals.
 */
#include "TitleWidget.h"

#include "CCommon.h"
#include "MainWindowPointer.h"
#include "Theme.h"
#include "Widgets/KitResources.h"
#include "Widgets/PushButton.h"
#include "Widgets/SkinChooseWidget.h"
#include "Widgets/ToolButton.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// One row per tab, so the shared methods can work by index. turn, closed and dragged point to
// signals of TitleWidget that are emitted through the pointer; menuSlot is the slot an overflow
// entry triggers. Home and Emap leave the last three null, because they get neither a close button
// nor dragging.
struct TabEntry {
    const char *caption;
    const char *picture;
    const char *menuPicture;
    void (TitleWidget::*turn)();
    void (TitleWidget::*closed)();
    void (TitleWidget::*dragged)();
    void (TitleWidget::*menuSlot)();
};

// In the order of TitleWidget::Tab.
const TabEntry kTabs[TitleWidget::TabCount] = {
    {QT_TRANSLATE_NOOP("TitleWidget", "Home"), ":/toolWidget/home", "", &TitleWidget::turnHome,
     nullptr, nullptr, nullptr},
    {QT_TRANSLATE_NOOP("TitleWidget", "Emap"), ":/toolWidget/emap", "", &TitleWidget::turnEmap,
     nullptr, nullptr, nullptr},
    {QT_TRANSLATE_NOOP("TitleWidget", "Monitor1"), ":/toolWidget/yuan-monitor",
     ":/toolWidget/monitor", &TitleWidget::turnReal1, &TitleWidget::closeReal1,
     &TitleWidget::real1Dragout, &TitleWidget::action_real1},
    {QT_TRANSLATE_NOOP("TitleWidget", "Monitor2"), ":/toolWidget/yuan-monitor",
     ":/toolWidget/monitor", &TitleWidget::turnReal2, &TitleWidget::closeReal2,
     &TitleWidget::real2Dragout, &TitleWidget::action_real2},
    {QT_TRANSLATE_NOOP("TitleWidget", "Monitor3"), ":/toolWidget/yuan-monitor",
     ":/toolWidget/monitor", &TitleWidget::turnReal3, &TitleWidget::closeReal3,
     &TitleWidget::real3Dragout, &TitleWidget::action_real3},
    {QT_TRANSLATE_NOOP("TitleWidget", "Monitor4"), ":/toolWidget/yuan-monitor",
     ":/toolWidget/monitor", &TitleWidget::turnReal4, &TitleWidget::closeReal4,
     &TitleWidget::real4Dragout, &TitleWidget::action_real4},
    {QT_TRANSLATE_NOOP("TitleWidget", "Event Center"), ":/toolWidget/yuan-center",
     ":/toolWidget/center", &TitleWidget::turnEventCenter, &TitleWidget::closeEventCenter,
     &TitleWidget::eventCenterDragout, &TitleWidget::action_eventcenter},
    {QT_TRANSLATE_NOOP("TitleWidget", "Playback"), ":/toolWidget/yuan-playback",
     ":/toolWidget/playback", &TitleWidget::turnPlayBack, &TitleWidget::closePlayBack,
     &TitleWidget::playBackDragout, &TitleWidget::action_playback},
    {QT_TRANSLATE_NOOP("TitleWidget", "Event Handle"), ":/toolWidget/yuan-eventpro",
     ":/toolWidget/eventpro", &TitleWidget::turnEventPro, &TitleWidget::closeEventPro,
     &TitleWidget::eventProDragout, &TitleWidget::action_eventpro},
    {QT_TRANSLATE_NOOP("TitleWidget", "Plan Config"), ":/toolWidget/yuan-doc",
     ":/toolWidget/ressetup", &TitleWidget::turnConfigSet, &TitleWidget::closeConfigSet,
     &TitleWidget::configSetDragout, &TitleWidget::action_configset},
    {QT_TRANSLATE_NOOP("TitleWidget", "Resource"), ":/toolWidget/yuan-source",
     ":/toolWidget/resource", &TitleWidget::turnResManage, &TitleWidget::closeResManage,
     &TitleWidget::resManageDragout, &TitleWidget::action_resource},
    {QT_TRANSLATE_NOOP("TitleWidget", "Vistor"), ":/toolWidget/yuan_visitor",
     ":/toolWidget/visitor", &TitleWidget::turnVistorSys, &TitleWidget::closeVistorSys,
     &TitleWidget::visitorSysDragout, &TitleWidget::action_vistorSys},
    {QT_TRANSLATE_NOOP("TitleWidget", "Profile"), ":/toolWidget/yuan_profile",
     ":/toolWidget/profile", &TitleWidget::turnProfile, &TitleWidget::closeProfile,
     &TitleWidget::profileDragout, &TitleWidget::action_proFile},
    {QT_TRANSLATE_NOOP("TitleWidget", "Face Match"), ":/toolWidget/yuan_visitor",
     ":/toolWidget/visitor", &TitleWidget::turnVerifyRealtime, &TitleWidget::closeVerifyRealtime,
     &TitleWidget::verifyRealtimeDragout, &TitleWidget::action_verifyRealtime},
    {QT_TRANSLATE_NOOP("TitleWidget", "Face Search"), ":/toolWidget/yuan_verify",
     ":/toolWidget/verify", &TitleWidget::turnVerifySystem, &TitleWidget::closeVerifySystem,
     &TitleWidget::verifySystemDragout, &TitleWidget::action_verifySystem},
    {QT_TRANSLATE_NOOP("TitleWidget", "User Config"), ":/toolWidget/yuan-user",
     ":/toolWidget/yuan_user_hover", &TitleWidget::turnUserManage, &TitleWidget::closeUserManage,
     &TitleWidget::userManageDragout, &TitleWidget::action_usermng},
    {QT_TRANSLATE_NOOP("TitleWidget", "Basic Config"), ":/toolWidget/yuan-setup",
     ":/toolWidget/setup", &TitleWidget::turnBasicManage, &TitleWidget::closeBasicManage,
     &TitleWidget::basicManageDragout, &TitleWidget::action_basicmng},
    {QT_TRANSLATE_NOOP("TitleWidget", "Sub-station"), ":/slave/slave_icon_big",
     ":/toolWidget/ressetup", &TitleWidget::turnSlaveManage, &TitleWidget::closeSlaveManage,
     &TitleWidget::slaveManageDragout, &TitleWidget::action_filemng},
    {QT_TRANSLATE_NOOP("TitleWidget", "Version"), ":/toolWidget/version", ":/toolWidget/version",
     &TitleWidget::turnVersionManage, &TitleWidget::closeVersionManage,
     &TitleWidget::versionManageDragout, &TitleWidget::action_versionmng},
};

// picture is a bare name that setSystemPictures joins to the folder of the current skin. toolTip
// is the untranslated text that translateLanguage looks up.
struct SystemEntry {
    const char *picture;
    const char *toolTip;
};

// skin, user, lock, help, minimise, maximise, close
const SystemEntry kSystemButtons[] = {
    {"skin", QT_TRANSLATE_NOOP("TitleWidget", "change skin")},
    {"user", QT_TRANSLATE_NOOP("TitleWidget", "change user")},
    {"lock", QT_TRANSLATE_NOOP("TitleWidget", "lock screen")},
    {"help", QT_TRANSLATE_NOOP("TitleWidget", "help")},
    {"min", QT_TRANSLATE_NOOP("TitleWidget", "minimize")},
    {"max", QT_TRANSLATE_NOOP("TitleWidget", "maximize")},
    {"close", QT_TRANSLATE_NOOP("TitleWidget", "close")},
};
// These two are positions in kSystemButtons and in m_systemButtons, which share one order. Moving
// an entry means changing them and the at() indexes in the constructor as well.
constexpr int kMaximiseButton = 5;
constexpr int kCloseButton = 6;
// Tabs from this index on start hidden and get a close button and dragging.
constexpr int kFirstModuleTab = TitleWidget::TabReal1;
// Home and Emap always keep their places in the row.
constexpr int kLeastCapacity = 2;

// QT_TRANSLATE_NOOP only marks the table strings. The lookup happens here at run time under the
// same context name, so the texts can follow a change of language.
QString translated(const char *text)
{
    return QCoreApplication::translate("TitleWidget", text);
}

} // namespace

TitleWidget::TitleWidget(QWidget *parent)
    : QWidget(parent)
    , m_logo(new QLabel(this))
    , m_addButton(new QPushButton(this))
    , m_mainLayout(new QHBoxLayout(this))
    , m_tabRow(new QHBoxLayout)
    , m_rightLayout(new QVBoxLayout)
    , m_systemRow(new QHBoxLayout)
    , m_menu(new QMenu(this))
    , m_tabFont(QStringLiteral("微软雅黑"))
    , m_spacer(new QSpacerItem(10, 100, QSizePolicy::Minimum, QSizePolicy::Minimum))
    , m_skinChooser(new SkinChooseWidget(this))
{
    setFixedHeight(QPixmap(QStringLiteral(":/background/top_bg_content")).height());
    setAcceptDrops(true);
    setMouseTracking(true);

    for (int i = 0; i < 7; ++i) {
        // The buttons have no picture or tooltip until onSlotChangedSkin and translateLanguage run
        // further down.
        auto *button = new PushButton(this);
        m_systemButtons.append(button);
    }
    m_logo->setFixedSize(138, 56);
    m_tabFont.setPixelSize(14);
    m_tabFont.setWeight(75);
    for (int i = 0; i < TabCount; ++i) {
        m_tabs[i] = new ToolButton(QLatin1String(kTabs[i].picture), this);
        m_tabs[i]->setFont(m_tabFont);
        if (i >= kFirstModuleTab) {
            m_tabs[i]->showCloseButton();
            m_tabs[i]->setDragEnabled(true);
            m_tabs[i]->hide();
        }
    }
    // No hide method here removes these two, which is what lets showTab insert at position 2
    // without checking the list's size.
    m_openTabs << m_tabs[TabHome] << m_tabs[TabEmap];
    m_addButton->setFixedSize(30, 30);
    // The last rule hides the arrow that QPushButton draws once it has a menu, leaving only the
    // picture.
    m_addButton->setStyleSheet(QStringLiteral(
        "QPushButton{ background-image:url(:/toolWidget/add);background-position:center;"
        "background-repeat:no-repeat;border:none; }"
        "QPushButton::menu-indicator{ image:none; }"));
    m_addButton->hide();

    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_tabRow->setSpacing(0);
    m_tabRow->setContentsMargins(20, 10, 0, 0);
    m_tabRow->addWidget(m_logo);
    m_tabRow->addSpacing(10);
    m_systemRow->setSpacing(0);
    m_systemRow->setContentsMargins(0, 2, 0, 0);
    m_systemRow->addStretch();
    for (PushButton *button : qAsConst(m_systemButtons))
        m_systemRow->addWidget(button);
    m_rightLayout->setSpacing(0);
    m_rightLayout->setContentsMargins(0, 0, 0, 0);
    m_rightLayout->addLayout(m_systemRow);
    m_rightLayout->addStretch(1);
    m_mainLayout->addLayout(m_tabRow);
    m_mainLayout->addStretch();
    m_mainLayout->addLayout(m_rightLayout);

    m_skinChooser->resize(650, 500);
    m_skinChooser->hide();

    // Called directly for the first pictures, since the connection to Theme below reports only
    // later changes. The logo and the system buttons must exist by now.
    onSlotChangedSkin(Theme::instance()->isDefaultSkin());

    // The window is held as a plain QWidget, so the signal is named by string and checked only at
    // run time. The queued connection runs translateLanguage later, from the event loop. Without a
    // main window this connection is left out.
    if (QWidget *window = mainWindow())
        connect(window, SIGNAL(signalTranslateLanguage()), this, SLOT(translateLanguage()),
                Qt::QueuedConnection);
    connect(m_tabs[TabHome], &ToolButton::clicked, this, &TitleWidget::homeButtonClicked);
    connect(m_tabs[TabEmap], &ToolButton::clicked, this, &TitleWidget::emapButtonClicked);
    connect(m_tabs[TabReal1], &ToolButton::clicked, this, &TitleWidget::realButton1Clicked);
    connect(m_tabs[TabReal1], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeReal1_clicked);
    connect(m_tabs[TabReal1], &ToolButton::dragOut, this, &TitleWidget::real1Dragout_clicked);
    connect(m_tabs[TabReal2], &ToolButton::clicked, this, &TitleWidget::realButton2Clicked);
    connect(m_tabs[TabReal2], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeReal2_clicked);
    connect(m_tabs[TabReal2], &ToolButton::dragOut, this, &TitleWidget::real2Dragout_clicked);
    connect(m_tabs[TabReal3], &ToolButton::clicked, this, &TitleWidget::realButton3Clicked);
    connect(m_tabs[TabReal3], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeReal3_clicked);
    connect(m_tabs[TabReal3], &ToolButton::dragOut, this, &TitleWidget::real3Dragout_clicked);
    connect(m_tabs[TabReal4], &ToolButton::clicked, this, &TitleWidget::realButton4Clicked);
    connect(m_tabs[TabReal4], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeReal4_clicked);
    connect(m_tabs[TabReal4], &ToolButton::dragOut, this, &TitleWidget::real4Dragout_clicked);
    connect(m_tabs[TabEventCenter], &ToolButton::clicked, this, &TitleWidget::eventCenterClicked);
    connect(m_tabs[TabEventCenter], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeEventCenter_clicked);
    connect(m_tabs[TabEventCenter], &ToolButton::dragOut, this,
            &TitleWidget::eventCenterDragout_clicked);
    connect(m_tabs[TabPlayBack], &ToolButton::clicked, this, &TitleWidget::playBackClicked);
    connect(m_tabs[TabPlayBack], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closePlayBack_clicked);
    connect(m_tabs[TabPlayBack], &ToolButton::dragOut, this, &TitleWidget::playBackDragout_clicked);
    connect(m_tabs[TabEventPro], &ToolButton::clicked, this, &TitleWidget::eventProClicked);
    connect(m_tabs[TabEventPro], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeEventPro_clicked);
    connect(m_tabs[TabEventPro], &ToolButton::dragOut, this, &TitleWidget::eventProDragout_clicked);
    connect(m_tabs[TabConfigSet], &ToolButton::clicked, this, &TitleWidget::configSetClicked);
    connect(m_tabs[TabConfigSet], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeConfigSet_clicked);
    connect(m_tabs[TabConfigSet], &ToolButton::dragOut, this,
            &TitleWidget::configSetDragout_clicked);
    connect(m_tabs[TabResManage], &ToolButton::clicked, this, &TitleWidget::resManageClicked);
    connect(m_tabs[TabResManage], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeResManage_clicked);
    connect(m_tabs[TabResManage], &ToolButton::dragOut, this,
            &TitleWidget::resManageDragout_clicked);
    connect(m_tabs[TabVistorSys], &ToolButton::clicked, this, &TitleWidget::vistorSysClicked);
    connect(m_tabs[TabVistorSys], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeVistorSys_clicled);
    connect(m_tabs[TabVistorSys], &ToolButton::dragOut, this, &TitleWidget::visitorDragout_clicked);
    connect(m_tabs[TabProfile], &ToolButton::clicked, this, &TitleWidget::proFileClicked);
    connect(m_tabs[TabProfile], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeProfile_clicked);
    connect(m_tabs[TabProfile], &ToolButton::dragOut, this, &TitleWidget::profileDragout_clicked);
    connect(m_tabs[TabVerifyRealtime], &ToolButton::clicked, this,
            &TitleWidget::verifyRealtimeClicked);
    connect(m_tabs[TabVerifyRealtime], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeVerifyRealtime_clicled);
    connect(m_tabs[TabVerifyRealtime], &ToolButton::dragOut, this,
            &TitleWidget::verifyRealtimeDragout_clicked);
    connect(m_tabs[TabVerifySystem], &ToolButton::clicked, this, &TitleWidget::verifySystemClicked);
    connect(m_tabs[TabVerifySystem], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeVerifySystem_clicled);
    connect(m_tabs[TabVerifySystem], &ToolButton::dragOut, this,
            &TitleWidget::verifySystemDragout_clicked);
    // The last four tabs share three slots, which find the tab through sender(); the tabs before
    // them have slots of their own.
    connect(m_tabs[TabUserManage], &ToolButton::clicked, this, &TitleWidget::toolkitManageClicked);
    connect(m_tabs[TabUserManage], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeToolkitManage_clicked);
    connect(m_tabs[TabUserManage], &ToolButton::dragOut, this,
            &TitleWidget::toolkitManageDragout_clicked);
    connect(m_tabs[TabBasicManage], &ToolButton::clicked, this, &TitleWidget::toolkitManageClicked);
    connect(m_tabs[TabBasicManage], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeToolkitManage_clicked);
    connect(m_tabs[TabBasicManage], &ToolButton::dragOut, this,
            &TitleWidget::toolkitManageDragout_clicked);
    connect(m_tabs[TabSlaveManage], &ToolButton::clicked, this, &TitleWidget::toolkitManageClicked);
    connect(m_tabs[TabSlaveManage], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeToolkitManage_clicked);
    connect(m_tabs[TabSlaveManage], &ToolButton::dragOut, this,
            &TitleWidget::toolkitManageDragout_clicked);
    connect(m_tabs[TabVersionManage], &ToolButton::clicked, this,
            &TitleWidget::toolkitManageClicked);
    connect(m_tabs[TabVersionManage], &ToolButton::closeButtonClicked, this,
            &TitleWidget::closeToolkitManage_clicked);
    connect(m_tabs[TabVersionManage], &ToolButton::dragOut, this,
            &TitleWidget::toolkitManageDragout_clicked);
    connect(m_systemButtons.at(0), &QPushButton::clicked, this,
            &TitleWidget::onSlotClickedChangeSkins);
    connect(m_systemButtons.at(1), &QPushButton::clicked, this, &TitleWidget::logout);
    connect(m_systemButtons.at(2), &QPushButton::clicked, this, &TitleWidget::lockScreen);
    connect(m_systemButtons.at(3), &QPushButton::clicked, this, &TitleWidget::help);
    connect(m_systemButtons.at(4), &QPushButton::clicked, this, &TitleWidget::showMinWindow);
    connect(m_systemButtons.at(kMaximiseButton), &QPushButton::clicked, this,
            &TitleWidget::fullScreen);
    connect(m_systemButtons.at(kCloseButton), &QPushButton::clicked, this,
            &TitleWidget::closeWidget);
    connect(m_addButton, &QPushButton::clicked, this, &TitleWidget::addClicked);
    // Both buttons go through eventFilter, which keeps Enter and Return from pressing them.
    m_systemButtons.at(1)->installEventFilter(this);
    m_systemButtons.at(2)->installEventFilter(this);

    // Either cancel runs the close handling of both tool tabs, in its own order.
    CCommon *common = CCommon::instance();
    // These connect signal to signal: each tab emits its own closeButtonClicked, so sender() in
    // closeToolkitManage_clicked is the tab and not CCommon. Qt calls connections in the order
    // they were made, so signal_basicdeviceCancel closes Basic Config and then Sub-station, and
    // signal_fileconfigCancle does the reverse. The closed signal goes out even for a tab that is
    // not open.
    connect(common, &CCommon::signal_basicdeviceCancel, m_tabs[TabBasicManage],
            &ToolButton::closeButtonClicked);
    connect(common, &CCommon::signal_basicdeviceCancel, m_tabs[TabSlaveManage],
            &ToolButton::closeButtonClicked);
    connect(common, &CCommon::signal_fileconfigCancle, m_tabs[TabSlaveManage],
            &ToolButton::closeButtonClicked);
    connect(common, &CCommon::signal_fileconfigCancle, m_tabs[TabBasicManage],
            &ToolButton::closeButtonClicked);
    connect(Theme::instance(), &Theme::changedToDefaultSkin, this,
            &TitleWidget::onSlotChangedSkin);

    // Gives the tabs and system buttons their first captions and tooltips, so it has to follow
    // their creation.
    translateLanguage();
}

// Opens the tab, or moves it to the front of the closable tabs when it is already open, and marks
// it as current. turnReal1 is not emitted, so this does not ask for the page. The other show
// methods do the same for their tabs.
void TitleWidget::showTabReal1()
{
    showTab(TabReal1);
}

// Takes the tab out of the row or the menu without emitting closeReal1. For a tab that is not open
// the list stays as it is and the row is merely laid out again.
void TitleWidget::hideTabReal1()
{
    hideTab(TabReal1);
}

void TitleWidget::showTabReal2()
{
    showTab(TabReal2);
}

void TitleWidget::hideTabReal2()
{
    hideTab(TabReal2);
}

void TitleWidget::showTabReal3()
{
    showTab(TabReal3);
}

void TitleWidget::hideTabReal3()
{
    hideTab(TabReal3);
}

void TitleWidget::showTabReal4()
{
    showTab(TabReal4);
}

void TitleWidget::hideTabReal4()
{
    hideTab(TabReal4);
}

void TitleWidget::showTabEventCenter()
{
    showTab(TabEventCenter);
}

void TitleWidget::hideTabEventCenter()
{
    hideTab(TabEventCenter);
}

void TitleWidget::showTabPlayBack()
{
    showTab(TabPlayBack);
}

void TitleWidget::hideTabPlayBack()
{
    hideTab(TabPlayBack);
}

void TitleWidget::showTabEventPro()
{
    showTab(TabEventPro);
}

void TitleWidget::hideTabEventPro()
{
    hideTab(TabEventPro);
}

void TitleWidget::showTabConfigSet()
{
    showTab(TabConfigSet);
}

void TitleWidget::hideTabConfigSet()
{
    hideTab(TabConfigSet);
}

void TitleWidget::showTabResManage()
{
    showTab(TabResManage);
}

void TitleWidget::hideTabResManage()
{
    hideTab(TabResManage);
}

void TitleWidget::showTabVistorSys()
{
    showTab(TabVistorSys);
}

void TitleWidget::hideTabVistorSys()
{
    hideTab(TabVistorSys);
}

void TitleWidget::showTabProfile()
{
    showTab(TabProfile);
}

void TitleWidget::hideTabProfile()
{
    hideTab(TabProfile);
}

void TitleWidget::showTabVerifyRealtime()
{
    showTab(TabVerifyRealtime);
}

void TitleWidget::hideTabVerifyRealtime()
{
    hideTab(TabVerifyRealtime);
}

void TitleWidget::showTabVerifySystem()
{
    showTab(TabVerifySystem);
}

void TitleWidget::hideTabVerifySystem()
{
    hideTab(TabVerifySystem);
}

// The four tool tabs open and close like the tabs before them; only their click, close and drag
// slots are shared.
void TitleWidget::showTabUserManage()
{
    showTab(TabUserManage);
}

void TitleWidget::hideTabUserManage()
{
    hideTab(TabUserManage);
}

void TitleWidget::showTabBasicManage()
{
    showTab(TabBasicManage);
}

void TitleWidget::hideTabBasicManage()
{
    hideTab(TabBasicManage);
}

void TitleWidget::showTabSlaveManage()
{
    showTab(TabSlaveManage);
}

void TitleWidget::hideTabSlaveManage()
{
    hideTab(TabSlaveManage);
}

void TitleWidget::showTabVersionManage()
{
    showTab(TabVersionManage);
}

void TitleWidget::hideTabVersionManage()
{
    hideTab(TabVersionManage);
}

// turnHome goes out on each click, even when Home is already the marked tab.
void TitleWidget::homeButtonClicked()
{
    selectTab(TabHome);
}

void TitleWidget::emapButtonClicked()
{
    selectTab(TabEmap);
}

void TitleWidget::realButton1Clicked()
{
    selectTab(TabReal1);
}

// Hides the tab and then emits closeReal1, whereas hideTabReal1 stays silent.
void TitleWidget::closeReal1_clicked()
{
    closeTab(TabReal1);
}

// Only passes the drag on. The tab keeps its place until hideTabReal1 or a close removes it.
void TitleWidget::real1Dragout_clicked()
{
    emit real1Dragout();
}

// Reached from the overflow menu, where layoutTabs connects the entry to the menuSlot of this
// tab's row in kTabs.
void TitleWidget::action_real1()
{
    pickFromMenu(TabReal1);
}

void TitleWidget::realButton2Clicked()
{
    selectTab(TabReal2);
}

void TitleWidget::closeReal2_clicked()
{
    closeTab(TabReal2);
}

void TitleWidget::real2Dragout_clicked()
{
    emit real2Dragout();
}

void TitleWidget::action_real2()
{
    pickFromMenu(TabReal2);
}

void TitleWidget::realButton3Clicked()
{
    selectTab(TabReal3);
}

void TitleWidget::closeReal3_clicked()
{
    closeTab(TabReal3);
}

void TitleWidget::real3Dragout_clicked()
{
    emit real3Dragout();
}

void TitleWidget::action_real3()
{
    pickFromMenu(TabReal3);
}

void TitleWidget::realButton4Clicked()
{
    selectTab(TabReal4);
}

void TitleWidget::closeReal4_clicked()
{
    closeTab(TabReal4);
}

void TitleWidget::real4Dragout_clicked()
{
    emit real4Dragout();
}

void TitleWidget::action_real4()
{
    pickFromMenu(TabReal4);
}

void TitleWidget::eventCenterClicked()
{
    selectTab(TabEventCenter);
}

void TitleWidget::closeEventCenter_clicked()
{
    closeTab(TabEventCenter);
}

void TitleWidget::eventCenterDragout_clicked()
{
    emit eventCenterDragout();
}

void TitleWidget::action_eventcenter()
{
    pickFromMenu(TabEventCenter);
}

void TitleWidget::playBackClicked()
{
    selectTab(TabPlayBack);
}

void TitleWidget::closePlayBack_clicked()
{
    closeTab(TabPlayBack);
}

void TitleWidget::playBackDragout_clicked()
{
    emit playBackDragout();
}

void TitleWidget::action_playback()
{
    pickFromMenu(TabPlayBack);
}

void TitleWidget::eventProClicked()
{
    selectTab(TabEventPro);
}

void TitleWidget::closeEventPro_clicked()
{
    closeTab(TabEventPro);
}

void TitleWidget::eventProDragout_clicked()
{
    emit eventProDragout();
}

void TitleWidget::action_eventpro()
{
    pickFromMenu(TabEventPro);
}

void TitleWidget::configSetClicked()
{
    selectTab(TabConfigSet);
}

void TitleWidget::closeConfigSet_clicked()
{
    closeTab(TabConfigSet);
}

void TitleWidget::configSetDragout_clicked()
{
    emit configSetDragout();
}

void TitleWidget::action_configset()
{
    pickFromMenu(TabConfigSet);
}

void TitleWidget::resManageClicked()
{
    selectTab(TabResManage);
}

void TitleWidget::closeResManage_clicked()
{
    closeTab(TabResManage);
}

void TitleWidget::resManageDragout_clicked()
{
    emit resManageDragout();
}

void TitleWidget::action_resource()
{
    pickFromMenu(TabResManage);
}

void TitleWidget::vistorSysClicked()
{
    selectTab(TabVistorSys);
}

void TitleWidget::closeVistorSys_clicled()
{
    closeTab(TabVistorSys);
}

// The slot's name differs from its signal: it emits visitorSysDragout, which is also the drag
// signal in this tab's kTabs row.
void TitleWidget::visitorDragout_clicked()
{
    emit visitorSysDragout();
}

void TitleWidget::action_vistorSys()
{
    pickFromMenu(TabVistorSys);
}

void TitleWidget::proFileClicked()
{
    selectTab(TabProfile);
}

void TitleWidget::closeProfile_clicked()
{
    closeTab(TabProfile);
}

void TitleWidget::profileDragout_clicked()
{
    emit profileDragout();
}

void TitleWidget::action_proFile()
{
    pickFromMenu(TabProfile);
}

void TitleWidget::verifyRealtimeClicked()
{
    selectTab(TabVerifyRealtime);
}

void TitleWidget::closeVerifyRealtime_clicled()
{
    closeTab(TabVerifyRealtime);
}

void TitleWidget::verifyRealtimeDragout_clicked()
{
    emit verifyRealtimeDragout();
}

void TitleWidget::action_verifyRealtime()
{
    pickFromMenu(TabVerifyRealtime);
}

void TitleWidget::verifySystemClicked()
{
    selectTab(TabVerifySystem);
}

void TitleWidget::closeVerifySystem_clicled()
{
    closeTab(TabVerifySystem);
}

void TitleWidget::verifySystemDragout_clicked()
{
    emit verifySystemDragout();
}

void TitleWidget::action_verifySystem()
{
    pickFromMenu(TabVerifySystem);
}

// The tool tabs need a menu slot each, unlike their clicks: for a menu entry sender() would be the
// QAction, which tabOf cannot match to a tab.
void TitleWidget::action_usermng()
{
    pickFromMenu(TabUserManage);
}

void TitleWidget::action_basicmng()
{
    pickFromMenu(TabBasicManage);
}

// Belongs to the Sub-station tab whatever its name suggests; the TabSlaveManage row of kTabs
// refers to it.
void TitleWidget::action_filemng()
{
    pickFromMenu(TabSlaveManage);
}

void TitleWidget::action_versionmng()
{
    pickFromMenu(TabVersionManage);
}

// Works only when reached by a signal from one of the tabs. A direct call has no sender, so tabOf
// returns TabCount and nothing happens. That value must not be used as an index, because kTabs
// ends one before it.
void TitleWidget::toolkitManageClicked()
{
    const Tab which = tabOf(sender());
    if (which != TabCount)
        selectTab(which);
}

// A single cancel from CCommon runs this twice, once for each of the two tabs connected to it.
void TitleWidget::closeToolkitManage_clicked()
{
    const Tab which = tabOf(sender());
    if (which != TabCount)
        closeTab(which);
}

void TitleWidget::toolkitManageDragout_clicked()
{
    const Tab which = tabOf(sender());
    // The second test covers rows without a drag signal, as Home and Emap have; a call through a
    // null member pointer is undefined.
    if (which != TabCount && kTabs[which].dragged)
        emit(this->*kTabs[which].dragged)();
}

// The body runs before QWidget deletes the child layouts, so m_tabRow can still be asked. A spacer
// that is in the row is deleted along with the layout, and deleting it here too would free it
// twice.
TitleWidget::~TitleWidget()
{
    // The spacer belongs to the row only while the row overflows.
    if (m_tabRow->indexOf(m_spacer) < 0)
        delete m_spacer;
}

// Nothing is needed on a click, because the menu that layoutTabs sets on the button opens by
// itself on the press.
void TitleWidget::addClicked()
{
}

// Compares addresses one by one. TabCount is the answer for anything that is not a tab, a null
// pointer included.
TitleWidget::Tab TitleWidget::tabOf(QObject *button) const
{
    for (int i = 0; i < TabCount; ++i) {
        if (m_tabs[i] == button)
            return Tab(i);
    }
    return TabCount;
}

// Every button is set in the same pass, so at most one stays pressed. A pointer that is not one of
// the tabs leaves none pressed.
void TitleWidget::setCurrentTab(ToolButton *current)
{
    for (ToolButton *button : m_tabs)
        button->setPressed(button == current);
}

// Moves the mark only; turnHome is not emitted, unlike on a click.
void TitleWidget::selectHomeTab()
{
    setCurrentTab(m_tabs[TabHome]);
}

// The mark is set before the signal goes out, so a directly connected receiver that calls showTab
// or selectHomeTab has the last word on which tab is marked.
void TitleWidget::selectTab(Tab which)
{
    setCurrentTab(m_tabs[which]);
    emit(this->*kTabs[which].turn)();
}

// Removing the tab first keeps it from being listed twice. Position 2 is the first place after
// Home and Emap: with Home, Emap, A, B open, showing B gives Home, Emap, B, A. The newest tab
// therefore overflows last.
void TitleWidget::showTab(Tab which)
{
    m_openTabs.removeAll(m_tabs[which]);
    m_openTabs.insert(2, m_tabs[which]);
    setCurrentTab(m_tabs[which]);
    layoutTabs();
}

// Dropping the tab from the list is enough, since layoutTabs hides each closable tab and then
// shows only listed ones. No other tab is marked in its place.
void TitleWidget::hideTab(Tab which)
{
    m_openTabs.removeAll(m_tabs[which]);
    layoutTabs();
}

// The row is laid out before the closed signal goes out, so receivers find the bar without the
// tab. The pointer is not tested and is null for Home and Emap, so this may be called only for the
// tabs after them.
void TitleWidget::closeTab(Tab which)
{
    hideTab(which);
    emit(this->*kTabs[which].closed)();
}

// bringTabIntoRow changes only the order of the list; the row and the menu follow with layoutTabs
// at the end. For a tab that is not open indexOf gives -1, and then nothing is moved.
void TitleWidget::pickFromMenu(Tab which)
{
    bringTabIntoRow(m_openTabs.indexOf(m_tabs[which]));
    selectTab(which);
    layoutTabs();
}

// Moves the tab at index to place 3 by repeated swaps, which push the tabs between one place to
// the right. With index 6 and a limit of at least 6, places 3 to 6 holding A, B, C, X become X, B,
// C, A, then X, A, C, B, then X, A, B, C. With a limit of 5 the last swap is left out and B ends
// at place 6. Places 0 to 2 are not touched.
void TitleWidget::bringTabIntoRow(int index)
{
    // Counts whole tab widths from the Home tab to the user button, less 30 pixels. If a tab were
    // 100 wide, Home at 200 and the button at 1030 would give 800 / 100 = 8.
    const int limit = (changeUserButton()->x() - m_tabs[TabHome]->x() - 30) / kTabWidth;
    for (int i = 3; i < m_openTabs.size() && i < limit; ++i) {
        if (i < index && index < m_openTabs.size())
            m_openTabs.swapItemsAt(i, index);
    }
}

// The width left for tabs between the logo and the user button, with 50 pixels kept back. A button
// at 1000, a logo at 20 and a picture 200 wide leave 730. The picture asked for is the one for a
// skin other than the default, whichever skin is on, so a change of skin does not alter the room.
// The result can be negative on a narrow bar.
int TitleWidget::freeWidth() const
{
    return changeUserButton()->x() - m_logo->x() - Theme::instance()->logoPixmap(false).width()
           - 50;
}

// The reverse of the fit test in layoutTabs, for a number of tabs the caller gives. An exact fit
// is no overflow: were a tab 100 wide, 600 pixels would hold 6 tabs but not 7.
bool TitleWidget::tabsOverflow(int openTabs) const
{
    return freeWidth() < kTabWidth * openTabs;
}

// Rebuilds the row and the overflow menu from m_openTabs. It first empties both, then either puts
// all open tabs back or, when they do not fit, fills the row up to a capacity and turns the rest
// into menu entries. Anything that changes the list or the bar's width has to end here.
void TitleWidget::layoutTabs()
{
    // The system buttons' places count, also before the bar was first shown.
    m_mainLayout->activate();
    const int free = freeWidth();
    m_addButton->hide();
    m_tabRow->removeWidget(m_addButton);
    // addWidget appends, so all tabs leave the row and come back in the order of m_openTabs. Home
    // and Emap are not hidden, because both ways below put them back.
    for (ToolButton *button : m_tabs) {
        if (button != m_tabs[TabHome] && button != m_tabs[TabEmap])
            button->hide();
        m_tabRow->removeWidget(button);
    }
    // removeItem hands the spacer back without deleting it, so the same one serves each layout. It
    // does nothing when the row does not hold the spacer.
    m_tabRow->removeItem(m_spacer);

    for (QAction *action : qAsConst(m_overflowActions)) {
        m_menu->removeAction(action);
        delete action;
    }
    m_overflowActions.clear();
    m_menu->clear();

    for (ToolButton *button : qAsConst(m_openTabs))
        button->setFixedSize(kTabWidth, kTabHeight);

    m_tabFont.setPixelSize(14);
    m_tabFont.setWeight(75);
    // An exact fit counts as fitting. The add button, hidden above, stays hidden, since there is
    // nothing for the menu.
    if (free >= kTabWidth * m_openTabs.size()) {
        for (ToolButton *button : qAsConst(m_openTabs)) {
            button->setFont(m_tabFont);
            m_tabRow->addWidget(button);
            button->show();
        }
        return;
    }
    // Whole tabs only, and two fewer while maximised. If a tab were 100 wide, 450 free pixels and
    // six open tabs would give 4 places, or 2 when maximised, leaving 2 or 4 tabs for the menu.
    int capacity = free / kTabWidth - (m_maximised ? 2 : 0);
    // The lower bound holds even when the free width is negative; the upper one keeps at(i) inside
    // the list.
    capacity = qMin(qMax(capacity, kLeastCapacity), m_openTabs.size());
    for (int i = 0; i < capacity; ++i) {
        ToolButton *button = m_openTabs.at(i);
        button->setFont(m_tabFont);
        m_tabRow->addWidget(button);
        button->show();
    }
    // Sets the add button a little apart from the last tab in the row.
    m_tabRow->addItem(m_spacer);
    m_tabRow->addWidget(m_addButton);
    m_addButton->show();

    QFont menuFont = m_tabFont;
    menuFont.setPixelSize(12);
    menuFont.setWeight(50);
    // The tabs at the end of the list overflow, which are the ones opened or picked longest ago
    // unless bringTabIntoRow has reordered them.
    for (int i = capacity; i < m_openTabs.size(); ++i) {
        ToolButton *button = m_openTabs.at(i);
        button->hide();
        // Every button in m_openTabs comes from m_tabs, so tabOf finds it and the index stays
        // inside the table.
        const TabEntry &entry = kTabs[tabOf(button)];
        auto *action = new QAction(m_menu);
        m_menu->addAction(action);
        m_overflowActions.append(action);
        action->setFont(menuFont);
        action->setText(button->text());
        action->setIcon(lumora::pictureIcon(QLatin1String(entry.menuPicture)));
        // The test is for the null slots of Home and Emap. These two stay in the row, because the
        // capacity is at least 2.
        if (entry.menuSlot)
            connect(action, &QAction::triggered, this, entry.menuSlot);
    }
    // QPushButton does not take ownership of the menu; it stays a child of the bar and is reused
    // by later layouts.
    m_addButton->setMenu(m_menu);
}

// Switches between the two window states by signal alone and keeps the outcome in m_maximised,
// without asking the window. The picture and tooltip show what the next click will do, so
// "restore" appears while maximised.
void TitleWidget::fullScreen()
{
    const QString folder = Theme::instance()->isDefaultSkin() ? QStringLiteral(":/sysButton/")
                                                              : QStringLiteral(":/skin_sysButton/");
    PushButton *button = m_systemButtons.at(kMaximiseButton);
    if (!m_maximised) {
        emit showFullScreenWindow();
        button->setPicName(folder + QStringLiteral("restore"));
        button->setToolTip(tr("Restore"));
        m_maximised = true;
    } else {
        emit showNormalWindow();
        button->setPicName(folder + QStringLiteral("max"));
        button->setToolTip(tr("maximize"));
        m_maximised = false;
    }
    // Sent after the flag has changed, so receivers get the new state.
    emit winFullStatusNow(m_maximised);
}

// Consults m_maximised so that a change of skin while maximised keeps the restore picture. The
// close button takes its picture from the same folder under every skin.
void TitleWidget::setSystemPictures(bool isDefault)
{
    const QString folder = isDefault ? QStringLiteral(":/sysButton/")
                                     : QStringLiteral(":/skin_sysButton/");
    for (int i = 0; i < m_systemButtons.size(); ++i) {
        QString name = QLatin1String(kSystemButtons[i].picture);
        if (i == kMaximiseButton && m_maximised)
            name = QStringLiteral("restore");
        m_systemButtons.at(i)->setPicName(i == kCloseButton ? QStringLiteral(":/sysButton/close")
                                                            : folder + name);
    }
}

// Runs once from the constructor and then on each Theme change. update() is needed because
// paintEvent picks its fill by the skin.
void TitleWidget::onSlotChangedSkin(bool isDefault)
{
    m_logo->setPixmap(Theme::instance()->logoPixmap(isDefault));
    setSystemPictures(isDefault);
    update();
}

void TitleWidget::onSlotClickedChangeSkins()
{
    // Called before the chooser is shown, so that it does not appear with its earlier status.
    m_skinChooser->onSlotSelCurentSkinStatus();
    m_skinChooser->show();
}

// The order matters: the second loop gives the maximise button the tooltip from the table, and the
// last step puts "Restore" back while maximised.
void TitleWidget::translateLanguage()
{
    for (int i = 0; i < TabCount; ++i)
        m_tabs[i]->setText(translated(kTabs[i].caption));
    for (int i = 0; i < m_systemButtons.size(); ++i)
        m_systemButtons.at(i)->setToolTip(translated(kSystemButtons[i].toolTip));
    if (m_maximised)
        m_systemButtons.at(kMaximiseButton)->setToolTip(tr("Restore"));
}

// Returning true ends the key press before the watched button gets it. Other keys, Space among
// them, still reach the button.
bool TitleWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Enter || key == Qt::Key_Return)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Left empty so that a key press stops at the bar. QWidget's own version would ignore the event,
// and it would go on to the parent.
void TitleWidget::keyPressEvent(QKeyEvent *)
{
}

// Child widgets paint after their parent, so this fill lies beneath the logo, the tabs and the
// buttons.
void TitleWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    // Over a skin the captions read on a veil of the picture, as the home page's groups do.
    painter.fillRect(rect(), Theme::instance()->isDefaultSkin() ? Theme::instance()->color()
                                                                 : Theme::skinVeil());
}

// A new width changes how many tabs fit, so the row is worked out again on each resize.
void TitleWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
}

// Takes any drag without looking at its data. accept() keeps the move action set before it,
// whereas acceptProposedAction() would put the proposed one back.
void TitleWidget::dragEnterEvent(QDragEnterEvent *event)
{
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
