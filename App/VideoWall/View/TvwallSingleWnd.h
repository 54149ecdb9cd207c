#pragma once

#include "DecoderBlocks.h"

#include <QMetaType>
#include <QWidget>

#include <memory>

class QLabel;

// One window cell of a virtual screen's grid: the cameras its decoder window cycles through,
// their count as a caption, and an alarm flag.
class TvwallSingleWnd : public QWidget
{
    Q_OBJECT

public:
    // `number` is the cell's 1-based window number, which its bind details name from the
    // start.
    explicit TvwallSingleWnd(int number, QWidget *parent = nullptr);
    ~TvwallSingleWnd() override;

    int number() const { return m_number; }
    // Adds the first source of the details (ignored for null).
    void appendBind(const TvWallBindDetails *details);
    // Replaces the details by a copy of the whole block (ignored for null).
    void setBindDetails(const TvWallBindDetails *details);
    const TvWallBindDetails *getBindData() const { return m_bindDetails.get(); }
    // Zeroes the sources, keeping the window's number, and updates the caption.
    void clearBind();
    void setCaption(const QString &text);
    void updateCaption();
    QString caption() const { return m_caption; }
    bool isAlarmShown() const;

public slots:
    void onSlotSetAsAlarmWindow(bool show);
    void onSlotSetAsAlarmWindow();

signals:
    void signalDoubleClick(TvwallSingleWnd *cell);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QString m_caption;
    QLabel *m_alarmFlag;
    std::unique_ptr<TvWallBindDetails> m_bindDetails;
    int m_number;
};

Q_DECLARE_METATYPE(TvwallSingleWnd *)
