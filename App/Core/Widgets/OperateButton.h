#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

// A caption with a 16 x 16 picture button beside it, for the action cell of a table row.
class OperateButton : public QWidget
{
    Q_OBJECT

public:
    explicit OperateButton(const QString &text, QWidget *parent = nullptr);

    // Pictures "name", "name_hover" and "name_press".
    void setPicName(const QString &name);

signals:
    // Queued after the picture's click, so a handler may delete the row and this cell.
    void clicked();

public slots:
    void button_clicked();

private:
    QHBoxLayout *m_layout;
    QLabel *m_caption;
    QPushButton *m_button;
};
