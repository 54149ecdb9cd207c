#pragma once

#include <QSplashScreen>

// The splash screen of the start-up sequence: the splash picture with a progress bar drawn
// over it from the theme's three bar pictures.
class NSplashscreen : public QSplashScreen
{
    Q_OBJECT

public:
    explicit NSplashscreen(const QPixmap &picture);

    // Values outside 0..100 are ignored; others repaint at once, as the event loop is not
    // running yet while the pages are made.
    void setProgress(int value);
    int progress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_progress = 0;
};
