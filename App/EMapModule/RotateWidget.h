#pragma once

#include <QWidget>

class QPushButton;
class QSlider;

// The small dial that turns a camera on the map: a slider of 0 to 359 degrees with Save and
// Cancel. It deletes itself when it closes, however it closes.
class RotateWidget : public QWidget
{
    Q_OBJECT

public:
    explicit RotateWidget(QWidget *parent = nullptr);

    void setValue(int angle);
    int value() const;
    QSlider *slider() const { return m_slider; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void signalValueChanged(int angle);
    void signalSave(int angle);
    void signalNotSave();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Any close but Save puts the stored angle back, as Cancel does.
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_answered = false;
    QSlider *m_slider;
    QPushButton *m_save;
    QPushButton *m_cancel;
};
