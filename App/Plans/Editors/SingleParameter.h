#pragma once

#include "Records/EventPlanInfo.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

// One alarm type of a subscription with its weekly schedule: category and type combos, the
// "Set" button that opens the week time picker, and delete and add buttons.
class SingleParameter : public QWidget
{
    Q_OBJECT

public:
    // Item data of the category combo: the family's base code.
    static constexpr int kPleaseSelect = -1;

    explicit SingleParameter(QWidget *parent = nullptr);

    void setRowId(int id) { m_rowId = id; }
    int rowId() const { return m_rowId; }
    void setNumber(int number);
    QString numberText() const;
    void setAddVisible(bool visible);

    // Clears and fills the type combo for the family of that category combo index.
    void fillAlarmTypes(int categoryIndex);
    void setAlarmType(int type);
    void setAlarmInputMode();
    int alarmInputMode() const { return m_alarmInputMode; }
    // The type combo's current item data.
    int alarmType() const;

    const WeekSchedule &schedule() const { return m_schedule; }
    void setSchedule(const WeekSchedule &schedule) { m_schedule = schedule; }

    QComboBox *categoryCombo() const { return m_categoryCombo; }
    QComboBox *typeCombo() const { return m_typeCombo; }
    QPushButton *setButton() const { return m_setButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QPushButton *addButton() const { return m_addButton; }

    // Category combo index of a stored type: 0 none, 1 general, 2 face, 3 ATM, 4 tank, 5 SSB,
    // 6 BZS, 7 VQD.
    static int categoryIndexOf(int type);

signals:
    void signalAdd();
    void signalDelete(int id);

public slots:
    // The picker's pointers are valid only during its signal.
    void setWeekTime(const char *week, const char *day);

private:
    void initUi();
    void initCategories();
    void initConnections();
    void onSetClicked();
    void onDeleteClicked();
    // Selects the category of that family, adding it to this row's combo when it is not
    // offered (an intelligent family while those are switched off).
    void selectFamily(int family);

    int m_rowId = -1;
    int m_alarmInputMode = 0;
    WeekSchedule m_schedule;
    QLabel *m_numberLabel = nullptr;
    QComboBox *m_categoryCombo = nullptr;
    QComboBox *m_typeCombo = nullptr;
    QPushButton *m_setButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_addButton = nullptr;
};
