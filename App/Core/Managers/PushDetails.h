#pragma once

#include <QWidget>

class QLabel;
class QTextEdit;

// The details panel of the alarm pop-up: plan name, time, alarm channel, event type and the
// plan's description.
class PushDetails : public QWidget
{
    Q_OBJECT

public:
    explicit PushDetails(QWidget *parent = nullptr);

    void setDetails(const QString &planName, const QString &time, const QStringList &channels,
                    const QString &description, const QString &eventType);
    void updateTimeAndChannel(const QString &channel, const QString &time);
    // Plan name, time, alarm channel, event type and description, as shown.
    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_planName;
    QLabel *m_time;
    QLabel *m_channel;
    QLabel *m_eventType;
    QTextEdit *m_description;
};
