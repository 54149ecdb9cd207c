#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

// The latest capture at the gate in large, with its time and type.
class VisitorCaptureWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VisitorCaptureWidget(QWidget *parent = nullptr);

    // The information line: "Time:", the time, " Type:", the type.
    void setInfo(const QString &time, const QString &type);
    // Nothing for an empty path or a file that does not load.
    void setPicturePath(const QString &path);
    // Nothing without bytes or for bytes that do not decode as JPEG.
    void setPictureData(const char *bytes, int length);

    QLabel *pictureLabel() const { return m_picture; }
    QLabel *infoLabel() const { return m_info; }
    QPixmap picture() const { return m_pixmap; }

private:
    void showPicture(const QPixmap &picture);

    QLabel *m_caption;
    QLabel *m_picture;
    QLabel *m_info;
    QPixmap m_pixmap;
};
