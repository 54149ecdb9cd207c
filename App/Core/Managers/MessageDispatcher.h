#pragma once

class DEVICENOTICE;

// What a subscriber of the alarm dispatch implements beside its widget or manager base. Kind 0
// is served only while the pop-up switch is on; any other kind always.
class MessageDispatcher
{
public:
    MessageDispatcher() = default;
    // Leaves the dispatch if it still exists, so no batch reaches a destroyed subscriber.
    virtual ~MessageDispatcher();
    MessageDispatcher(const MessageDispatcher &) = delete;
    MessageDispatcher &operator=(const MessageDispatcher &) = delete;

    // GUI thread. The notice stays valid for the call; AddRef it to keep it.
    virtual void dispatch(DEVICENOTICE *notice) = 0;

    int kind = 0;
};
