/*
 * Stores a percentage and paints it over the splash picture as a left cap, a stretched middle and,
 * when full, a right cap.
 */
#include "NSplashscreen.h"

#include "Theme.h"

#include <QPainter>

NSplashscreen::NSplashscreen(const QPixmap &picture) : QSplashScreen(picture) {}

void NSplashscreen::setProgress(int value)
{
    if (value < 0 || value > 100)
        return;
    m_progress = value;
    repaint();
}

void NSplashscreen::paintEvent(QPaintEvent *event)
{
    QSplashScreen::paintEvent(event);
    if (m_progress == 0)
        return;
    Theme *theme = Theme::instance();
    QPainter painter(this);
    // Each percent is 2.96 pixels: 50 gives 148, and 100 gives 296, which ends at x 373, where the
    // right cap starts.
    const double width = m_progress * 2.96;
    painter.drawPixmap(QRect(67, 163, 10, 9), theme->progressBarLeft(), QRect(0, 0, 10, 8));
    painter.drawPixmap(QRect(77, 163, static_cast<int>(width), 9), theme->progressBarCenter(),
                       QRect(0, 0, 5, 8));
    if (width == 296.0)
        painter.drawPixmap(QRect(373, 163, 10, 9), theme->progressBarRight(),
                           QRect(0, 0, 10, 8));
}
