#pragma once

#include "Widgets/ModulePage.h"

class NTabTitle;
class PushButton;
class QLabel;
class QPushButton;
class SlaveTable;

// The sub-station page: the "Sub-station" tab over the table of every sub-station, with
// "Add" and "Delete" beside the tab. Docked in the main window it shows no title; dragged out
// it floats with its own 40 px title band (icon, caption, Return, Max, Close).
class SlaveUi : public ModulePage
{
    Q_OBJECT

public:
    static constexpr int kTitleBarHeight = 40;

    explicit SlaveUi(QWidget *parent = nullptr);

    void floatAsWindow() override;
    void dockToMainWindow() override;
    bool isMaximized() const { return m_maximized; }

    NTabTitle *tabTitle() const { return m_tabs; }
    SlaveTable *table() const { return m_table; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QLabel *iconLabel() const { return m_iconLabel; }
    QLabel *captionLabel() const { return m_captionLabel; }
    PushButton *closeButton() const { return m_closeButton; }
    PushButton *maxButton() const { return m_maxButton; }
    PushButton *returnButton() const { return m_returnButton; }

public slots:
    void onAddClicked();
    void closeClicked();
    void minAndMaxClicked();
    void returnToParentSlot();
    void onSlotChangedSkin(bool isDefault);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void layOutTitle();
    void resetMaxButton();

    bool m_maximized = false;
    QLabel *m_iconLabel;
    QLabel *m_captionLabel;
    PushButton *m_closeButton;
    PushButton *m_maxButton;
    PushButton *m_returnButton;
    QWidget *m_body;
    NTabTitle *m_tabs;
    SlaveTable *m_table;
    QPushButton *m_add;
    QPushButton *m_delete;
};
