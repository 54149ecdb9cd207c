/*
 * Declares the interface of the tab strip. Values of the Tab enum index m_tabs, which has a button
 * for every tab, while m_openTabs lists the buttons that are open now. For each tab after Emap,
 * other code gets a show and hide pair to call and a turn, a close and a dragout signal to listen
 * to. The public slots take the clicks from buttons and menu entries, and the private helpers take
 * the tab or button as a parameter, so one body can serve many tabs.
 */
#pragma once

#include <QFont>
#include <QList>
#include <QWidget>

// Only pointers to these classes appear below, so declarations are enough; code that calls
// something on a returned ToolButton or PushButton must include its header.
class PushButton;
class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class SkinChooseWidget;
class ToolButton;

// The strip across the top of the main window: the logo, the row of open module tabs with a
// "+" menu of the tabs that do not fit, and the seven system buttons. It owns the open-tab list
// and the highlight and turns clicks into signals; the main window opens and closes the pages.
class TitleWidget : public QWidget
{
    Q_OBJECT

public:
    // The 19 tabs in their fixed order; Home and Emap are always open.
    enum Tab {
        TabHome,
        TabEmap,
        TabReal1,
        TabReal2,
        TabReal3,
        TabReal4,
        TabEventCenter,
        TabPlayBack,
        TabEventPro,
        TabConfigSet,
        TabResManage,
        TabVistorSys,
        TabProfile,
        TabVerifyRealtime,
        TabVerifySystem,
        TabUserManage,
        TabBasicManage,
        TabSlaveManage,
        TabVersionManage,
        // Not a tab but the size of m_tabs. Counting starts at 0, so TabReal1 is 2,
        // TabVersionManage is 18 and this is 19. A new tab belongs before it, and one put in the
        // middle shifts the value of those after it.
        TabCount
    };
    static constexpr int kTabWidth = 110;
    static constexpr int kTabHeight = 80;

    explicit TitleWidget(QWidget *parent = nullptr);
    ~TitleWidget() override;

    void selectHomeTab();

    // Home and Emap have no such pair, since they stay open. The 17 pairs match the enumerators
    // from TabReal1 to TabVersionManage.
    void showTabReal1();
    void hideTabReal1();
    void showTabReal2();
    void hideTabReal2();
    void showTabReal3();
    void hideTabReal3();
    void showTabReal4();
    void hideTabReal4();
    void showTabEventCenter();
    void hideTabEventCenter();
    void showTabPlayBack();
    void hideTabPlayBack();
    void showTabEventPro();
    void hideTabEventPro();
    void showTabConfigSet();
    void hideTabConfigSet();
    void showTabResManage();
    void hideTabResManage();
    void showTabVistorSys();
    void hideTabVistorSys();
    void showTabProfile();
    void hideTabProfile();
    void showTabVerifyRealtime();
    void hideTabVerifyRealtime();
    void showTabVerifySystem();
    void hideTabVerifySystem();
    void showTabUserManage();
    void hideTabUserManage();
    void showTabBasicManage();
    void hideTabBasicManage();
    void showTabSlaveManage();
    void hideTabSlaveManage();
    void showTabVersionManage();
    void hideTabVersionManage();

    // Moves a tab picked from the menu into the row (see the layout rule).
    void bringTabIntoRow(int index);
    // The count is an argument rather than read from m_openTabs, so a caller can also ask about a
    // number of tabs that is not open yet.
    bool tabsOverflow(int openTabs) const;
    int freeWidth() const;

