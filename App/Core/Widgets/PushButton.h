#pragma once

#include <QPushButton>

// A button that is a picture: the base name in the normal state, the base name with "_hover"
// under the cursor and with "_pressed" while the left button is held. It takes the picture's
// size; the keyboard never activates it.
class PushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit PushButton(QWidget *parent = nullptr);

    void setPicName(const QString &name);
    QString picName() const { return m_picName; }
    void setMaskEnabled(bool enabled);
    void setTextVisible(bool visible);
    // The horizontal part places the caption; it is always centred vertically.
    void setTextAlignment(int flags);
    // Back to the normal picture, for owners that moved the button from under the cursor.
    void resetState();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum State { Normal = 0, Hover = 1, Pressed = 2 };

    QPixmap currentPicture() const;

    int m_state = Normal;
    QString m_picName;
    bool m_mouseDown = false;
    bool m_textVisible = false;
    int m_textAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    bool m_maskEnabled = false;
};
