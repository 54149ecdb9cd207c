#pragma once

#include <QWidget>

class PTZStatusButton;
class QSlider;

// One lens row of the PTZ pad: minus, a fixed indicator with the row's picture, plus.
class Slider : public QWidget
{
    Q_OBJECT

public:
    explicit Slider(QWidget *parent = nullptr);

    // An empty path stands for the iris picture.
    void setHandleImages(const QString &normal, const QString &hover);
    QSlider *indicator() const { return m_indicator; }
    PTZStatusButton *minusButton() const { return m_minus; }
    PTZStatusButton *plusButton() const { return m_plus; }

signals:
    void plus(int on);
    void sub(int on);

public slots:
    void plusValueSlot(int on);
    void subValueSlot(int on);
    void plusValueSlot(bool);
    void subValueSlot(bool);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PTZStatusButton *m_minus;
    QSlider *m_indicator;
    PTZStatusButton *m_plus;
};
