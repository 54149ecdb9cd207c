#pragma once

#include "Widgets/ShadowPop.h"

class CSearchTree;
class ChannelTableManageWidget;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Group Set" dialog: names a group and collects its channel entries dragged from the
// device tree; one dialog reused for every add and change.
class GroupSetWidget : public ShadowPop
{
    Q_OBJECT

public:
    enum Mode { AddMode = 1, EditMode = 2 };

    explicit GroupSetWidget(QWidget *parent = nullptr);

    void open(int mode, int groupId);

    int mode() const { return m_mode; }
    int groupId() const { return m_groupId; }
    QLineEdit *nameEdit() const { return m_nameEdit; }
    CSearchTree *tree() const { return m_tree; }
    ChannelTableManageWidget *channelTable() const { return m_table; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void okSlot();
    void cancelSlot();

private:
    void reset();

    int m_mode = AddMode;
    int m_groupId = 0;
    QLabel *m_nameLabel;
    QLineEdit *m_nameEdit;
    CSearchTree *m_tree;
    ChannelTableManageWidget *m_table;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
