#pragma once

#include "DecoderBlocks.h"
#include "Records/NvdNodeDBInfo.h"

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QPushButton;

// The button cell at the end of a node row; it also carries the row's node: the block as
// the search found it (or as built from the stored record), the node id the master gave it
// and, for a managed row, the stored record.
class NVDOperatorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NVDOperatorWidget(QWidget *parent = nullptr);

    void showButtons(bool modify, bool link, bool unlink);
    void setNodeId(const QString &id) { m_nodeId = id; }
    QString nodeId() const { return m_nodeId; }
    NvdNodeInfo &block() { return m_block; }
    NvdNodeDBInfo &record() { return m_record; }
    QPushButton *modifyButton() const { return m_modify; }
    QPushButton *linkButton() const { return m_link; }
    QPushButton *unlinkButton() const { return m_unlink; }

signals:
    void signalModify();
    void signalLink();
    void signalUnlink();

private:
    QHBoxLayout *m_layout;
    QPushButton *m_modify;
    QPushButton *m_link;
    QPushButton *m_unlink;
    NvdNodeInfo m_block{};
    QString m_nodeId;
    NvdNodeDBInfo m_record;
};
