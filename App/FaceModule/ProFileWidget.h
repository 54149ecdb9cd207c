#pragma once

#include "FaceWindowPage.h"

class BlackGuestWindow;
class GuestInfoWindow;
class NTabTitle;
class QStackedWidget;

// The profile page: the guest list by organisation ("Guest") and the blacklist ("Black")
// under a tab title. Floating, it draws its own title bar with Return, Max and Close and is
// dragged by its free area.
class ProFileWidget : public FaceWindowPage
{
    Q_OBJECT

public:
    explicit ProFileWidget(QWidget *parent = nullptr);

    NTabTitle *tabTitle() const { return m_tabTitle; }
    QStackedWidget *pageStack() const { return m_stack; }
    GuestInfoWindow *guestPage() const { return m_guestPage; }
    BlackGuestWindow *blackPage() const { return m_blackPage; }

private:
    NTabTitle *m_tabTitle;
    QStackedWidget *m_stack;
    GuestInfoWindow *m_guestPage;
    BlackGuestWindow *m_blackPage;
};
