#pragma once

#include <QList>
#include <QWidget>

class CSearchTree;
class QPushButton;
class SlaveSetChannelTable;

// The wizard's second step: the channel tree with check boxes, ">" and "<", and the list of
// channels handed to the sub-station.
class SlaveChannel : public QWidget
{
    Q_OBJECT

public:
    explicit SlaveChannel(QWidget *parent = nullptr);

    CSearchTree *tree() const { return m_tree; }
    SlaveSetChannelTable *channelTable() const { return m_channels; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *removeButton() const { return m_remove; }

public slots:
    void addCheckedChannels();
    void uncheckChannels(QList<int> &keys);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CSearchTree *m_tree;
    QPushButton *m_add;
    QPushButton *m_remove;
    SlaveSetChannelTable *m_channels;
};
