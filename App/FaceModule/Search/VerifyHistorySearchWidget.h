#pragma once

#include "FaceServerRecords.h"
#include "Records/VerifyServerInfo.h"

#include <QMap>
#include <QMutex>
#include <QVector>
#include <QWidget>

class FaceSearchWaitDialog;
class MyPushButton;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TickTimer;
class VerifySearchDetailWidget;

// The "history" tab of the face search window: a face server's compare log between two times
// (request 806), ten records a page, every received page cached until the next search and
// its array handed back to the engine (808); a row's "detail" opens the compare detail.
class VerifyHistorySearchWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VerifyHistorySearchWidget(QWidget *parent = nullptr);
    ~VerifyHistorySearchWidget() override;

    QDateTimeEdit *startEdit() const { return m_startEdit; }
    QDateTimeEdit *stopEdit() const { return m_stopEdit; }
    QLineEdit *keywordEdit() const { return m_keywordEdit; }
    QComboBox *serverCombo() const { return m_serverCombo; }
    MyPushButton *searchButton() const { return m_searchButton; }
    QTableWidget *table() const { return m_table; }
    QLabel *totalLabel() const { return m_totalLabel; }
    QLabel *currentLabel() const { return m_currentLabel; }
    QPushButton *prevButton() const { return m_prevButton; }
    QPushButton *nextButton() const { return m_nextButton; }
    FaceSearchWaitDialog *waitDialog() const { return m_waitDialog; }
    VerifySearchDetailWidget *detailWidget() const { return m_detail; }
    TickTimer *insertTimer() const { return m_insertTimer; }
    int totalPages() const { return m_totalPages; }
    int currentPage() const { return m_currentPage; }
    int rowsShown() const { return m_rowsShown; }
    // How many records the cache holds for `page`; 0 when it is not cached.
    int cachedCount(int page);

signals:
    void signalToCloseWait();

public slots:
    void updateDeviceComobox();
    void onSlotSearchHistoryFunc();
    void onSlotClickedPageup(bool checked = false);
    void onSlotClickedPagedown(bool checked = false);
    void onSlotSelectRowFunc(int rowIndex);
    void onSlotItemChanged(int);
    void onSlotTimeoutWaitFunc();
    void onSlotInsertTableRowsFunc();

private slots:
    void onSlotReceiveMessage(void *p);
    void onSlotClickedToShowDetailInfo(const QueryAlamrResult *info, int row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The condition of the search that filled the cache; later pages are asked with it.
    struct Condition
    {
        QString begin;
        QString end;
        QString keyword;
        VerifyServerInfo server;
    };
    struct CachedPage
    {
        QVector<QueryAlamrResult> records;
        int serverHandle = 0;
    };

    void buildLayout();
    void setupTable();
    void applyColumnWidths();
    void clearTable();
    void clearCache();
    bool timesInOrder(const QString &begin, const QString &end);
    // Posts the query for the current page; false when nothing was posted.
    bool postQuery();
    void insertRecordRow(const QueryAlamrResult &record, int serverHandle);
    void insertCachedPage(const CachedPage &page);
    void updatePageLabels();

    QDateTimeEdit *m_startEdit;
    QDateTimeEdit *m_stopEdit;
    QLineEdit *m_keywordEdit;
    QComboBox *m_serverCombo;
    MyPushButton *m_searchButton;
    QTableWidget *m_table;
    QLabel *m_totalLabel;
    QLabel *m_currentLabel;
    QPushButton *m_prevButton;
    QPushButton *m_nextButton;
    FaceSearchWaitDialog *m_waitDialog;
    TickTimer *m_insertTimer;
    int m_totalPages = 0;
    int m_currentPage = 1;
    int m_rowsShown = 0;
    // The page the outstanding query asks for.
    int m_askedPage = 1;
    Condition m_condition;
    QMutex m_cacheLock;
    QMap<int, CachedPage> m_pageRecords;
    QMap<int, int> m_pageCounts;
    VerifySearchDetailWidget *m_detail;
};
