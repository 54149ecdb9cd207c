/*
 * Holds the step column and the three wizard pages, and reports just two outcomes to its owner,
 * cancelled or finished. The pages' signals drive the turn slots, which change column and page
 * together.
 */
#pragma once

#include <QWidget>

class EnableRatingWidget;
class LinkageSetWidget;
class PlanEventNavigation;
class PlanEventSelectWidget;
class QStackedWidget;

// The wizard's step column beside its three pages, built at once; the pages move it on.
class PlanNavigationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PlanNavigationWidget(QWidget *parent = nullptr);

    PlanEventNavigation *navigation() const { return m_navigation; }
    QStackedWidget *pages() const { return m_pages; }
    PlanEventSelectWidget *sourcePage() const { return m_sources; }
    LinkageSetWidget *linkagePage() const { return m_linkage; }
    EnableRatingWidget *ratingPage() const { return m_rating; }

signals:
    void cancelNavigation();
    void finishNavigation();

public slots:
    void cancelNavigationSlot();
    void turnEventSelectPageSlot();
    void turnLinkageSetPageSlot();
    void turnEnableRatingPageSlot();
    void finishNavigationSlot();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlanEventNavigation *m_navigation;
    // Must stay declared before the pages: members are initialised in this order, and the pages
    // take this stack as their parent.
    QStackedWidget *m_pages;
    PlanEventSelectWidget *m_sources;
    LinkageSetWidget *m_linkage;
    EnableRatingWidget *m_rating;
};
