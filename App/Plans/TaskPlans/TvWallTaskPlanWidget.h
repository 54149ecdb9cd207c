#pragma once

#include "Records/TvWallInfo.h"
#include "Records/TvWallTaskPlanInfo.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class TickTimer;
class TvWallDrawVirtScreenWidget;
class TvWallTaskCopyWidget;
class TvWallTaskTable;
struct DecoderScene;

// The "TvWall Task" page: a wall and one of its virtual screens are chosen, the screen's week
// of tasks is edited, stored and uploaded to the wall's master decoder as one decoder plan.
class TvWallTaskPlanWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TvWallTaskPlanWidget(QWidget *parent = nullptr);
    ~TvWallTaskPlanWidget() override;

    // Writes the tasks to "PLAN.xml"; false, with a log line, when the file cannot take them.
    static bool writePlanFile(const QList<TvWallTaskPlanInfo> &rows);

    QComboBox *wallBox() const { return m_wallBox; }
    QComboBox *screenBox() const { return m_screenBox; }
    TvWallDrawVirtScreenWidget *screenChooser() const { return m_chooser; }
    TvWallTaskTable *taskTable() const { return m_table; }
    TvWallTaskCopyWidget *copyDialog() const { return m_copy; }
    QPushButton *copyButton() const { return m_copyButton; }
    QPushButton *clearButton() const { return m_clearButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    const TvWallInfo &chosenWall() const { return m_wall; }
    intptr_t requestValue() const { return m_requestValue; }
    // The timers of the save chain, for tests: the upload, the message, the save guard.
    TickTimer *sendTimer() const { return m_sendTimer; }
    TickTimer *messageTimer() const { return m_messageTimer; }
    TickTimer *saveGuardTimer() const { return m_saveGuard; }

public slots:
    void refreshTvWallInfo();
    void convertRectangleToLayout(QList<QRect> rc, QList<QRect> &spanList);

private slots:
    void onSlotChangedTvWallFunc(int index);
    void onSlotChangedVirtualScreenFunc(int index);
    void onSlotHotCurrentScreenFunc(QString vscreenId);
    void onSlotCopyFunc();
    void onSlotClearFunc();
    void onSlotSaveFunc();
    void onSlotUpdateScreenTaskCountFunc(int count);
    void onSlotReceiveNoticeFunc(void *notice);
    void onSlotPopNoticeMessageBoxFunc();
    void onSlotDeletePlanViewFunc(int planViewId);
    void onSlotSendTvwallPlanTaskFunc();

private:
    void buildLayout();
    QString chosenScreenId() const;
    QString masterText() const;
    void showMessage(const QString &text);
    void endSave();
    void failUpload();

    TvWallInfo m_wall;
    std::unique_ptr<DecoderScene> m_scene;
    bool m_saveResult = false;
    intptr_t m_requestValue = 0;
    QLabel *m_screenTitle = nullptr;
    QLabel *m_taskTitle = nullptr;
    QComboBox *m_wallBox = nullptr;
    QComboBox *m_screenBox = nullptr;
    TvWallDrawVirtScreenWidget *m_chooser = nullptr;
    QPushButton *m_copyButton = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    TvWallTaskTable *m_table = nullptr;
    TvWallTaskCopyWidget *m_copy = nullptr;
    TickTimer *m_sendTimer = nullptr;
    TickTimer *m_messageTimer = nullptr;
    TickTimer *m_saveGuard = nullptr;
};
