#pragma once

#include <QPushButton>

// One tab of TabWidget; it knows the stack index of its page.
class TabPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TabPushButton(QWidget *parent = nullptr);

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

signals:
    void signalSelected(int index);

private:
    int m_index = -1;
};
