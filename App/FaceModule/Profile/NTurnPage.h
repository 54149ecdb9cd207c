#pragma once

#include <QWidget>

class QPushButton;

// The page turner under a table of the profile page: "Pre" and "Next". The table keeps the
// page number and its limits; the turner only says which way.
class NTurnPage : public QWidget
{
    Q_OBJECT

public:
    explicit NTurnPage(QWidget *parent = nullptr);

    QPushButton *preButton() const { return m_pre; }
    QPushButton *nextButton() const { return m_next; }

signals:
    void signalTurnPage(int page);
    void signalNextPage();
    void signalPrePage();

private:
    QPushButton *m_pre;
    QPushButton *m_next;
};
