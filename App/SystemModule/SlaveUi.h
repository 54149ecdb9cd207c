#pragma once

#include "Widgets/TitledModulePage.h"

class NTabTitle;
class QPushButton;
class SlaveTable;

// The sub-station page: the "Sub-station" tab over the table of every sub-station, with
// "Add" and "Delete" beside the tab. Docked in the main window it shows no title; dragged out
// it floats with its own 40 px title band (icon, caption, Return, Max, Close).
class SlaveUi : public TitledModulePage
{
    Q_OBJECT

public:
    explicit SlaveUi(QWidget *parent = nullptr);

    void floatAsWindow() override;
    void dockToMainWindow() override;

    NTabTitle *tabTitle() const { return m_tabs; }
    SlaveTable *table() const { return m_table; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }

public slots:
    void onAddClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_body;
    NTabTitle *m_tabs;
    SlaveTable *m_table;
    QPushButton *m_add;
    QPushButton *m_delete;
};
