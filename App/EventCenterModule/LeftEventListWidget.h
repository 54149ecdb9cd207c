#pragma once

#include "Records/EventDBInfo.h"
#include "Records/SearchEventInfo.h"

#include <QList>
#include <QVector>
#include <QWidget>

#include <mutex>

class DealwithTabWidget;
struct EventSheetRow;
class EventGradeWidget;
class LayoutPushButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class ToggleButton;

// The event table of the "Event Processing" window: outside a search the marked events, after
// a search the marked events, then the matching favourites, then the other matching events,
// 50 rows a page, read page by page against a snapshot of the newest event id so that new
// alarms never shift the pages. A bar under it turns the pages and exports the page or the
// whole view; a double click opens the dispose dialog; the star favours an event.
class LeftEventListWidget : public QWidget
{
    Q_OBJECT

public:
    enum Column {
        NoColumn = 0,
        TimeColumn,
        TypeColumn,
        CategoryColumn,
        ChannelColumn,
        DisposeColumn,
        OpinionColumn,
        FavoriteColumn,
        ColumnCount,
    };

    explicit LeftEventListWidget(QWidget *parent = nullptr);
    ~LeftEventListWidget() override;

    // Inserts one row at `row` for the event; nothing for a null event or a negative row.
    void insertEventRow(int row, const EventDBInfo *event, int markedIndicator);
    void resetTable();
    // Brings the event into the table, selects its row and, with showPop, opens the dispose
    // dialog for it.
    void gotoHandleEvent(const EventDBInfo &event, bool showPop);
    // Write the shown page, or every event of the view, to a workbook; an empty path names
    // the file after the current time in the working folder. False when nothing was saved.
    bool exportPage(QString path);
    bool exportAll(QString path);

    int searchMode() const { return m_searchMode; }
    qint64 total() const { return m_total; }
    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    int maxIdSnapshot() const { return m_maxIdSnapshot; }
    qint64 markedCount() const { return m_markedCount; }
    qint64 favouriteCount() const { return m_favouriteCount; }
    qint64 normalCount() const { return m_normalCount; }
    const SearchEventInfo &searchCondition() const { return m_searchCondition; }
    int markedListSize() const;
    int favouriteListSize() const;
    int normalListSize() const;

    QTableWidget *table() const { return m_table; }
    EventGradeWidget *badgeAt(int row) const;
    ToggleButton *starAt(int row) const;
    // The row whose badge holds the event id, or -1.
    int rowOfEvent(int id) const;
    LayoutPushButton *firstButton() const { return m_first; }
    LayoutPushButton *previousButton() const { return m_previous; }
    LayoutPushButton *nextButton() const { return m_next; }
    LayoutPushButton *lastButton() const { return m_last; }
    QLineEdit *pageEdit() const { return m_pageEdit; }
    QLabel *pageLabel() const { return m_pageLabel; }
    QPushButton *exportPageButton() const { return m_exportPage; }
    QPushButton *exportAllButton() const { return m_exportAll; }
    DealwithTabWidget *disposeDialog() const { return m_dialog; }

public slots:
    void onClickedChangePage();
    void onClickedExportThisPage();
    void onDoubleClickedTableItem(int row, int column);
    void onClickedSearchLog(SearchEventInfo &condition);
    void onClickedJumpToPage();
    void onClickedFavorateItem(int id, bool checked);
    void TopFixedMarkedAlarm();
    void onSlotEventChanged(EventDBInfo info);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Part { Marked, Favourite, Normal };

    EventDBInfo partFilter(Part part) const;
    QList<EventDBInfo *> &listOf(Part part);
    void loadPart(Part part);
    void loadMarkedPart() { loadPart(Part::Marked); }
    void loadFavouritePart() { loadPart(Part::Favourite); }
    void loadNormalPart() { loadPart(Part::Normal); }
    void showPage(int page);
    void clearRows();
    void clearList(QList<EventDBInfo *> &list);
    void setPageTexts();
    void setRowTexts(int row, const EventDBInfo &event);
    void setStar(ToggleButton *star, bool favourite);
    void openDisposeDialog(int row);
    void jumpTo(int target);
    void renumberRows();
    // Every event of the view for "Export All"; false when one sheet cannot hold them.
    bool collectViewRows(QVector<EventSheetRow> &rows);
    EventDBInfo *findInLists(int id);

    QVBoxLayout *m_layout;
    QHBoxLayout *m_barLayout;
    QTableWidget *m_table;
    QWidget *m_bar;
    LayoutPushButton *m_previous;
    LayoutPushButton *m_next;
    LayoutPushButton *m_first;
    LayoutPushButton *m_last;
    QLineEdit *m_pageEdit;
    QLabel *m_pageLabel;
    QPushButton *m_exportPage;
    QPushButton *m_exportAll;
    DealwithTabWidget *m_dialog;
    mutable std::mutex m_mutex;
    QList<EventDBInfo *> m_markedEvents;
    QList<EventDBInfo *> m_favouriteEvents;
    QList<EventDBInfo *> m_normalEvents;
    qint64 m_total = 0;
    int m_pageCount = 0;
    int m_currentPage = 0;
    int m_maxIdSnapshot = 0;
    qint64 m_markedCount = 0;
    qint64 m_favouriteCount = 0;
    qint64 m_normalCount = 0;
    SearchEventInfo m_searchCondition;
    int m_searchMode = 0;
};
