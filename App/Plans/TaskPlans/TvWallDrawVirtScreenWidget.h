#pragma once

#include "Records/TvWallInfo.h"

#include <QLabel>
#include <QLineF>
#include <QList>
#include <QRect>
#include <QString>

class DrawVirtScreen;
class QGridLayout;
struct VirtualScreenInfo;

// The screen chooser: the chosen wall's monitor grid with one tile per virtual screen; a
// click on a tile chooses its screen.
class TvWallDrawVirtScreenWidget : public QLabel
{
    Q_OBJECT

public:
    explicit TvWallDrawVirtScreenWidget(QWidget *parent = nullptr);

    void setWall(const TvWallInfo &wall);
    void clearScreens();
    void highlightScreen(const QString &vscreenId);
    void setScreenTaskCount(const QString &vscreenId, int count);

    const QList<DrawVirtScreen *> &screens() const { return m_screens; }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    // The monitor grid's lines for a chooser of that size: horizontal ones first.
    QList<QLineF> gridLines() const;
    // A screen's tile in a chooser of that size, both corners inclusive.
    static QRect tileRect(const VirtualScreenInfo &screen, int width, int height);

signals:
    void signalCurrentScreen(QString vscreenId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onSlotCurrentVirtualScreen(QString vscreenId);

private:
    void deleteScreens();
    void layoutScreens();

    QList<DrawVirtScreen *> m_screens;
    int m_rows = 1;
    int m_columns = 1;
    QGridLayout *m_layout = nullptr;
};
