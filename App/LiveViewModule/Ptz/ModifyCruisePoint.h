/*
 * Edits one stop at a time: the owner loads it, shows the dialog and, on saveData(), reads the id
 * and new time back.
 */
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class QSpinBox;

// The dialog that changes the dwell time of one stored cruise stop.
class ModifyCruisePoint : public QWidget
{
    Q_OBJECT

public:
    explicit ModifyCruisePoint(QWidget *parent = nullptr);

    // Call before showing the dialog, since saving writes to the id given here.
    void setBinding(int bindId, const QString &name, int time);
    int getBindId() const { return m_bindId; }
    int timeValue() const;

    QLineEdit *nameField() const { return m_name; }
    QSpinBox *timeBox() const { return m_time; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    // Sent only after the store has been written.
    void saveData();

public slots:
    void saveSlot();
    void cancelSlot();
    void spinValuedChangedSlot(QString text);

private:
    int m_bindId = 0;
    QLineEdit *m_name;
    QSpinBox *m_time;
    QPushButton *m_save;
    QPushButton *m_cancel;
};
