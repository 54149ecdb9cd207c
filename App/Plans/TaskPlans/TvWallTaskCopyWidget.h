/*
 * A dialog that its owner runs and then asks for the choice through getCopyTask(), which returns
 * plain numbers and leaves the copying to the owner. The choice lives in the combo boxes, so it
 * outlasts the closing of the dialog and is still there when the same object is shown again.
 */
#pragma once

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPoint>

class QComboBox;
class QLabel;
class QPushButton;

// The modal "copy task" dialog: one task of one weekday and the weekday and task to copy it
// to; the target day is never the source day.
class TvWallTaskCopyWidget : public QDialog
{
    Q_OBJECT

public:
    explicit TvWallTaskCopyWidget(QWidget *parent = nullptr);

    struct CopyTask
    {
        // Days count from 1 for Monday to 7 for Sunday and tasks from 1 to 4; 0 is the value
        // before getCopyTask() fills it in.
        int srcday = 0;
        int srcplan = 0;
        QList<int> dstdays;
        QList<int> dstplan;
    };
    CopyTask getCopyTask() const;

    QComboBox *sourceDayBox() const { return m_sourceDay; }
    QComboBox *sourceTaskBox() const { return m_sourceTask; }
    QComboBox *targetDayBox() const { return m_targetDay; }
    QComboBox *targetTaskBox() const { return m_targetTask; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void onSlotSaveTaskFunc();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onSlotChangedSourceComboBoxFunc(int index);

private:
    QPixmap m_frame;
    bool m_dragging = false;
    // Where the title was pressed, relative to the dialog; it has a meaning only while m_dragging
    // is true.
    QPoint m_pressPos;
    QLabel *m_title = nullptr;
    QLabel *m_sourceLabel = nullptr;
    QLabel *m_targetLabel = nullptr;
    QComboBox *m_sourceDay = nullptr;
    QComboBox *m_sourceTask = nullptr;
    QComboBox *m_targetDay = nullptr;
    QComboBox *m_targetTask = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};
