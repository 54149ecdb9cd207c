#pragma once

#include <QDialog>

class QLabel;
class QMovie;
class TickTimer;

// The busy dialog of a face search tab while its request is outstanding: frameless, the
// turning ring on blue. It closes by itself when no reply came within the time-out, so the
// tab takes requests again.
class FaceSearchWaitDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FaceSearchWaitDialog(QWidget *parent);

    // 200 x 200, shown, the time-out started.
    void showWaiting();
    QMovie *movie() const { return m_movie; }
    TickTimer *timeoutTimer() const { return m_timeout; }

signals:
    void timedOut();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *m_label;
    QMovie *m_movie;
    TickTimer *m_timeout;
};
