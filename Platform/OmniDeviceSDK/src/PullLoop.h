#pragma once

#include "Device.h"

#include "lumora/ClockWaiter.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace odsdk {

// The alarm states of one login as its pull-point messages set them.
struct AlarmStates
{
    std::vector<int32_t> motion, loss, shelter, inputs;
};

// Applies one NotificationMessage; the kind (2, 3, 4 or 5) whose state changed, or 0 when the
// message is unknown, names an unknown token or changes nothing.
int applyMessage(const XmlNode &message, const QStringList &sources, const QStringList &inputs,
                 AlarmStates &states);

// One login's pull-point subscription on a thread of its own: created, renewed before its
// termination, pulled in a loop, unsubscribed when stopped.
class PullLoop
{
public:
    // Called with no lock held: the kind and the whole state array of that kind.
    using Report = std::function<void(int type, const std::vector<int32_t> &states)>;

    // A pull waits at most waitSeconds for messages.
    PullLoop(std::shared_ptr<Device> device, int waitSeconds, Report report);
    ~PullLoop();
    // Asks the loop to end without waiting for it, cutting a pull short; stop() then joins it.
    void requestStop();
    void stop();
    // True while the loop's exchanges answer: from the first pull answered to the next
    // exchange that failed. A pull held by the device keeps the answer before it.
    bool answering() const { return m_answering; }

private:
    void run();
    // Waits on the shared clock, or until a stop is asked for.
    void pause(int64_t ms);

    std::shared_ptr<Device> m_device;
    const int m_waitSeconds;
    Report m_report;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_answering{false};
    SoapCancel m_cancel;
    lumora::ClockWaiter m_waiter;
    std::thread m_thread;
};

} // namespace odsdk
