#pragma once

#include <QList>
#include <QTreeWidget>

class QCheckBox;
class QLabel;
class QMimeData;
struct NvdInfoEntry;

// The decoders of the registry with their video outputs, for the wall wizard's binding step.
// An output is dragged onto a cell of the screen editor as a "Decode-text" key; "node
// position" asks every scene decoder to show its outputs' names on their monitors.
class DecodingTree : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int kKeyRole = Qt::UserRole;

    explicit DecodingTree(QWidget *parent = nullptr);
    ~DecodingTree() override;

    QCheckBox *positionBox() const { return m_positionBox; }
    QTreeWidgetItem *pressedItem() const { return m_pressedItem; }
    // The drag data of an item: its text as plain text and its key as "Decode-text".
    static QMimeData *dragData(const QTreeWidgetItem *item);

signals:
    // Declared for the wizard's connection; the tree does not emit it.
    void signalSelectScreen(int deviceid, QString decodeid);

public slots:
    void refresh();
    void onSlotPositionNodeFunc(bool on);

private slots:
    void onSlotSelectedItem(const QModelIndex &index);
    void onSlotRebuildNvdTreeFunc();
    void onSlotReceiveNoticeFunc(void *notice);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Runs the drag; tests take the data here instead of a drag loop.
    virtual void runDrag(QMimeData *data);

private:
    QTreeWidgetItem *newItem(const QString &text, const QString &key, const QString &icon);
    void freeOutputConfigs();

    QCheckBox *m_positionBox = nullptr;
    QLabel *m_separator = nullptr;
    QTreeWidgetItem *m_pressedItem = nullptr;
    QList<NvdInfoEntry *> m_outputConfigs;
};
