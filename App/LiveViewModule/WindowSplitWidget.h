#pragma once

#include <QList>
#include <QWidget>

class QPushButton;

// The split pop-up of the playback control bar: six buttons for 1, 4, 9, 16, 25 and 36
// windows in a small frameless column.
class WindowSplitWidget : public QWidget
{
    Q_OBJECT

public:
    explicit WindowSplitWidget(QWidget *parent = nullptr);

    QList<QPushButton *> buttons() const { return m_buttons; }

signals:
    void signalSplitWnd(int num);

public slots:
    void onSlotButtonClicked();

private:
    QList<QPushButton *> m_buttons;
};
