#pragma once

#include <QPushButton>

// The arrow of the bind-details tab: a small triangle pointing up while the table is open.
class TriangleSwitchButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TriangleSwitchButton(QWidget *parent = nullptr);

    void setUp(bool up) { m_up = up; }
    bool isUp() const { return m_up; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_up = false;
};
