#pragma once

#include "Managers/CDevManager.h"
#include "Records/PLAYDATA.h"
#include "Records/TreeNodeData.h"

#include <QMap>
#include <QWidget>

#include <functional>

class CSearchTree;
class QAction;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QRadioButton;
class QVBoxLayout;
class SearchButton;
class ViewWidget;

// The "Video" tab of a monitor page: the device tree to play channels from or, switched over,
// the plan-view list with a name search; and the channel menu that switches a window's stream
// or opens the device's remote configuration. GUI thread.
class RealVideoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit RealVideoWidget(QWidget *parent = nullptr);

    void initTree();

    int panelMode() const { return m_panelMode; }
    CSearchTree *deviceTree() const { return m_deviceTree; }
    ViewWidget *planViewList() const { return m_planViewList; }
    QLineEdit *searchEdit() const { return m_searchEdit; }
    SearchButton *searchButton() const { return m_searchButton; }
    QRadioButton *viewRadio() const { return m_viewRadio; }
    QRadioButton *pointRadio() const { return m_pointRadio; }
    QMenu *menu() const { return m_menu; }
    QAction *streamAction() const { return m_streamAction; }
    QAction *remoteConfigAction() const { return m_remoteConfigAction; }

    // How the channel menu is run: at the cursor in the program; tests look at the actions
    // and choose one (or none).
    using MenuRunner = std::function<QAction *(QMenu *menu)>;
    static void setMenuRunner(MenuRunner runner);

signals:
    void play(PLAYDATA play);
    void planviewDoubleClicked(QString code);
    void currentSelectPlanviewId(int planviewId);
    void selectChannel(int group, int device, int channel, int *stream);
    void rightKeyPlay(PLAYDATA play);
    void signalGetPlayState(int nDevId, int nWayNum, QMap<int, E_CHANNEL_STATE> &mapState);

public slots:
    void slotWasWndPlay(PLAYDATA data);

private slots:
    void showView();
    void showDeviceTree();
    void viewSearchSlot(bool on);
    void slotTreeItemSeleted(TreeNodeData stData);
    void slotTreeContextMenu(TreeNodeData stData);
    void slotTreeItemDBClicked(TreeNodeData stData);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static PLAYDATA channelPlay(const TreeNodeData &node, int stream);

    QVBoxLayout *m_layout;
    QHBoxLayout *m_radioRow;
    QRadioButton *m_viewRadio;
    QRadioButton *m_pointRadio;
    QLineEdit *m_searchEdit;
    SearchButton *m_searchButton;
    CSearchTree *m_deviceTree;
    ViewWidget *m_planViewList;
    int m_panelMode = 0;
    QMenu *m_menu;
    QAction *m_streamAction;
    QAction *m_remoteConfigAction;
};
