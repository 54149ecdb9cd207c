#pragma once

#include <QPixmap>
#include <QToolButton>

class QPushButton;

// The shell's picture tool button with a caption under the picture: a soft highlight while
// pressed, an optional small close button, and a drag-out once dragged far enough.
class ToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ToolButton(const QString &picture, QWidget *parent = nullptr);

    void setPressed(bool pressed);
    bool isPressed() const { return m_pressed; }
    void showCloseButton();
    void setDragEnabled(bool enabled = true);

signals:
    void closeButtonClicked();
    void dragOut();

public slots:
    void close_buttonClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *m_closeButton;
    QPixmap m_picture;
    QPoint m_pressGlobal;
    QPoint m_pressLocal;
    bool m_dragEnabled = false;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_mouseDown = false;
    bool m_gradientEnabled = true;
};
