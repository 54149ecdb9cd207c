/*
 * Declares a switch that only reports which page was chosen; showing the page is left to whoever
 * connects to the signals.
 */
#pragma once

#include <QWidget>

class QPushButton;

// The device tab's left switch between the encoder, decoder and face-server pages.
class DeviceManageLeftWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DeviceManageLeftWidget(QWidget *parent = nullptr);

    QPushButton *encoderButton() const { return m_encoder; }
    QPushButton *decoderButton() const { return m_decoder; }
    QPushButton *verifyServerButton() const { return m_verifyServer; }
    static QString selectedStyle();
    static QString plainStyle();

signals:
    void decoderClicked();
    void encoderClicked();
    void verifyServerClicked();

public slots:
    // Calling one of these from code does the same as a click: the highlight moves and the signal
    // is emitted.
    void decoderslot();
    void encoderslot();
    void verifyServerslot();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void select(QPushButton *button);

    QPushButton *m_encoder;
    QPushButton *m_decoder;
    QPushButton *m_verifyServer;
};
