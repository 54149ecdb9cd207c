#pragma once

#include "Records/TaskDownInfo.h"

#include <QWidget>

class PushButton;
class QStackedWidget;

// The tool buttons of a running download's row: start or pause (one at a time), cancel, open.
class DownOperatorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DownOperatorWidget(const TaskDownInfo &task, QWidget *parent = nullptr);

    TaskDownInfo taskInfo() const { return m_task; }
    void setTaskInfo(const TaskDownInfo &task) { m_task = task; }
    // Page 0 shows the start button (not running), page 1 the pause button (running).
    void showPage(int page);
    int page() const;

    PushButton *startButton() const { return m_start; }
    PushButton *pauseButton() const { return m_pause; }
    PushButton *cancelButton() const { return m_cancel; }
    PushButton *openButton() const { return m_open; }

signals:
    void onClickedContinueButton();
    void onClickedPauseButton();
    void onClickedCancelButton();
    void onClickedOpenDirButton();

private slots:
    void onClickedTaskButton();

private:
    PushButton *makeButton(const QString &picture, const QString &tip);

    QStackedWidget *m_stack;
    PushButton *m_start;
    PushButton *m_pause;
    PushButton *m_cancel;
    PushButton *m_open;
    TaskDownInfo m_task;
};
