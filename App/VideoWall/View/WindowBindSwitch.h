#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class TriangleSwitchButton;

// The "Bind Details" tab at the bottom of the wall's control bar: it folds the source table
// of the selected window in and out.
class WindowBindSwitch : public QWidget
{
    Q_OBJECT

public:
    explicit WindowBindSwitch(QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    TriangleSwitchButton *arrow() const { return m_arrow; }
    QLabel *caption() const { return m_caption; }

public slots:
    // Shows the state without a signal.
    void setSwitchStatus(bool expanded);

signals:
    void signalExpand(bool expanded);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void toggle();

    QHBoxLayout *m_layout;
    QLabel *m_caption;
    TriangleSwitchButton *m_arrow;
    bool m_pressed = false;
    bool m_expanded = false;
};