    // The argument must be below TabCount: the array access has no bounds check, and index 19 lies
    // just past the last element.
    ToolButton *tab(Tab which) const { return m_tabs[which]; }
    // Returns a copy of the list, so adding or removing entries in it leaves the strip alone; its
    // pointers still lead to the live buttons.
    QList<ToolButton *> openTabs() const { return m_openTabs; }
    QList<QAction *> overflowActions() const { return m_overflowActions; }
    QPushButton *addButton() const { return m_addButton; }
    QMenu *overflowMenu() const { return m_menu; }
    QLabel *logo() const { return m_logo; }
    // In the order skin, user, lock, help, minimise, maximise, close.
    QList<PushButton *> systemButtons() const { return m_systemButtons; }
    // Relies on the order given above, where user is second and so at index 1. Reordering the list
    // would make this return a different button.
    PushButton *changeUserButton() const { return m_systemButtons.at(1); }
    SkinChooseWidget *skinChooser() const { return m_skinChooser; }
    bool isMaximised() const { return m_maximised; }

signals:
    void turnHome();
    void turnEmap();
    void turnReal1();
    void turnReal2();
    void turnReal3();
    void turnReal4();
    void turnEventCenter();
    void turnPlayBack();
    void turnEventPro();
    void turnConfigSet();
    void turnResManage();
    void turnVistorSys();
    void turnProfile();
    void turnVerifyRealtime();
    void turnVerifySystem();
    void turnUserManage();
    void turnBasicManage();
    void turnSlaveManage();
    void turnVersionManage();
    void closeReal1();
    void closeReal2();
    void closeReal3();
    void closeReal4();
    void closeEventCenter();
    void closePlayBack();
    void closeEventPro();
    void closeConfigSet();
    void closeResManage();
    void closeVistorSys();
    void closeProfile();
    void closeVerifyRealtime();
    void closeVerifySystem();
    void closeUserManage();
    void closeBasicManage();
    void closeSlaveManage();
    void closeVersionManage();
    void real1Dragout();
    void real2Dragout();
    void real3Dragout();
    void real4Dragout();
    void eventCenterDragout();
    void playBackDragout();
    void eventProDragout();
    void configSetDragout();
    void resManageDragout();
    void visitorSysDragout();
    void profileDragout();
    void verifyRealtimeDragout();
    void verifySystemDragout();
    void userManageDragout();
    void basicManageDragout();
    void slaveManageDragout();
    void versionManageDragout();
    void logout();
    void lockScreen();
    void help();
    void showMinWindow();
    void closeWidget();
    void showFullScreenWindow();
    void showNormalWindow();
    // The one signal here with an argument, so unlike the others it does not fit the Signal alias
    // below.
    void winFullStatusNow(bool maximised);

public slots:
    void fullScreen();
    void translateLanguage();
    void onSlotClickedChangeSkins();
    void onSlotChangedSkin(bool isDefault);
    void addClicked();
    void homeButtonClicked();
    void emapButtonClicked();
    void realButton1Clicked();
    void realButton2Clicked();
    void realButton3Clicked();
    void realButton4Clicked();
    void eventCenterClicked();
    void playBackClicked();
    void eventProClicked();
    void configSetClicked();
    void resManageClicked();
    void vistorSysClicked();
    void proFileClicked();
    void verifyRealtimeClicked();
    void verifySystemClicked();
    // The four tabs from TabUserManage to TabVersionManage have no click, close or dragout slots
    // of their own. Each of those groups ends in one toolkitManage slot instead, while their
    // signals and menu actions stay separate.
    void toolkitManageClicked();
    void closeReal1_clicked();
    void closeReal2_clicked();
    void closeReal3_clicked();
    void closeReal4_clicked();
    void closeEventCenter_clicked();
    void closePlayBack_clicked();
    void closeEventPro_clicked();
    void closeConfigSet_clicked();
    void closeResManage_clicked();
    void closeVistorSys_clicled();
    void closeProfile_clicked();
    void closeVerifyRealtime_clicled();
    void closeVerifySystem_clicled();
    void closeToolkitManage_clicked();
    void real1Dragout_clicked();
    void real2Dragout_clicked();
    void real3Dragout_clicked();
    void real4Dragout_clicked();
    void eventCenterDragout_clicked();
    void playBackDragout_clicked();
    void eventProDragout_clicked();
    void configSetDragout_clicked();
    void resManageDragout_clicked();
    void visitorDragout_clicked();
    void profileDragout_clicked();
    void verifyRealtimeDragout_clicked();
    void verifySystemDragout_clicked();
    void toolkitManageDragout_clicked();
    void action_real1();
    void action_real2();
    void action_real3();
    void action_real4();
    void action_eventcenter();
    void action_playback();
    void action_eventpro();
    void action_configset();
    void action_resource();
    void action_vistorSys();
    void action_proFile();
    void action_verifyRealtime();
    void action_verifySystem();
    void action_usermng();
    void action_basicmng();
    void action_filemng();
    void action_versionmng();

protected:
    // Qt calls this only for objects on which this widget is installed as a filter; returning true
    // keeps the event from the watched object.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;

private:
    using Signal = void (TitleWidget::*)();

    // Takes a QObject, the type of both sender() and the watched object in eventFilter, so either
    // can be passed without a cast.
    Tab tabOf(QObject *button) const;
    void setCurrentTab(ToolButton *current);
    void selectTab(Tab which);
    void showTab(Tab which);
    void hideTab(Tab which);
    void closeTab(Tab which);
    void pickFromMenu(Tab which);
    void layoutTabs();
    void setSystemPictures(bool isDefault);

    bool m_maximised = false;
    QList<PushButton *> m_systemButtons;
    QLabel *m_logo;
    // Indexed by Tab. Neither the array nor the raw pointers around it have a default value, so
    // the constructor has to set them before a getter is used.
    ToolButton *m_tabs[TabCount];
    QPushButton *m_addButton;
    QHBoxLayout *m_mainLayout;
    QHBoxLayout *m_tabRow;
    QVBoxLayout *m_rightLayout;
    QHBoxLayout *m_systemRow;
    QList<ToolButton *> m_openTabs;
    QMenu *m_menu;
    QList<QAction *> m_overflowActions;
    QFont m_tabFont;
    // A spacer is not a QObject and has no parent; the layout it is added to deletes it.
    QSpacerItem *m_spacer;
    SkinChooseWidget *m_skinChooser;
};
