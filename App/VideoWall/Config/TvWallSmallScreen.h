#pragma once

#include "Records/DecodingInfo.h"
#include "Records/DeviceInfo.h"
#include "Records/GridItemInfo.h"
#include "Records/TvWallInfo.h"

#include <QWidget>

class QLabel;
class QMimeData;
class QTimer;
class QVBoxLayout;
class TickTimer;

// One monitor of the wall being edited: the decoder output bound to it, dropped from the
// decoder output tree or handed over from a stored wall, and its label.
class TvWallSmallScreen : public QWidget
{
    Q_OBJECT

public:
    explicit TvWallSmallScreen(int number, QWidget *parent = nullptr);

    int number() const { return m_number; }
    int row() const { return m_row; }
    int col() const { return m_col; }
    // The cell's place in the grid, also written to its binding.
    void setGridPosition(int row, int col);
    void setWall(const TvWallInfo &wall) { m_wall = wall; }

    void setDecoding(const DecodingInfo &decoding);
    DecodingInfo decoding() const { return m_binding; }
    DeviceInfo device() const { return m_device; }
    bool isBound() const { return m_binding.deviceid > 0; }
    void resetDecodeData();

    QString text() const;
    void setText(const QString &text);
    // The label of a bound cell outside and inside a joined layout.
    void applyCellLabel();
    void applyJoinedLabel(const GridItemInfo &item);

    // A drop of that data on the cell: binds it, or shows why not. True when accepted.
    bool dropDecodeData(const QMimeData *data);
    // The one-second check of a binding handed over from a stored wall.
    TickTimer *statusTimer() const { return m_statusTimer; }

signals:
    void signalBindMaster(int deviceId);

public slots:
    void onSlotReceiveNoticeFunc(void *notice);
    void onSlotRefreshDecoderStatus();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString outputLabel() const;
    bool editorInBindingMode() const;
    void onBusyTimeout();

    QVBoxLayout *m_layout = nullptr;
    QLabel *m_label = nullptr;
    int m_number = -1;
    int m_row = 0;
    int m_col = 0;
    DecodingInfo m_binding;
    DeviceInfo m_device;
    TvWallInfo m_wall;
    bool m_busy = false;
    int m_windowReplies = 0;
    int m_windowCount = 0;
    QTimer *m_timer = nullptr;
    TickTimer *m_statusTimer = nullptr;
};
