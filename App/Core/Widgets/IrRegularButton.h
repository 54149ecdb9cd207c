#pragma once

#include <QPixmap>
#include <QWidget>

// A button whose shape is its picture's opaque area; it reports 0 on a left press and 1 on
// the release, which the PTZ pad and the video windows use as press and release.
class IrRegularButton : public QWidget
{
    Q_OBJECT

public:
    explicit IrRegularButton(QWidget *parent = nullptr);

    void setPixmaps(const QString &normal, const QString &hover, const QString &pressed);

signals:
    void mouseClicked(int phase);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Loads a picture and takes its size and mask; a picture that does not load leaves the
    // button as it was.
    void takeShape(const QString &name);

    QString m_normal;
    QString m_hover;
    QString m_pressedName;
    QPixmap m_current;
    bool m_pressed = false;
    bool m_hovered = false;
};
