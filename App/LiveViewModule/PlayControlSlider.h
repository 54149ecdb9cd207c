#pragma once

#include <QWidget>

class QLabel;
class SliderClick;

// The playback progress slider shown above the control bar: elapsed and total time over a
// slider that jumps to where it is clicked.
class PlayControlSlider : public QWidget
{
    Q_OBJECT

public:
    explicit PlayControlSlider(QWidget *parent = nullptr);

    void setRange(int minimum, int maximum);
    void setValue(int value);
    int value() const;
    int minimum() const;
    int maximum() const;
    void setPlayedText(const QString &text);
    void setTotalText(const QString &text);
    QString playedText() const;
    QString totalText() const;
    SliderClick *slider() const { return m_slider; }

signals:
    void sliderMoved(int value);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onSlotSliderClick();

private:
    QLabel *m_played;
    QLabel *m_total;
    SliderClick *m_slider;
};
