#pragma once

#include "Records/WndSplit.h"

#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <QPixmap>
#include <QPoint>

class CustomSplitDrawWidget;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

// The custom split editor: the nine split templates of the system, edited on the drawing area,
// kept in "db_split.db" and applied to a grid.
class CustomSplitWidget : public QDialog
{
    Q_OBJECT

public:
    CustomSplitWidget();

    // The thumbnail of a split: its windows outlined on dark grey, 24 x 20.
    static QPixmap thumbnail(const WndSplit &split);
    // The template of an id as the store holds it, or the built-in one when the store has none
    // or holds a split that is no consistent layout.
    static WndSplit storedTemplate(int pid);

    // For the tests.
    QListWidget *templateList() const { return m_list; }
    CustomSplitDrawWidget *drawArea() const { return m_draw; }
    QSpinBox *rowBox() const { return m_rowBox; }
    QSpinBox *columnBox() const { return m_columnBox; }
    int currentRow() const { return m_currentRow; }
    bool hasUnsavedEdits() const { return m_unsaved; }

signals:
    void signalApplyWndSplit(WndSplit split);

public slots:
    void onSlotSaveSplitFunc();
    void onSlotApplySplitFunc();
    void onSlotJoinSplitFunc();
    void onSlotResetSplitFunc();
    void onSlotSelectTempletFunc(QModelIndex index);
    void onSlotChangeSplitNumFunc(int);
    void onSlotRowColClickedFunc();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void onSlotChangedSplitInfoFunc(WndSplit split);

private:
    void buildWidgets();
    void loadTemplates();
    void setItemSplit(int row, const WndSplit &split);
    // Deletes the plan views saved with a template whose cells the save changes.
    void deletePlanViewsOf(const QList<WndSplit> &saved);

    QLabel *m_title = nullptr;
    QPushButton *m_closeButton = nullptr;
    QLabel *m_rowLabel = nullptr;
    QLabel *m_columnLabel = nullptr;
    QSpinBox *m_rowBox = nullptr;
    QSpinBox *m_columnBox = nullptr;
    QPushButton *m_joinButton = nullptr;
    QPushButton *m_resetButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_applyButton = nullptr;
    QListWidget *m_list = nullptr;
    CustomSplitDrawWidget *m_draw = nullptr;
    QPixmap m_shadow;
    bool m_dragging = false;
    QPoint m_pressOffset;
    QList<WndSplit> m_templates;
    int m_currentRow = 0;
    bool m_unsaved = false;
};
