#pragma once

#include "Database/SqlVisitorDatabase.h"
#include "Managers/MessageDispatcher.h"

#include <QList>
#include <QWidget>

#include <cstdint>

class AccessOperatorWidget;
class DEVICENOTICE;
class MatchResultWidget;
class TickTimer;
class VisitorCaptureWidget;
class VisitorRegisterListWidget;

// Record of a visit as the gate writes it.
using VisitorInfo = VisitorRegisterInfo;

// "Access registration": every face a camera captures is shown and listed; one at a time is
// compared with the enrolled persons through the logic engine (request 905). A guest who
// matches is shown, his visit written and the gate opened for two seconds; a blacklisted
// person is shown and the gate stays shut; nobody found asks for a manual release.
// GUI thread only.
class VisitorRegisterWidget : public QWidget, public MessageDispatcher
{
    Q_OBJECT

public:
    explicit VisitorRegisterWidget(QWidget *parent = nullptr);
    ~VisitorRegisterWidget() override;

    // The face alarms of the dispatch; the notice lives for the call.
    void dispatch(DEVICENOTICE *notice) override;

    bool isRegistered() const { return m_registered; }
    // A compare request was sent and neither answered nor timed out.
    bool compareOutstanding() const { return m_request != nullptr; }
    VisitorRegisterListWidget *listPanel() const { return m_list; }
    VisitorCaptureWidget *capturePanel() const { return m_capture; }
    MatchResultWidget *matchPanel() const { return m_match; }
    AccessOperatorWidget *operatorBar() const { return m_operator; }

public slots:
    // Replies of the engine; only the answers to this page's own compares are handled.
    void receiveSignalSlot(void *p);
    // The operator's manual release.
    void passSlot();
    // Switches the gate off again; run by the timer of the release that switched it on.
    void TurnOff();

private:
    void handleReply(const DEVICENOTICE &reply);
    void showNobody(const QString &text);
    // Opens the gate (output 1 on) and starts its own timer that switches it off.
    void releaseGate(int deviceId);
    // A compare unanswered for too long stops holding up the next; its array waits for
    // its reply, since the engine may still read it.
    void expireCompare();
    static void freeReplyArrays(const DEVICENOTICE &reply);

    int m_layout = 0;
    bool m_registered = false;
    // The feature array of the outstanding compare; its address is the request's value.
    float *m_request = nullptr;
    int64_t m_requestSentMs = 0;
    QList<float *> m_expired;
    SqlVisitorDatabase m_store;
    VisitorRegisterListWidget *m_list;
    VisitorCaptureWidget *m_capture;
    MatchResultWidget *m_match;
    AccessOperatorWidget *m_operator;
};
