#pragma once

#include "Records/VerifyAlarmInfo.h"

#include <QWidget>

class QHBoxLayout;
class QPushButton;

// The panel that slides in over a hit panel with the further persons the server matched.
class MoreDetailWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MoreDetailWidget(QWidget *parent = nullptr);

    // One person panel for each person from the second on.
    void setAlarmInfo(const VerifyAlarmInfo &info);
    QPushButton *backButton() const { return m_backButton; }

signals:
    void signalReshowStatistic();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QHBoxLayout *m_layout;
    QPushButton *m_backButton;
};
