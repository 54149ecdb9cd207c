#pragma once

#include "FaceWindowPage.h"

class BottomWidget;
class QStackedWidget;
class VisitorCtrlBar;
class VisitorLogingQueryWidget;
class VisitorRegisterWidget;

// The visitor page: "Access registration" (the gate's capture, compare and release) and
// "Access record" (the visits looked up and exported) under a tab bar, the alarm status bar
// along the bottom.
class VisitorSystemWidget : public FaceWindowPage
{
    Q_OBJECT

public:
    // The status bar's clicks go to `parent`, the main window, when it has their slots.
    explicit VisitorSystemWidget(QWidget *parent = nullptr);

    VisitorCtrlBar *ctrlBar() const { return m_ctrlBar; }
    VisitorRegisterWidget *registerPage() const { return m_register; }
    VisitorLogingQueryWidget *recordPage() const { return m_records; }
    BottomWidget *statusBar() const { return m_statusBar; }
    QStackedWidget *pageStack() const { return m_stack; }

public slots:
    void showRecordInOutPageSlot();
    void showRegisterInOutPageSlot();
    void changeCurrentTimeSlot(int index);

private:
    VisitorCtrlBar *m_ctrlBar;
    VisitorRegisterWidget *m_register;
    VisitorLogingQueryWidget *m_records;
    BottomWidget *m_statusBar;
    QStackedWidget *m_stack;
};
