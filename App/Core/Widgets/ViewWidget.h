#pragma once

#include <QMutex>
#include <QTreeWidget>

class QMimeData;
class TickTimer;

// The list of saved plan views beside a video grid: mirrors the facade's plan-view cache,
// hides the plan views switched off, filters by name, reports the selection, asks for a plan
// view to be played on double click and is the drag source of "PlanView-text". GUI thread.
class ViewWidget : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int kItemType = 3;
    static const char *const kPlanViewFormat;
    // Items are told apart by six decimal characters of the id.
    static constexpr int kMaxPlanViewId = 999999;
    // Ticks of 100 ms after an accepted double click during which the next one is refused.
    static constexpr int kGuardTicks = 20;

    explicit ViewWidget(QWidget *parent = nullptr);

    // "%06d%01d" of the id and the node kind 3 of a plan view.
    static QString planViewCode(int planviewId);
    // The drag contents of an item: "PlanView-text" and "planview-<id>"; null for no item.
    QMimeData *createMimeData(const QTreeWidgetItem *item) const;
    QPixmap dragPixmap(const QTreeWidgetItem *item) const;

    void setFilter(bool enabled, const QString &text);
    void applyFilter(bool enabled, const QString &text);
    void resetSelection();
    void currentPlanViewCode(QString *out) const;

    QTreeWidgetItem *itemOf(int planviewId) const;
    TickTimer *doubleClickTimer() const { return m_doubleClickTimer; }
    int tickCount() const { return m_tickCount; }

public slots:
    void initViewTree();
    void addNewPlanViewSuccessSlot(int planviewId);
    void delPlanViewSlot(int planviewId);
    void modifyPlanviewSlot(int planviewId);
    void planviewCheckStateSlot(int planviewId, int checked);
    void itemPressedSlot(QTreeWidgetItem *item, int column);
    void itemDoubleClickedSlot(QTreeWidgetItem *item, int column);
    void timeoutSlot();

signals:
    void currentSelectPlanviewId(int planviewId);
    void planviewDoubleClicked(QString code);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QTreeWidgetItem *makeItem(const QString &name, int planviewId, bool hidden);
    void applyStoredFilter() { applyFilter(m_filterEnabled, m_filterText); }
    static int idOf(const QTreeWidgetItem *item);

    TickTimer *m_doubleClickTimer;
    int m_tickCount = 0;
    QMutex m_treeMutex;
    QTreeWidgetItem *m_pressedItem = nullptr;
    bool m_filterEnabled = false;
    QString m_filterText;
};
