#pragma once

#include <QPushButton>
#include <QVariant>

// A checkable button that stands for a table row and reports the row with its new state.
class ToggleButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ToggleButton(QWidget *parent = nullptr);

    void setData(const QVariant &value) { m_data = value; }
    QVariant data() const { return m_data; }

signals:
    void onSignalFavorate(int row, bool checked);

public slots:
    void onSlotToggled(bool checked);

private:
    QVariant m_data;
};
