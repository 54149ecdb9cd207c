#pragma once

#include <QWidget>

class QButtonGroup;
class QRadioButton;

// The analysis method of a bound channel: "picture" (1, the workstation sends captured faces)
// or "video" (2, the server takes the stream).
class SourceInTypeButton : public QWidget
{
    Q_OBJECT

public:
    enum Method { NoMethod = 0, Picture = 1, Video = 2 };

    explicit SourceInTypeButton(QWidget *parent = nullptr);

    // Checks the method's button without a signal; any other value checks neither.
    void setMethod(int method);
    int method() const;
    QRadioButton *pictureButton() const { return m_picture; }
    QRadioButton *videoButton() const { return m_video; }

signals:
    void signalSrcType(int method);

public slots:
    void onSlotClickedButtonFunc();

private:
    QButtonGroup *m_group;
    QRadioButton *m_picture;
    QRadioButton *m_video;
    // A method set by program is not remembered here, so a first click on it still counts.
    QRadioButton *m_lastClicked = nullptr;
};
