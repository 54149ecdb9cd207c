#pragma once

#include "Device.h"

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

    PullLoop(std::shared_ptr<Device> device, Report report);
    ~PullLoop();
    // Asks the loop to end without waiting for it; stop() then joins it.
    void requestStop() { m_stop = true; }
    void stop();

private:
    void run();

    std::shared_ptr<Device> m_device;
    Report m_report;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace odsdk
