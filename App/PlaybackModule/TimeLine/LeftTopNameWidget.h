#pragma once

#include <QWidget>

class QLabel;

// The title cell above the window column.
class LeftTopNameWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LeftTopNameWidget(QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }

private:
    QLabel *m_label;
};
