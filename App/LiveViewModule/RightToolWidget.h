#pragma once

#include <QWidget>

// The tool column at the right of a monitor page; framed on the left, right and bottom.
class RightToolWidget : public QWidget
{
    Q_OBJECT

public:
    explicit RightToolWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
