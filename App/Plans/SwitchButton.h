#pragma once

#include <QWidget>

class QPushButton;

// The on/off picture switch of a plan row. A click toggles it and says which way it went;
// setSwitchOn() only shows a state.
class SwitchButton : public QWidget
{
    Q_OBJECT

public:
    static const char *const kOnPicture;
    static const char *const kOffPicture;

    explicit SwitchButton(QWidget *parent = nullptr);

    void setSwitchOn(bool on);
    bool isSwitchOn() const { return m_on; }
    QPushButton *button() const { return m_button; }

signals:
    void clicked();
    void signalturnOn();
    void signalturnOff();

public slots:
    void clickedSlot();

private:
    void showPicture();

    QPushButton *m_button;
    bool m_on = false;
};
