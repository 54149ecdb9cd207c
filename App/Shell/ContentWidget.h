/*
 * Declares the widget that fills the home page with launchers, alarm statistics and tools. Clicks
 * leave it as one signal per button without arguments, so opening the matching page is up to
 * whoever connects to it. The statistics slots form a chain: a tick or a period choice yields time
 * bounds, and the bounds yield the counts that the chart shows. The getters hand out the live
 * child widgets, which remain owned by this widget.
 */
#pragma once

#include <QDateTime>
#include <QMap>
#include <QPair>
#include <QWidget>

class BarChart;
class QComboBox;
class QFrame;
class QLabel;
class QSplitter;
class SkinButtonWidget;
class SkinToolButton;
class TickTimer;

// The body of the home page: the business launchers placed by "system/syslayout", the
// alarm statistics of today, this week or this month (refreshed every five minutes), and the
// toolkit of configuration pages.
class ContentWidget : public QWidget
{
    Q_OBJECT

public:
    // The values index the launcher array and the table of texts, pictures and signals. A new
    // launcher goes before LauncherCount, with its table row at the same position, and shows only
    // once a layout names it.
    enum Launcher {
        RealtimeVideo,
        EventCenter,
        Playback,
        EventHandle,
        PlanConfig,
        ResourceManage,
        Visitor,
        Profile,
        FaceMatch,
        FaceMatchSearch,
        LauncherCount
    };
    enum Tool { UserConfig, BasicConfig, SubStation, Version, ToolCount };
    static constexpr int kRefreshMs = 300000;

    explicit ContentWidget(QWidget *parent = nullptr);

    // The bounds "yyyy-MM-dd hh:mm:ss" of period 0 (today), 1 (week) or 2 (month).
    static QPair<QString, QString> periodBounds(int period, const QDate &today);

    // The pointer is valid for a launcher that the layout hides, too. LauncherCount is the array's
    // size and must not be passed.
    SkinButtonWidget *launcher(Launcher which) const { return m_launchers[which]; }
    SkinToolButton *tool(Tool which) const { return m_tools[which]; }
    QComboBox *periodBox() const { return m_periodBox; }
    BarChart *chart() const { return m_chart; }
    TickTimer *refreshTimer() const { return m_timer; }
    QFrame *separatorLine() const { return m_separator; }
    QWidget *gridPanel() const { return m_gridPanel; }
    QWidget *businessGroup() const { return m_businessGroup; }
    QWidget *statisticsGroup() const { return m_statisticsGroup; }
    QWidget *statisticsBody() const { return m_statisticsBody; }
    QWidget *toolkitGroup() const { return m_toolkitGroup; }
    QWidget *toolkitBody() const { return m_toolkitBody; }
    QList<QWidget *> titleBars() const { return m_titleBars; }
    QList<QLabel *> titleLabels() const { return m_titleLabels; }
    QList<QSplitter *> splitters() const { return m_splitters; }
    QList<QFrame *> edgeLines() const { return m_edgeLines; }
    // The counts of the last refresh, by alarm type key.
    QMap<int, double> counts() const { return m_counts; }

signals:
    void showRealMonitorDlg();
    void showEventCenterDlg();
    void showRecordPlaybackDlg();
    void showEventDealwithDlg();
    void showPlanningConfigDlg();
    void showResourseConfigDlg();
    void showVistorDlg();
    void showProfileDlg();
    void showRealtimeFaceVerifyDialog();
    void showSearchFaceVerifyDialog();
    void showUserManageDlg();
    void showBasicSetupDlg();
    void showSlaveSetup();
    void showVersionSetupDlg();

public slots:
    void translateLanguage();
    void onSlotShowStatistic(const QString &text);
    void onSlotShowHistogram(const QString &begin, const QString &end);
    void onSlotTimerEvent();
    void onSlotInitSkin(bool isDefault = true);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeGroup(QWidget *parent, QWidget *body, QLabel **title);
    void placeLaunchers(int layout);

    QWidget *m_businessGroup;
    QWidget *m_statisticsGroup;
    QWidget *m_toolkitGroup;
    QWidget *m_gridPanel;
    QWidget *m_statisticsBody;
    QWidget *m_toolkitBody;
    // Bars and labels run in parallel: 0 business, 1 statistics, 2 toolkit.
    QList<QWidget *> m_titleBars;
    QList<QLabel *> m_titleLabels;
    SkinButtonWidget *m_launchers[LauncherCount];
    SkinToolButton *m_tools[ToolCount];
    QComboBox *m_periodBox;
    BarChart *m_chart;
    QList<QSplitter *> m_splitters;
    QFrame *m_separator;
    QList<QFrame *> m_edgeLines;
    TickTimer *m_timer;
    // Empty until the first refresh; a refresh skipped during an import leaves the earlier counts
    // in place.
    QMap<int, double> m_counts;
};
