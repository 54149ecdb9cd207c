#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;

// Base of the modal pop-up dialogs: a frameless dialog with a soft shadow frame (translucent
// look) or a grey outline (plain look), a white body, a light-blue title band with a centred
// title, and a close button in the top-right corner.
class ShadowPop : public QDialog
{
    Q_OBJECT

public:
    explicit ShadowPop(QWidget *parent = nullptr, bool translucent = true);

    void setTitle(const QString &text);

signals:
    // The close button was clicked; emitted before the dialog closes.
    void signalClose();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    bool m_translucent;
    QPixmap m_shadowPicture;
    QPushButton *m_closeButton;
    QLabel *m_title;

private:
    void placeChildren(int titleTop);
};
