#pragma once

#include <QWidget>

class GuestEditWindow;
class GuestTable;
class QPushButton;
class TickTimer;

// The blacklist page of the profile window: "Add" above the blacklisted persons, as many as
// the table's height holds. The list is first read 3000 ms after the page is built.
class BlackGuestWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kFirstReadMs = 3000;

    explicit BlackGuestWindow(QWidget *parent = nullptr);

    GuestTable *guestTable() const { return m_table; }
    QPushButton *addButton() const { return m_add; }
    TickTimer *firstReadTimer() const { return m_firstRead; }

public slots:
    void initblack();
    GuestEditWindow *openBlackForm();

private:
    GuestTable *m_table;
    QPushButton *m_add;
    TickTimer *m_firstRead;
};
