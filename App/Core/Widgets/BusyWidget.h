#pragma once

#include <QDialog>

class TickTimer;

// A round busy indicator: a ring of twelve dots whose lit dot moves on every tick; after 30
// seconds of busy time it says so through connectTimeout() and keeps turning.
class BusyWidget : public QDialog
{
    Q_OBJECT

public:
    explicit BusyWidget(QWidget *parent = nullptr);

    // The tick interval in ms; 0 or less takes 1000.
    void start(int interval);
    void stop();
    int pictureNumber() const { return m_pictureNumber; }
    TickTimer *pictureTimer() const { return m_timer; }

signals:
    void connectTimeout();

public slots:
    void changePicture();

private:
    TickTimer *m_timer;
    int m_pictureNumber = 1;
    int m_tickCount = 0;
    int m_tickInterval = 1000;
};
