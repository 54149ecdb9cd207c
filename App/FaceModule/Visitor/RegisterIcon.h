#pragma once

#include <QWidget>

class QLabel;
class QPixmap;

// One entry of the capture list: a time caption over the captured face.
class RegisterIcon : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 210;
    static constexpr int kHeight = 185;

    // The caption reads "Time:" and the time; the picture is shown when the file loads.
    RegisterIcon(const QString &time, const QString &picturePath, QWidget *parent = nullptr);

    // Shown scaled to the picture's place, unless null.
    void setPixmap(const QPixmap &picture);
    // The caption becomes "Time" and the time (an entry made from picture bytes).
    void setTime(const QString &time);

    QLabel *timeLabel() const { return m_time; }
    QLabel *pictureLabel() const { return m_picture; }

private:
    QLabel *m_time;
    QLabel *m_picture;
};
