#pragma once

#include <QTreeWidget>

struct SearchLogDBInfo;

// The remembered event searches, one item per stored row, named after the searched source.
class HistoryWidget : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int kItemType = 1001;

    explicit HistoryWidget(QWidget *parent = nullptr);
    ~HistoryWidget() override;

    // Copies the current item's stored search into `search`; false (after telling the user)
    // when no item is current or its row is gone.
    bool selectedSearch(SearchLogDBInfo &search);
    void reloadHistory();
    void deleteCurrentItem();
    void deleteAllItems();

signals:
    void currentSelectHistoryId(int id);

public slots:
    void itemPressedSlot(QTreeWidgetItem *item, int column);
    void onSlotDeleteDevice(int devId, int nState);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void loadHistory();
};
