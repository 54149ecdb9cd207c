/*
 * Joins a search field and a device tree into one widget. The tree's signals are passed on as
 * signals of this widget, and most calls go straight through to the tree, so users need not reach
 * inside. The search button has two states: one filters the tree by the typed text, the other
 * clears the text and shows the full tree again.
 */
#include "CSearchTree.h"

#include "Widgets/NMessageBox.h"
#include "Widgets/SearchButton.h"

#include <QLineEdit>
#include <QVBoxLayout>

CSearchTree::CSearchTree(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_edit = new QLineEdit(this);
    m_edit->setFixedHeight(24);
    m_edit->setPlaceholderText(tr("Search"));
    m_button = new SearchButton(m_edit);
    m_tree = new DeviceTree;
    layout->addWidget(m_edit);
    layout->addWidget(m_tree);

    connect(m_button, &SearchButton::searchButtonClicked, this, &CSearchTree::searchSlot);
    connect(m_tree, &DeviceTree::signalItemSeleted, this, &CSearchTree::signalItemSeleted);
    connect(m_tree, &DeviceTree::signalItemChecked, this, &CSearchTree::signalItemChecked);
    connect(m_tree, &DeviceTree::signalContextMenuReq, this, &CSearchTree::signalContextMenuReq);
    connect(m_tree, &DeviceTree::signalLeftDoubleClick, this,
            &CSearchTree::signalLeftDoubleClick);
    // Its receivers fill the map before the emission returns.
    connect(m_tree, &DeviceTree::signalGetPlayState, this, &CSearchTree::signalGetPlayState,
            Qt::DirectConnection);
}

CSearchTree::~CSearchTree()
{
    // The layout has made the tree a child of this widget. Deleting it here takes it off the child
    // list, so it is not deleted twice, and it goes while this object's members still exist.
    delete m_tree;
}

void CSearchTree::setTreeMode(int mode)
{
    // Any running search is ended first, so the new mode starts with an empty field, the search
    // icon and no filter.
    m_edit->clear();
    m_button->showSearchIcon();
    m_tree->showAllItems();
    m_tree->setTreeMode(mode);
}

void CSearchTree::setCheckOptions(bool checkable, bool syncCheck)
{
    m_tree->setCheckOptions(checkable, syncCheck);
}

void CSearchTree::setDragEnabled(bool enabled)
{
    m_tree->setDragEnabled(enabled);
}

void CSearchTree::getCheckedChannels(QList<ChannelInfo> &out, bool unique)
{
    m_tree->getCheckedChannels(out, unique);
}

int CSearchTree::setChannelChecked(int deviceId, int wayNum, int kind, bool checked)
{
    return m_tree->setChannelChecked(deviceId, wayNum, kind, checked);
}

void CSearchTree::setCurrentChannel(int groupId, int deviceId, int wayNum, int kind)
{
    m_tree->setCurrentChannel(groupId, deviceId, wayNum, kind);
}

void CSearchTree::searchSlot(bool flag)
{
    if (flag) {
        if (m_edit->text().isEmpty()) {
            // An empty key starts no search, so the button is put back; otherwise its next click
            // would count as a return.
            m_button->setToggleState(false);
            NMessageBox::showMessage(tr("The key can't be NULL!"), NMessageBox::Ok);
            return;
        }
        m_button->showReturnIcon();
        m_tree->filterByText(m_edit->text());
        return;
    }
    m_edit->clear();
    m_button->showSearchIcon();
    m_tree->showAllItems();
}
