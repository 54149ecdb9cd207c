#pragma once

#include <QWidget>

class QLabel;
class QSpinBox;

// The interval cell of a plan-view table row: "Time(S)" and a seconds box. A press on the box's
// frame or step buttons selects the row instead of stepping; keys, the wheel and the text
// field still change the value.
class SpinBox : public QWidget
{
    Q_OBJECT

public:
    explicit SpinBox(QWidget *parent = nullptr);

    void setRow(int row) { m_row = row; }
    int row() const { return m_row; }
    void setMinimum(int minimum);
    void setValue(int value);
    int value() const;
    QSpinBox *spinBox() const { return m_spin; }
    QLabel *label() const { return m_label; }

signals:
    void valueChanged(int row, int value);
    void selectCurIndex(int row);

public slots:
    void valueChangedSlot(int value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_label = nullptr;
    QSpinBox *m_spin = nullptr;
    int m_row = 0;
};
