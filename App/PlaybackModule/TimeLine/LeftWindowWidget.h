#pragma once

#include <QWidget>

#include <functional>

class QLabel;

// The window column beside the record rows: "window1" to "window36", the selected one
// outlined, and a tip with the name of the channel that plays in a window.
class LeftWindowWidget : public QWidget
{
    Q_OBJECT

public:
    // What plays in a window (1 to 36): the playback page answers once it exists; without
    // it, or for an idle window, device and channel stay 0.
    using WindowChannelSource = std::function<void(int window, int *deviceId, int *channel)>;
    static void setWindowChannelSource(WindowChannelSource source);

    explicit LeftWindowWidget(QWidget *parent = nullptr);

    int selectedRow() const { return m_selectedRow; }
    QLabel *channelTip() const { return m_tip; }

signals:
    void rowSelected(int row);

public slots:
    void setSelectedRow(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    double m_rowHeight = 31.0;
    int m_selectedRow = -1;
    QLabel *m_tip;
};
