#pragma once

#include <QList>
#include <QString>
#include <QTableView>

class HHeaderView;
class QPushButton;
class TvWallTaskTableModel;
class VHeaderView;

// The weekly task table of the chosen virtual screen: seven weekday rows of four tasks, a
// delete button on the selected row, and the page's requests carried to the model.
class TvWallTaskTable : public QTableView
{
    Q_OBJECT

public:
    explicit TvWallTaskTable(QWidget *parent = nullptr);

    TvWallTaskTableModel *taskModel() const { return m_model; }
    HHeaderView *taskHeader() const { return m_header; }
    QPushButton *deleteButton() const { return m_delete; }

public slots:
    void clearTableContent();
    void onSlotCopyPlanTask(int srcday, int srcplan, QList<int> dstdays, QList<int> dstplan);
    void onSlotUpdateTaskCountFunc();
    void onSlotReloadTaskListFunc();
    // Empties the table without touching the file.
    void emptyTable();
    void onSlotSaveTaskPlanToDatabase(int tvSN, QString screenID);
    int getPlanTaskListNum();

signals:
    void signalUpdateCount(int count);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private slots:
    void onSlotPopNoticeInvalidTimeFunc();
    void onSlotDeleteSelectRowFunc();

private:
    QPushButton *m_delete = nullptr;
    HHeaderView *m_header = nullptr;
    VHeaderView *m_days = nullptr;
    TvWallTaskTableModel *m_model = nullptr;
};
