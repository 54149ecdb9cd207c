/*
 * Turns a device's pull-point notifications into alarm state changes handed to a callback. A
 * worker thread creates a subscription, then alternates pulls with renewals, and each pulled
 * message passes through a parser that updates state arrays kept by that thread. The report runs
 * on the same thread, and only when a message changed something. A failed exchange drops back to
 * creating a new subscription, while a stop sets a flag, cuts the pull short and wakes the retry
 * wait.
 */
#include "PullLoop.h"

#include "OmniDeviceSDK.h"

#include "lumora/Clock.h"

namespace odsdk {

namespace {

// Requested at creation and again at each renewal; half of it, 30000 ms, is the age at which the
// loop renews.
constexpr int64_t kSubscriptionSeconds = 60;
// A subscription that could not be made is tried again after this.
constexpr int64_t kRetryMs = 2000;

// The first item in document order whose Name is among names wins, whatever the order of names. A
// null parent gives a null string, so callers may pass a child that was not found.
QString simpleItem(const XmlNode *parent, const QStringList &names)
{
    if (!parent)
        return QString();
    for (const XmlNode *item : parent->all(QStringLiteral("SimpleItem")))
        if (names.contains(item->attribute(QStringLiteral("Name"))))
            return item->attribute(QStringLiteral("Value"));
    return QString();
}

} // namespace

int applyMessage(const XmlNode &notification, const QStringList &sources,
                 const QStringList &inputs, AlarmStates &states)
{
    QString topic = notification.textAt(QStringLiteral("Topic"));
    // Drops the namespace prefix: "tns1:VideoSource/MotionAlarm" becomes
    // "VideoSource/MotionAlarm". Without a colon indexOf gives -1, so mid(0) keeps the whole
    // topic.
    topic = topic.mid(topic.indexOf(QLatin1Char(':')) + 1);
    const XmlNode *message = notification.at(QStringLiteral("Message/Message"));
    if (!message)
        return 0;
    const XmlNode *source = message->child(QStringLiteral("Source"));
    const XmlNode *data = message->child(QStringLiteral("Data"));
    int type = 0;
    if (topic == QLatin1String("VideoSource/MotionAlarm")
        || topic == QLatin1String("RuleEngine/CellMotionDetector/Motion"))
        type = 3;
    else if (topic == QLatin1String("VideoSource/SignalLoss"))
        type = 4;
    else if (topic == QLatin1String("RuleEngine/TamperDetector/Tamper")
             || topic == QLatin1String("VideoSource/GlobalSceneChange/ImagingService"))
        type = 5;
    else if (topic == QLatin1String("Device/Trigger/DigitalInput"))
        type = 2;
    // A missing source needs no test here because simpleItem accepts null; data is dereferenced
    // below and does.
    if (type == 0 || !data || data->children.isEmpty())
        return 0;
    const QString token = type == 2
        ? simpleItem(source, {QStringLiteral("InputToken"), QStringLiteral("DigitalInputToken")})
        : simpleItem(source, {QStringLiteral("Source"), QStringLiteral("VideoSourceToken"),
                              QStringLiteral("VideoSourceConfigurationToken")});
    // The token's position in the device's list becomes the index into the state array, so both
    // must keep the same order. An empty token is refused even if the list holds an empty entry.
    const int index = type == 2 ? inputs.indexOf(token) : sources.indexOf(token);
    if (token.isEmpty() || index < 0)
        return 0;
    // The first item's value is taken whatever its Name. With no item the value stays empty and
    // reads as state 0.
    const QString value = data->all(QStringLiteral("SimpleItem")).isEmpty()
        ? QString()
        : data->all(QStringLiteral("SimpleItem")).front()->attribute(QStringLiteral("Value"));
    const int32_t state = value == QLatin1String("true") || value == QLatin1String("1") ? 1 : 0;
    std::vector<int32_t> &array = type == 2 ? states.inputs
        : type == 3                         ? states.motion
        : type == 4                         ? states.loss
                                            : states.shelter;
    // Makes the index valid even if the caller's array was empty or shorter; existing states are
    // kept and new ones start at 0.
    array.resize(size_t(type == 2 ? inputs.size() : sources.size()), 0);
    // A repeated state is not a change: a second "true" for the same token returns 0, and so does
    // a first "false" on a fresh array.
    if (array[size_t(index)] == state)
        return 0;
    array[size_t(index)] = state;
    return type;
}

PullLoop::PullLoop(std::shared_ptr<Device> device, int waitSeconds, Report report)
    : m_device(std::move(device)), m_waitSeconds(waitSeconds), m_report(std::move(report))
{
    // Started in the body, once the members that run() uses are initialised.
    m_thread = std::thread([this]() { run(); });
}

PullLoop::~PullLoop()
{
    // A std::thread destroyed while still joinable ends the program, so it must be joined or
    // detached first.
    stop();
}

void PullLoop::requestStop()
{
    // The flag is set before the cancel and the wake, so a thread released by either finds it set
    // and leaves its loop.
    m_stop = true;
    m_cancel.cancel();
    m_waiter.wake();
}

void PullLoop::pause(int64_t ms)
{
    // The deadline is fixed once, so an early wake resumes the remaining wait instead of starting
    // it over.
    const lumora::Due due = lumora::Due::atMonotonicMs(lumora::clock().monotonicMs() + ms);
    while (!m_stop && due.remainingMs() > 0)
        m_waiter.waitUntil(due);
}

void PullLoop::stop()
{
    // A repeated call is harmless: after a join or detach the thread is no longer joinable and the
    // function returns below.
    requestStop();
    if (!m_thread.joinable())
        return;
    // Stopped from its own report: the thread ends by itself after it.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void PullLoop::run()
{
    Device &device = *m_device;
    // Kept outside the subscription loop, so after a new subscription only differences from the
    // last known states are reported.
    AlarmStates states;
    states.motion.assign(size_t(device.channels()), 0);
    states.loss = states.shelter = states.motion;
    states.inputs.assign(size_t(device.inputs()), 0);
    while (!m_stop) {
        XmlNode reply;
        int code = device.call(device.events,
                               QStringLiteral("<tev:CreatePullPointSubscription>"
                                              "<tev:InitialTerminationTime>PT%1S"
                                              "</tev:InitialTerminationTime>"
                                              "</tev:CreatePullPointSubscription>")
                                   .arg(kSubscriptionSeconds),
                               reply);
        const QUrl address(reply.textAt(QStringLiteral("SubscriptionReference/Address")));
        // A relative address such as "/sub/1" is a valid QUrl but names no host to call, hence the
        // scheme test.
        if (code != 0 || !address.isValid() || address.scheme().isEmpty()) {
            m_answering = false;
            pause(kRetryMs);
            continue;
        }
        int64_t renewed = lumora::clock().monotonicMs();
        // Serves one subscription; leaving it by break goes straight to creating the next, as the
        // pause follows only a failed creation.
        while (!m_stop) {
            // Renewed well before its termination.
            if (lumora::clock().monotonicMs() - renewed > kSubscriptionSeconds * 1000 / 2) {
                // Age is tested only between pulls: one begun 29 s after the last renewal with a
                // 10 s wait puts the next renewal at about 39 s. The wait must therefore stay well
                // under 30 s for the renewal to precede the 60 s termination.
                code = device.call(address,
                                   QStringLiteral("<wsnt:Renew><wsnt:TerminationTime>PT%1S"
                                                  "</wsnt:TerminationTime></wsnt:Renew>")
                                       .arg(kSubscriptionSeconds),
                                   reply);
                if (code != 0) {
                    m_answering = false;
                    break;
                }
                renewed = lumora::clock().monotonicMs();
            }
            // Only the pull's wait is cut short by a stop: a subscription being made or renewed
            // is known when the stop comes, so it is unsubscribed.
            code = device.call(address,
                               QStringLiteral("<tev:PullMessages><tev:Timeout>PT%1S</tev:Timeout>"
                                              "<tev:MessageLimit>100</tev:MessageLimit>"
                                              "</tev:PullMessages>")
                                   .arg(m_waitSeconds),
                               reply, true, false, m_waitSeconds * 1000, &m_cancel);
            // A reply of another name counts as a failure even with code 0.
            const bool answered = code == 0 && reply.name == QLatin1String("PullMessagesResponse");
            m_answering = answered;
            if (!answered)
                break;
            for (const XmlNode *message : reply.all(QStringLiteral("NotificationMessage"))) {
                const int type = applyMessage(*message, device.sources(), device.inputTokens(),
                                              states);
                // The stop is tested again for each message, so the rest of a batch is applied but
                // no longer reported.
                if (type != 0 && !m_stop)
                    m_report(type, type == 2 ? states.inputs
                                   : type == 3 ? states.motion
                                   : type == 4 ? states.loss
                                               : states.shelter);
            }
        }
        // Not cut short by the stop: the device is told the subscription is gone.
        if (m_stop)
            device.call(address, QStringLiteral("<wsnt:Unsubscribe/>"), reply);
    }
}

} // namespace odsdk
