/*
 * Shows an animated busy window and limits how long it stays up. showWaiting starts a single-shot
 * timer of 30 seconds; hiding the window, whether by a reply or by the time-out, passes through
 * hideEvent and stops it.
 */
#include "FaceSearchWaitDialog.h"

#include "FaceSearchRules.h"

#include "Widgets/TickTimer.h"

#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

FaceSearchWaitDialog::FaceSearchWaitDialog(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
    , m_label(new QLabel(this))
    , m_movie(new QMovie(QStringLiteral(":/busyWidget/looppic"), QByteArray(), this))
    , m_timeout(new TickTimer(this))
{
    setWindowOpacity(0.8);
    setStyleSheet(QStringLiteral("QDialog{background:rgb(55, 135,215);}"));
    m_label->setScaledContents(true);
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_label->setMovie(m_movie);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    m_movie->start();
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(facesearch::kWaitTimeoutMs);
    connect(m_timeout, &TickTimer::timeout, this, [this] {
        if (!isVisible())
            return;
        // Hidden before the signal goes out, so a receiver that checks isVisible already finds the
        // dialog closed.
        hide();
        emit timedOut();
    });
}

void FaceSearchWaitDialog::showWaiting()
{
    resize(200, 200);
    show();
    m_timeout->start();
}

void FaceSearchWaitDialog::hideEvent(QHideEvent *event)
{
    // Without this, the timer of an answered request could run on and close the dialog during the
    // next one.
    m_timeout->stop();
    QDialog::hideEvent(event);
}
