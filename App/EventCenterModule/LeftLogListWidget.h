#pragma once

#include "Records/LogDBInfo.h"
#include "Records/SearchEventInfo.h"

#include <QList>
#include <QWidget>

#include <mutex>

class LayoutPushButton;
class LogItemLabel;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableWidget;

// The operation-log page of the "Event Processing" window: every row of the operation log
// that matches a search, loaded once, shown 50 rows a page; the shown page or every loaded
// row can be written to a workbook.
class LeftLogListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LeftLogListWidget(QWidget *parent = nullptr);
    ~LeftLogListWidget() override;

    void searchLog(SearchEventInfo &condition);
    void clearAll();
    // An empty path names the file after the current time in the working folder. False when
    // nothing was saved.
    bool exportAll(QString path);
    bool exportPage(QString path);

    int totalCount() const { return m_totalCount; }
    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    const SearchEventInfo &condition() const { return m_condition; }
    QTableWidget *table() const { return m_table; }
    LogItemLabel *labelAt(int row) const;
    LayoutPushButton *firstButton() const { return m_first; }
    LayoutPushButton *previousButton() const { return m_previous; }
    LayoutPushButton *nextButton() const { return m_next; }
    LayoutPushButton *lastButton() const { return m_last; }
    QLineEdit *pageEdit() const { return m_pageEdit; }
    QLabel *pageLabel() const { return m_pageLabel; }
    QPushButton *exportPageButton() const { return m_exportPage; }
    QPushButton *exportAllButton() const { return m_exportAll; }

public slots:
    void onClickedJumpToPage();
    void onClickedChangePage();
    void onClickedExportThisPage();
    void onSlotTablePressed(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPage(int page);
    void jumpTo(int target);
    void fillRow(int row, LogDBInfo *record);
    void clearTable();
    void setPageLabel(int page);

    QTableWidget *m_table;
    QWidget *m_bar;
    LayoutPushButton *m_first;
    LayoutPushButton *m_previous;
    QLineEdit *m_pageEdit;
    LayoutPushButton *m_next;
    LayoutPushButton *m_last;
    QLabel *m_pageLabel;
    QPushButton *m_exportPage;
    QPushButton *m_exportAll;
    QList<LogDBInfo *> m_records;
    std::mutex m_recordsLock;
    SearchEventInfo m_condition;
    int m_pageCount = 0;
    int m_currentPage = 0;
    int m_totalCount = 0;
};
