#pragma once

#include <QDateTime>
#include <QWidget>

class QPushButton;

// One marker of the face-match time line: a tag pointing left at its tick, with a counting
// button for the captures and one for the hits of its ten-minute slot. Checking a button asks
// for that slot's records in the page's list of that type.
class VerifyAlarmLabelWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 30;

    VerifyAlarmLabelWidget(QWidget *timeline, bool current);

    // Counts the slot's records, shows or hides the marker and, when `live`, asks for the
    // lists of its checked buttons (all) or for the newest record of `alarmtype`.
    void updateCounts(const QDateTime &key, int alarmtype, bool all, bool live);
    bool hasCheckedButton() const;
    // Checks or unchecks the buttons the type selects, without a click.
    void setTypeChecked(int type, bool checked);

    QDateTime slotKey() const { return m_slotKey; }
    bool isCurrent() const { return m_current; }
    QPushButton *hitButton() const { return m_hitButton; }
    QPushButton *captureButton() const { return m_captureButton; }

signals:
    void signalClickedTimeAlarm(int clicked, int type, bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onSlotClickedButtonFunc(bool checked);
    void onSlotUpdateDeleteRecordFunc(QDateTime time);

private:
    QDateTime m_slotKey;
    bool m_current;
    QPushButton *m_hitButton;
    QPushButton *m_captureButton;
};
