#pragma once

#include <QPushButton>
#include <QVariant>

// One button of a TabMenuWidget strip: its place in the strip and the data it stands for.
class TabMenuPushButton : public QPushButton
{
    Q_OBJECT

public:
    TabMenuPushButton(const QString &text, int index, const QVariant &data,
                      QWidget *parent = nullptr);

    int index() const { return m_index; }
    QVariant data() const { return m_data; }

signals:
    void signalSelected(int index);

private:
    int m_index;
    QVariant m_data;
};
