#pragma once

#include "Records/VisitorDBInfo.h"

#include <QMutex>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class LayoutPushButton;
class PushButton;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Access record": the visits of the visitor store by type, time range and name, newest
// first, fifty rows a page, and the shown page or every result as a spreadsheet.
class VisitorLogingQueryWidget : public QWidget
{
    Q_OBJECT

public:
    enum Column { NumberColumn, NameColumn, TypeColumn, TimeColumn, DetailColumn, ColumnCount };

    explicit VisitorLogingQueryWidget(QWidget *parent = nullptr);
    ~VisitorLogingQueryWidget() override;

    // The stop-time editor to now; the visitor window calls it whenever this page shows.
    void setStopTimeNow();

    int currentPage() const { return m_currentPage; }
    int totalPages() const { return m_totalPages; }
    int resultCount() const { return int(m_results.size()); }

    QLineEdit *nameEdit() const { return m_nameEdit; }
    QComboBox *typeCombo() const { return m_typeCombo; }
    QDateTimeEdit *startTimeEdit() const { return m_startEdit; }
    QDateTimeEdit *stopTimeEdit() const { return m_stopEdit; }
    PushButton *searchButton() const { return m_searchButton; }
    QTableWidget *table() const { return m_table; }
    QLineEdit *pageEdit() const { return m_pageEdit; }
    PushButton *gotoButton() const { return m_gotoButton; }
    QLabel *totalLabel() const { return m_totalLabel; }
    LayoutPushButton *firstButton() const { return m_firstButton; }
    LayoutPushButton *prevButton() const { return m_prevButton; }
    LayoutPushButton *nextButton() const { return m_nextButton; }
    LayoutPushButton *lastButton() const { return m_lastButton; }
    QPushButton *exportPageButton() const { return m_exportPageButton; }
    QPushButton *exportAllButton() const { return m_exportAllButton; }

public slots:
    void onclickedSearchLoginInfo();
    void onclickedGotoPage();
    void onclickedPrevPage();
    void onclickedNextPage();
    void onclickedFirstPage();
    void onclickedLastPage();
    void onclickedExportPage();
    void onclickedExportAll();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    using Record = std::unique_ptr<VisitorDBInfo>;
    // One row of a spreadsheet: number, name, export type text, time, reason.
    struct SheetRow
    {
        int number;
        QString name;
        QString type;
        QString time;
        QString reason;
    };

    void clearResults();
    void addRow(int row, const VisitorDBInfo &visit);
    void showPage(int page);
    void resetPageEdit();
    // Asks for the file; empty when the operator cancelled.
    QString askExportPath();
    // Writes the workbook beside the chosen path and puts it in place only when complete.
    void exportRows(const QString &path, int count, const std::function<SheetRow(int)> &row);

    QMutex m_resultsMutex;
    std::vector<Record> m_results;
    int m_currentPage = 1;
    int m_totalPages = 0;

    QLineEdit *m_nameEdit;
    QComboBox *m_typeCombo;
    QDateTimeEdit *m_startEdit;
    QDateTimeEdit *m_stopEdit;
    PushButton *m_searchButton;
    QTableWidget *m_table;
    QLineEdit *m_pageEdit;
    PushButton *m_gotoButton;
    QLabel *m_totalLabel;
    LayoutPushButton *m_firstButton;
    LayoutPushButton *m_prevButton;
    LayoutPushButton *m_nextButton;
    LayoutPushButton *m_lastButton;
    QPushButton *m_exportPageButton;
    QPushButton *m_exportAllButton;
};
