#pragma once

#include <QPixmap>
#include <QWidget>

class QPushButton;

// One stored face picture, 160 x 200, in a frameless application-modal window with a close
// cross; deleted when closed.
class Picwindow : public QWidget
{
    Q_OBJECT

public:
    explicit Picwindow(QWidget *parent = nullptr);

    // A file that does not load leaves only the border and the cross.
    void setPicture(const QString &path);
    QPixmap picture() const { return m_picture; }
    QPushButton *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QPushButton *m_close;
};
