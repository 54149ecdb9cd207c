/*
 * Simulates an ONVIF camera behind SOAP requests. handle() maps the path to a service, parses the
 * body, authorizes the caller and passes the action to one service method, whose reply it wraps as
 * an answer or a fault. PTZ and focus positions are not driven by a timer: advance() works them
 * out from speed and elapsed time when a channel is used. alarm() feeds the queues of the live
 * subscriptions, which clients empty by pulling; a pull that finds nothing is held by the caller
 * and finished through completePull(). Search and replay answer from the configured recordings.
 */
#include "OnvifCamera.h"

#include "lumora/Clock.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace devsim {
namespace onvif {

namespace {
// These limits bound what a long run can pile up: logged actions, PTZ operations per channel and
// undelivered messages per subscription. When a list is over its limit, its oldest entry goes.
constexpr size_t kActionsKept = 16;
constexpr size_t kOperationsKept = 16;
constexpr size_t kQueueKept = 1000;
constexpr int64_t kMaxPullMs = 60000;
constexpr int kDefaultResults = 100;
constexpr int64_t kDefaultTerminationSeconds = 60;
const char *const kDataPresent = "tns1:RecordingHistory/Track/DataPresent";

// Monotonic milliseconds serve for elapsed time: movement, account locks and the deadline of a
// held pull. Times that clients see come from deviceSeconds(), so the two must not be mixed.
int64_t nowMs()
{
    return lumora::clock().monotonicMs();
}

// Six significant digits without trailing zeros: 0.5 stays 0.5 and a third becomes 0.333333.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

double clamp(double value, double low, double high)
{
    return std::max(low, std::min(high, value));
}

// Keeps the one-line state answers easy to split. Blanks, commas, semicolons, parentheses and line
// breaks from a client become underscores, and the text is cut to 64 characters: "Gate 1,left" is
// logged as Gate_1_left.
QString sanitizeForLog(const QString &text)
{
    QString out = text.left(64);
    out.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.:/-]")), QStringLiteral("_"));
    return out;
}
} // namespace

// Asking Qt for UTC makes the text end in Z, the form that clients expect of device times: second
// 0 gives 1970-01-01T00:00:00Z.
QString utcText(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

// Reads the day and time part of an xs:duration. PT1M30.5S adds up to 90.5 seconds and gives
// 90500; a part that is absent counts as 0. Years, months and negative durations do not match and
// return false, with ms left as it was.
bool parseDurationMs(const QString &text, int64_t &ms)
{
    static const QRegularExpression duration(QStringLiteral(
        "^P(?:(\\d+)D)?(?:T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+(?:\\.\\d+)?)S)?)?$"));
    const QRegularExpressionMatch match = duration.match(text.trimmed());
    // The parts are optional in the pattern, so a bare P or PT would match and pass as zero
    // seconds. They are refused here by name.
    if (!match.hasMatch() || text.trimmed() == QLatin1String("P")
        || text.trimmed() == QLatin1String("PT"))
        return false;
    const double total = match.captured(1).toDouble() * 86400 + match.captured(2).toDouble() * 3600
        + match.captured(3).toDouble() * 60 + match.captured(4).toDouble();
    // The limit of 366 days also keeps the conversion to milliseconds far inside the range of
    // int64_t, however many digits the client sends.
    if (total > 366.0 * 86400)
        return false;
    ms = int64_t(std::llround(total * 1000));
    return true;
}

// A duration is tried first and counts from now: PT5M at second 1000 gives 1300. Fractions of a
// second are dropped, so PT1.5S adds 1. Other text must be an ISO date and time. On false, seconds
// is unchanged, and callers rely on that to keep their default.
bool parseTimeOrDuration(const QString &text, int64_t now, int64_t &seconds)
{
    int64_t ms = 0;
    if (parseDurationMs(text, ms)) {
        seconds = now + ms / 1000;
        return true;
    }
    const QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!time.isValid())
        return false;
    seconds = time.toSecsSinceEpoch();
    return true;
}

// Reads the ONVIF keys of one device entry. On false, error names the device and the key, and
// config may already hold some of the values, so it should not be used then.
bool parseOnvifConfig(const DeviceConfig &device, const DeviceStreamConfig &streams,
                      OnvifConfig &config, QString &error)
{
    const QString where = QStringLiteral("device \"%1\"").arg(QString::fromStdString(device.name));
    const QJsonObject &raw = device.raw;
    const QJsonValue rtsp = raw.value(QLatin1String("rtspPort"));
    if (!rtsp.isUndefined()) {
        // The default of -1 and the comparison with the truncated value refuse what is not a port:
        // 554.5 becomes 554, which differs, and is rejected. Port 0 is accepted.
        const double port = rtsp.toDouble(-1);
        if (!rtsp.isDouble() || port != double(int(port)) || port < 0 || port > 65535) {
            error = where + QStringLiteral(": \"rtspPort\" must be a whole number from 0 to 65535");
            return false;
        }
        config.rtspPort = int(port);
    }
    // toBool() below falls back to its default for a value of another type. Without this check a
    // setting such as "ptz": "no" would quietly count as true.
    for (const char *key : {"ptz", "search", "services"}) {
        const QJsonValue value = raw.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isBool()) {
            error = where + QStringLiteral(": \"%1\" must be true or false").arg(QLatin1String(key));
            return false;
        }
    }
    config.ptz = raw.value(QLatin1String("ptz")).toBool(true);
    // Without the key, search and replay are offered exactly when the device has recordings.
    config.search = raw.value(QLatin1String("search")).toBool(!streams.recordings.empty());
    config.services = raw.value(QLatin1String("services")).toBool(true);
    const QString auth = raw.value(QLatin1String("auth")).toString(QStringLiteral("wsse"));
    if (auth == QLatin1String("wsse"))
        config.auth = AuthMode::WsSecurity;
    else if (auth == QLatin1String("http-digest"))
        config.auth = AuthMode::HttpDigest;
    else if (auth == QLatin1String("any"))
        config.auth = AuthMode::Any;
    else {
        error = where + QStringLiteral(": \"auth\" must be wsse, http-digest or any");
        return false;
    }
    // profilesXml() states H264 as the encoding of each profile, so a clip of another codec would
    // contradict what clients are told.
    for (const auto &channel : streams.profiles) {
        for (const ClipSpec &spec : channel) {
            if (spec.codec != VideoCodec::H264) {
                error = where + QStringLiteral(": an ONVIF device streams H.264 only");
                return false;
            }
        }
    }
    return true;
}

// Sizes the per-channel state from the device entry. m_ptz.size() serves as the channel count from
// here on, and the motion, loss and tamper flags have one entry per channel, so these four must
// keep the same length. Negative counts in the config become 0.
OnvifCamera::OnvifCamera(const DeviceConfig &device, const DeviceStreamConfig &streams,
                         const OnvifConfig &onvif)
    : m_device(device), m_streams(streams), m_onvif(onvif),
      m_digest(QStringLiteral("devsim ") + QString::fromStdString(device.name))
{
    m_account.user = device.user;
    m_account.password = device.password;
    m_account.lockAttempts = device.lockAttempts;
    m_account.lockSeconds = device.lockSeconds;
    m_ptz.resize(size_t(std::max(device.channels, 0)));
    // advance() measures from this time, so it must hold a real clock reading before the first
    // request.
    for (PtzChannel &channel : m_ptz)
        channel.updatedMs = nowMs();
    m_motion.assign(m_ptz.size(), false);
    m_videoLoss.assign(m_ptz.size(), false);
    m_tamper.assign(m_ptz.size(), false);
    m_inputs.assign(size_t(std::max(device.alarmInputs, 0)), false);
}

// The ports become part of the service, pull point, stream and replay addresses handed to clients,
// so they must be set before a request that returns such an address.
void OnvifCamera::setPorts(int httpPort, int rtspPort)
{
    m_httpPort = httpPort;
    m_rtspPort = rtspPort;
}

QString OnvifCamera::endpoint() const
{
    // Stable per device name: the same device keeps its address across runs.
    const QByteArray hash =
        QCryptographicHash::hash("devsim-onvif:" + QByteArray::fromStdString(m_device.name),
                                 QCryptographicHash::Sha1)
            .toHex();
    // A SHA-1 hash has 40 hex digits. The first 32 are cut into groups of 8, 4, 4, 4 and 12 to
    // give the shape of a UUID, and the last 8 are not used.
    return QStringLiteral("urn:uuid:%1-%2-%3-%4-%5")
        .arg(QString::fromLatin1(hash.mid(0, 8)), QString::fromLatin1(hash.mid(8, 4)),
             QString::fromLatin1(hash.mid(12, 4)), QString::fromLatin1(hash.mid(16, 4)),
             QString::fromLatin1(hash.mid(20, 12)));
}

// Wall-clock seconds since 1970. Token ages, subscription ends and message times are measured on
// this one clock, so they can be compared with each other.
int64_t OnvifCamera::deviceSeconds() const
{
    return lumora::clock().wallSeconds();
}

// Adds an entry such as GetProfiles:ok to the log that onvifState() prints. The log keeps the
// latest 16.
void OnvifCamera::note(const QString &action, const QString &outcome)
{
    m_actions.push_back(sanitizeForLog(action).toStdString() + ":"
                        + sanitizeForLog(outcome).toStdString());
    if (m_actions.size() > kActionsKept)
        m_actions.pop_front();
}

// Expects the path without a leading slash. onvif/media_service gives media_service, while
// onvif/pullpoint/7 gives pullpoint and leaves the number to handle(). An empty result means that
// there is no such service.
QString OnvifCamera::service(const QString &path) const
{
    static const QStringList services = {
        QStringLiteral("device_service"), QStringLiteral("media_service"),
        QStringLiteral("ptz_service"), QStringLiteral("imaging_service"),
        QStringLiteral("deviceio_service"), QStringLiteral("events_service"),
        QStringLiteral("search_service"), QStringLiteral("replay_service")};
    if (!path.startsWith(QLatin1String("onvif/")))
        return QString();
    const QString name = path.mid(6);
    if (services.contains(name))
        return name;
    if (name.startsWith(QLatin1String("pullpoint/")))
        return QStringLiteral("pullpoint");
    return QString();
}

// Builds a fault and logs it in one step. Subcodes run from general to specific, so the last one
// goes into the log, or the code itself when there are none.
SoapAnswer OnvifCamera::fault(int status, const QString &code, const QStringList &subcodes,
                              const QString &reason, const QString &action)
{
    SoapAnswer answer;
    answer.status = status;
    answer.body = soapFault(code, subcodes, reason);
    note(action, subcodes.isEmpty() ? code : subcodes.last());
    return answer;
}

// The log entry is made here, so a reply must pass through this method once; completePull() does
// the same for a pull that was held.
SoapAnswer OnvifCamera::ok(const QString &body, const QString &action)
{
    SoapAnswer answer;
    answer.body = soapEnvelope(body);
    note(action, QStringLiteral("ok"));
    return answer;
}

// Decides by the configured mode whether the HTTP header, the token in the SOAP header or both may
// prove the account. When it returns false, refusal holds the complete answer and the outcome is
// already logged, so the caller has nothing to add.
bool OnvifCamera::authorize(const QByteArray &method, const QByteArray &authorization,
                            const SoapRequest &request, SoapAnswer &refusal,
                            const QString &action)
{
    const int64_t now = nowMs();
    const bool digestAllowed = m_onvif.auth != AuthMode::WsSecurity;
    const bool tokenAllowed = m_onvif.auth != AuthMode::HttpDigest;
    // A header that was sent decides alone: when it fails, the token is not tried as a second
    // chance, so one request cannot count two failures against the account.
    if (digestAllowed && !authorization.isEmpty()) {
        const AuthResult result = m_digest.check(authorization, method, m_account, now);
        if (result == AuthResult::Ok)
            return true;
        refusal = SoapAnswer();
        refusal.status = 401;
        // The refusal carries a new challenge, so a client whose nonce was too old can repeat the
        // request at once with the fresh one.
        refusal.headers.append(qMakePair(QByteArray("WWW-Authenticate"), m_digest.challenge(true)));
        refusal.body = soapFault(QStringLiteral("env:Sender"),
                                 {QStringLiteral("ter:NotAuthorized")},
                                 UsernameTokenCheck::reason(result));
        note(action, QStringLiteral("digest-refused"));
        return false;
    }
    if (tokenAllowed) {
        const AuthResult result =
            m_tokens.check(request.header, m_account, deviceSeconds(), now);
        if (result == AuthResult::Ok)
            return true;
        // When both ways are allowed, a request with no complete token falls through to the 401
        // below, which invites the client to use HTTP Digest. A token that was complete but wrong
        // gets a 400 here, and so does a missing token when tokens are the sole way.
        if (!(digestAllowed && result == AuthResult::Missing)) {
            refusal = fault(400, QStringLiteral("env:Sender"),
                            {QStringLiteral("ter:NotAuthorized")},
                            UsernameTokenCheck::reason(result), action);
            return false;
        }
    }
    refusal = SoapAnswer();
    refusal.status = 401;
    refusal.headers.append(qMakePair(QByteArray("WWW-Authenticate"), m_digest.challenge(true)));
    refusal.body = soapFault(QStringLiteral("env:Sender"), {QStringLiteral("ter:NotAuthorized")},
                             QStringLiteral("HTTP Digest authentication is required"));
    note(action, QStringLiteral("challenge"));
    return false;
}

// The order of the checks matters: path, HTTP method and SOAP form come before the login, and the
// login comes before the answer whether a service is switched on. A dash stands in the log for an
// action that is not known yet.
SoapAnswer OnvifCamera::handle(const QString &path, const QByteArray &method,
                               const QByteArray &authorization, const QByteArray &body)
{
    const QString name = service(path);
    if (name.isEmpty()) {
        SoapAnswer answer = fault(404, QStringLiteral("env:Sender"),
                                  {QStringLiteral("ter:InvalidArgVal")},
                                  QStringLiteral("no service at this path"), QStringLiteral("-"));
        return answer;
    }
    if (method != "POST") {
        SoapAnswer answer = fault(405, QStringLiteral("env:Sender"),
                                  {QStringLiteral("ter:InvalidArgVal")},
                                  QStringLiteral("SOAP requests are POSTed"), QStringLiteral("-"));
        answer.headers.append(qMakePair(QByteArray("Allow"), QByteArray("POST")));
        return answer;
    }
    SoapRequest request;
    QString error;
    if (!readSoapRequest(body, request, error))
        return fault(400, QStringLiteral("env:Sender"), {QStringLiteral("ter:WellFormed")},
                     error, QStringLiteral("-"));
    const XmlElement &action = *request.action;
    const QString actionName = action.name;
    // Clients call these before they can log in. A UsernameToken needs a Created time near the
    // device clock, so the clock must be readable without one, and the other two tell where the
    // services are.
    static const QStringList preAuth = {QStringLiteral("GetSystemDateAndTime"),
                                        QStringLiteral("GetServices"),
                                        QStringLiteral("GetCapabilities")};
    // The path and the namespace must fit as well as the name, so an action of the same name sent
    // to another service still needs a login.
    const bool open = name == QLatin1String("device_service") && action.ns == QLatin1String(ns::device)
        && preAuth.contains(actionName);
    SoapAnswer refusal;
    if (!open && !authorize(method, authorization, request, refusal, actionName))
        return refusal;

    // The same two flags decide what servicesXml() and capabilitiesXml() list. A client that calls
    // a switched-off service anyway gets this fault instead of an answer.
    if ((name == QLatin1String("ptz_service") && !m_onvif.ptz)
        || ((name == QLatin1String("search_service") || name == QLatin1String("replay_service"))
            && !m_onvif.search))
        return fault(400, QStringLiteral("env:Receiver"),
                     {QStringLiteral("ter:ActionNotSupported"),
                      name == QLatin1String("ptz_service") ? QStringLiteral("ter:PTZNotSupported")
                                                          : QStringLiteral("ter:NoSuchService")},
                     QStringLiteral("the device does not offer this service"), actionName);

    // The service methods share one convention: a body in reply is success, a text in error is a
    // bad argument, and an empty reply without an error is an unknown action. deviceService() also
    // clears known. An action whose namespace does not fit its path ends as unknown too.
    QString reply;
    error.clear();
    bool known = true;
    const QString actionNs = action.ns;
    auto namespaceIs = [&](const char *wanted) { return actionNs == QLatin1String(wanted); };
    if (name == QLatin1String("device_service") && namespaceIs(ns::device))
        reply = deviceService(actionName, action, known);
    else if (name == QLatin1String("media_service") && namespaceIs(ns::media))
        reply = mediaService(actionName, action, error);
    else if (name == QLatin1String("deviceio_service") && namespaceIs(ns::deviceIo)
             && actionName == QLatin1String("GetDigitalInputs")) {
        // The tokens di0, di1 and so on are the same ones that alarm() and presentState() put into
        // input messages, so a client can match an event to its input.
        for (size_t i = 0; i < m_inputs.size(); ++i)
            reply += QStringLiteral("<tmd:DigitalInputs token=\"di%1\" IdleState=\"open\"/>")
                         .arg(i);
        reply = QStringLiteral("<tmd:GetDigitalInputsResponse>%1</tmd:GetDigitalInputsResponse>")
                    .arg(reply);
    } else if (name == QLatin1String("ptz_service") && namespaceIs(ns::ptz))
        reply = ptzService(actionName, action, error);
    else if (name == QLatin1String("imaging_service") && namespaceIs(ns::imaging))
        reply = imagingService(actionName, action, error);
    else if (name == QLatin1String("events_service") && namespaceIs(ns::events))
        reply = eventService(actionName, action, error);
    else if (name == QLatin1String("pullpoint")) {
        // No namespace is tested here because a pull point takes actions of two: PullMessages
        // belongs to the events namespace, Renew and Unsubscribe to the notification one.
        // pullPointService() tests it per action.
        SoapAnswer answer;
        const int id = path.mid(int(qstrlen("onvif/pullpoint/"))).toInt();
        reply = pullPointService(id, actionName, action, error, answer);
        // Nothing is ready to send yet. The caller keeps the connection open and asks
        // completePull() later, using the id, deadline and limit in the answer. This must come
        // before the test for an empty reply, which would turn the wait into a fault.
        if (answer.holdSubscription) {
            note(actionName, QStringLiteral("held"));
            return answer;
        }
    } else if (name == QLatin1String("search_service") && namespaceIs(ns::search))
        reply = searchService(actionName, action, error);
    else if (name == QLatin1String("replay_service") && namespaceIs(ns::replay))
        reply = replayService(actionName, action, error);
    else
        known = false;
    // An error is tested first, because the service methods return an empty reply along with it
    // and the next test would report an unknown action instead of the reason.
    if (!error.isEmpty())
        return fault(400, QStringLiteral("env:Sender"), {QStringLiteral("ter:InvalidArgVal")},
                     error, actionName);
    if (!known || reply.isEmpty())
        return fault(400, QStringLiteral("env:Receiver"),
                     {QStringLiteral("ter:ActionNotSupported")},
                     QStringLiteral("the service does not know this action"), actionName);
    return ok(reply, actionName);
}

// Lists the services with their addresses. The capability block of a service is filled in when the
// client asked for it and is left out otherwise.
QString OnvifCamera::servicesXml(bool capabilities) const
{
    struct Entry { const char *ns; const char *path; const char *caps; };
    std::vector<Entry> entries = {
        {ns::device, "device_service",
         "<tds:Capabilities><tds:Security UsernameToken=\"true\" HttpDigest=\"true\"/>"
         "</tds:Capabilities>"},
        {ns::media, "media_service",
         "<trt:Capabilities><trt:StreamingCapabilities RTP_TCP=\"true\" RTP_RTSP_TCP=\"true\" "
         "RTPMulticast=\"false\"/></trt:Capabilities>"},
        {ns::deviceIo, "deviceio_service", "<tmd:Capabilities/>"},
        {ns::imaging, "imaging_service", "<timg:Capabilities/>"},
        {ns::events, "events_service",
         "<tev:Capabilities WSPullPointSupport=\"true\" WSSubscriptionPolicySupport=\"false\"/>"},
    };
    // PTZ, search and replay appear under the same flags by which handle() refuses them, so a
    // client is not sent to a service that turns it away.
    if (m_onvif.ptz)
        entries.push_back({ns::ptz, "ptz_service", "<tptz:Capabilities/>"});
    if (m_onvif.search) {
        entries.push_back({ns::search, "search_service", "<tse:Capabilities/>"});
        entries.push_back({ns::replay, "replay_service", "<trp:Capabilities/>"});
    }
    QString text;
    for (const Entry &entry : entries)
        text += QStringLiteral("<tds:Service><tds:Namespace>%1</tds:Namespace>"
                               "<tds:XAddr>http://127.0.0.1:%2/onvif/%3</tds:XAddr>%4"
                               "<tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor>"
                               "</tds:Version></tds:Service>")
                    .arg(QLatin1String(entry.ns))
                    .arg(m_httpPort)
                    .arg(QLatin1String(entry.path),
                         capabilities ? QLatin1String(entry.caps) : QLatin1String(""));
    return text;
}

// The older form of the service list, which still works for a client when GetServices is switched
// off. The order of the parts is fixed by the way the text is put together.
QString OnvifCamera::capabilitiesXml() const
{
    const QString base = QStringLiteral("http://127.0.0.1:%1/onvif/").arg(m_httpPort);
    QString text = QStringLiteral("<tds:Capabilities>"
                                  "<tt:Device><tt:XAddr>%1device_service</tt:XAddr></tt:Device>"
                                  "<tt:Events><tt:XAddr>%1events_service</tt:XAddr>"
                                  "<tt:WSSubscriptionPolicySupport>false"
                                  "</tt:WSSubscriptionPolicySupport><tt:WSPullPointSupport>true"
                                  "</tt:WSPullPointSupport></tt:Events>"
                                  "<tt:Imaging><tt:XAddr>%1imaging_service</tt:XAddr></tt:Imaging>"
                                  "<tt:Media><tt:XAddr>%1media_service</tt:XAddr>"
                                  "<tt:StreamingCapabilities><tt:RTPMulticast>false"
                                  "</tt:RTPMulticast><tt:RTP_TCP>true</tt:RTP_TCP>"
                                  "<tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP>"
                                  "</tt:StreamingCapabilities></tt:Media>")
                       .arg(base);
    if (m_onvif.ptz)
        text += QStringLiteral("<tt:PTZ><tt:XAddr>%1ptz_service</tt:XAddr></tt:PTZ>").arg(base);
    // The Extension element opened here stays open for the optional search and replay parts and is
    // closed in the return line. A new part has to go between the two.
    text += QStringLiteral("<tt:Extension><tt:DeviceIO><tt:XAddr>%1deviceio_service</tt:XAddr>"
                           "<tt:VideoSources>%2</tt:VideoSources><tt:VideoOutputs>0"
                           "</tt:VideoOutputs><tt:AudioSources>0</tt:AudioSources>"
                           "<tt:AudioOutputs>0</tt:AudioOutputs><tt:RelayOutputs>0"
                           "</tt:RelayOutputs></tt:DeviceIO>")
                .arg(base)
                .arg(m_ptz.size());
    if (m_onvif.search)
        text += QStringLiteral("<tt:Search><tt:XAddr>%1search_service</tt:XAddr>"
                               "<tt:MetadataSearch>false</tt:MetadataSearch></tt:Search>"
                               "<tt:Replay><tt:XAddr>%1replay_service</tt:XAddr></tt:Replay>")
                    .arg(base);
    return text + QStringLiteral("</tt:Extension></tds:Capabilities>");
}

// Clears known for an action it does not have, which handle() turns into a fault. There is no
// error parameter because none of these actions checks an argument.
QString OnvifCamera::deviceService(const QString &action, const XmlElement &body, bool &known)
{
    if (action == QLatin1String("GetSystemDateAndTime")) {
        // onvifState() reports this count, so a test can see whether a client read the device
        // clock.
        ++m_clockReads;
        const QDateTime time = QDateTime::fromSecsSinceEpoch(deviceSeconds(), Qt::UTC);
        return QStringLiteral(
                   "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>"
                   "<tt:DateTimeType>Manual</tt:DateTimeType>"
                   "<tt:DaylightSavings>false</tt:DaylightSavings>"
                   "<tt:TimeZone><tt:TZ>UTC0</tt:TZ></tt:TimeZone><tt:UTCDateTime><tt:Time>"
                   "<tt:Hour>%1</tt:Hour><tt:Minute>%2</tt:Minute><tt:Second>%3</tt:Second>"
                   "</tt:Time><tt:Date><tt:Year>%4</tt:Year><tt:Month>%5</tt:Month>"
                   "<tt:Day>%6</tt:Day></tt:Date></tt:UTCDateTime>"
                   "</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>")
            .arg(time.time().hour())
            .arg(time.time().minute())
            .arg(time.time().second())
            .arg(time.date().year())
            .arg(time.date().month())
            .arg(time.date().day());
    }
    if (action == QLatin1String("GetServices")) {
        // A device without GetServices answers as if the action did not exist, so a client has to
        // fall back to GetCapabilities.
        if (!m_onvif.services) {
            known = false;
            return QString();
        }
        const bool capabilities =
            body.textAt(QStringLiteral("IncludeCapability")) == QLatin1String("true");
        return QStringLiteral("<tds:GetServicesResponse>%1</tds:GetServicesResponse>")
            .arg(servicesXml(capabilities));
    }
    if (action == QLatin1String("GetCapabilities"))
        return QStringLiteral("<tds:GetCapabilitiesResponse>%1</tds:GetCapabilitiesResponse>")
            .arg(capabilitiesXml());
    // The model and the serial number come from the two identity fields of the device entry, the
    // hardware id from its name. They are escaped because the config may hold characters that
    // would break the XML.
    if (action == QLatin1String("GetDeviceInformation"))
        return QStringLiteral("<tds:GetDeviceInformationResponse>"
                              "<tds:Manufacturer>Lumora devsim</tds:Manufacturer>"
                              "<tds:Model>%1</tds:Model><tds:FirmwareVersion>1.0"
                              "</tds:FirmwareVersion><tds:SerialNumber>%2</tds:SerialNumber>"
                              "<tds:HardwareId>%3</tds:HardwareId>"
                              "</tds:GetDeviceInformationResponse>")
            .arg(xmlEscape(QString::fromStdString(m_device.identity2)),
                 xmlEscape(QString::fromStdString(m_device.identity1)),
                 xmlEscape(QString::fromStdString(m_device.name)));
    // The name and hardware scopes are built from config text, and the whole scope is escaped once
    // when it is put into the XML.
    if (action == QLatin1String("GetScopes")) {
        QString text;
        const QStringList scopes = {
            QStringLiteral("onvif://www.onvif.org/type/video_encoder"),
            QStringLiteral("onvif://www.onvif.org/Profile/Streaming"),
            QStringLiteral("onvif://www.onvif.org/name/")
                + QString::fromStdString(m_device.name),
            QStringLiteral("onvif://www.onvif.org/hardware/")
                + QString::fromStdString(m_device.identity2)};
        for (const QString &scope : scopes)
            text += QStringLiteral("<tds:Scopes><tt:ScopeDef>Fixed</tt:ScopeDef>"
                                   "<tt:ScopeItem>%1</tt:ScopeItem></tds:Scopes>")
                        .arg(xmlEscape(scope));
        return QStringLiteral("<tds:GetScopesResponse>%1</tds:GetScopesResponse>").arg(text);
    }
    known = false;
    return QString();
}

namespace {
// The number of a token such as "ch2_main" or "vs2" when it is below count, else -1.
int tokenNumber(const QRegularExpression &pattern, const QString &token, int count)
{
    // Without a match the number is -1. With 2 channels, ch1_main gives 1 while ch2_main gives -1,
    // so a result of 0 or more can index the channel state directly.
    const QRegularExpressionMatch match = pattern.match(token.trimmed());
    const int number = match.hasMatch() ? match.captured(1).toInt() : -1;
    return number >= 0 && number < count ? number : -1;
}
} // namespace

// The main and the sub profile of a channel lead to the same number, so PTZ commands through
// either one move the same camera.
int OnvifCamera::channelOfProfile(const QString &token) const
{
    static const QRegularExpression pattern(QStringLiteral("^ch(\\d+)_(main|sub)$"));
    return tokenNumber(pattern, token, int(m_ptz.size()));
}

// Video source tokens address the same channels as the profiles: vs1 and ch1_sub both give 1.
int OnvifCamera::channelOfSource(const QString &token) const
{
    static const QRegularExpression pattern(QStringLiteral("^vs(\\d+)$"));
    return tokenNumber(pattern, token, int(m_ptz.size()));
}

// Stricter than the other two: a channel that exists but has no recording, or a device with search
// switched off, gives -1 as well.
int OnvifCamera::channelOfRecording(const QString &token) const
{
    static const QRegularExpression pattern(QStringLiteral("^rec(\\d+)$"));
    const int channel = tokenNumber(pattern, token, int(m_ptz.size()));
    return channel >= 0 && hasRecording(channel) ? channel : -1;
}

// Writes two profiles per channel, main and sub, and needs a clip spec for both. The tokens made
// here are the ones channelOfProfile() reads back, so the two must change together.
QString OnvifCamera::profilesXml() const
{
    QString text;
    for (size_t channel = 0; channel < m_ptz.size(); ++channel) {
        for (int stream = 0; stream < 2; ++stream) {
            const ClipSpec &spec = *m_streams.profile(int(channel), stream);
            const QString kind = stream == 0 ? QStringLiteral("main") : QStringLiteral("sub");
            // Both profiles share the source configuration vsc of their channel, so its bounds
            // must be the same in each. They take the size of the main stream, even in the sub
            // profile.
            const ClipSpec &main = *m_streams.profile(int(channel), 0);
            text += QStringLiteral(
                        "<trt:Profiles token=\"ch%1_%2\" fixed=\"true\"><tt:Name>ch%1_%2</tt:Name>"
                        "<tt:VideoSourceConfiguration token=\"vsc%1\"><tt:Name>vsc%1</tt:Name>"
                        "<tt:UseCount>2</tt:UseCount><tt:SourceToken>vs%1</tt:SourceToken>"
                        "<tt:Bounds x=\"0\" y=\"0\" width=\"%3\" height=\"%4\"/>"
                        "</tt:VideoSourceConfiguration>")
                        .arg(channel)
                        .arg(kind)
                        .arg(main.width)
                        .arg(main.height);
            // The encoder part differs per profile and takes its size and rate from the clip. The
            // frame rate is also given as the GovLength, so a 25 fps clip reports a key frame
            // distance of 25.
            text += QStringLiteral(
                        "<tt:VideoEncoderConfiguration token=\"vec%1_%2\"><tt:Name>vec%1_%2"
                        "</tt:Name><tt:UseCount>1</tt:UseCount><tt:Encoding>H264</tt:Encoding>"
                        "<tt:Resolution><tt:Width>%3</tt:Width><tt:Height>%4</tt:Height>"
                        "</tt:Resolution><tt:Quality>5</tt:Quality><tt:RateControl>"
                        "<tt:FrameRateLimit>%5</tt:FrameRateLimit><tt:EncodingInterval>1"
                        "</tt:EncodingInterval><tt:BitrateLimit>2048</tt:BitrateLimit>"
                        "</tt:RateControl><tt:H264><tt:GovLength>%5</tt:GovLength>"
                        "<tt:H264Profile>Main</tt:H264Profile></tt:H264>"
                        "<tt:SessionTimeout>PT60S</tt:SessionTimeout>"
                        "</tt:VideoEncoderConfiguration>")
                        .arg(channel)
                        .arg(kind)
                        .arg(spec.width)
                        .arg(spec.height)
                        .arg(spec.fps);
            // The PTZ configuration is what tells a client that the profile can be moved. Its use
            // count is 2 because main and sub refer to the same one.
            if (m_onvif.ptz)
                text += QStringLiteral("<tt:PTZConfiguration token=\"ptz%1\"><tt:Name>ptz%1"
                                       "</tt:Name><tt:UseCount>2</tt:UseCount>"
                                       "<tt:NodeToken>ptznode%1</tt:NodeToken>"
                                       "<tt:DefaultPTZTimeout>PT10S</tt:DefaultPTZTimeout>"
                                       "</tt:PTZConfiguration>")
                            .arg(channel);
            text += QStringLiteral("</trt:Profiles>");
        }
    }
    return text;
}

// Returns an empty text with error set for a bad argument, and an empty text alone for an action
// it does not know.
QString OnvifCamera::mediaService(const QString &action, const XmlElement &body, QString &error)
{
    if (action == QLatin1String("GetProfiles"))
        return QStringLiteral("<trt:GetProfilesResponse>%1</trt:GetProfilesResponse>")
            .arg(profilesXml());
    // One source per channel, described by the main stream. The vs tokens are the ones the imaging
    // service and the alarm messages use.
    if (action == QLatin1String("GetVideoSources")) {
        QString text;
        for (size_t channel = 0; channel < m_ptz.size(); ++channel) {
            const ClipSpec &spec = *m_streams.profile(int(channel), 0);
            text += QStringLiteral("<trt:VideoSources token=\"vs%1\"><tt:Framerate>%2"
                                   "</tt:Framerate><tt:Resolution><tt:Width>%3</tt:Width>"
                                   "<tt:Height>%4</tt:Height></tt:Resolution></trt:VideoSources>")
                        .arg(channel)
                        .arg(spec.fps)
                        .arg(spec.width)
                        .arg(spec.height);
        }
        return QStringLiteral("<trt:GetVideoSourcesResponse>%1</trt:GetVideoSourcesResponse>")
            .arg(text);
    }
    if (action == QLatin1String("GetStreamUri")) {
        const QString token = body.textAt(QStringLiteral("ProfileToken"));
        // The pattern behind this check admits just forms such as ch0_main, so the token can be
        // put into the address below without escaping.
        if (channelOfProfile(token) < 0) {
            error = QStringLiteral("no profile of that token");
            return QString();
        }
        // A request that names no protocol is taken as RTSP. TCP is accepted too and gets the same
        // address; others, such as UDP, are refused.
        const QString protocol = body.textAt(QStringLiteral("StreamSetup/Transport/Protocol"),
                                             QStringLiteral("RTSP"));
        if (protocol != QLatin1String("RTSP") && protocol != QLatin1String("TCP")) {
            error = QStringLiteral("the device streams over RTSP only");
            return QString();
        }
        // The last part of the address is the profile token, for example /live/ch0_main.
        return QStringLiteral("<trt:GetStreamUriResponse><trt:MediaUri>"
                              "<tt:Uri>rtsp://127.0.0.1:%1/live/%2</tt:Uri>"
                              "<tt:InvalidAfterConnect>false</tt:InvalidAfterConnect>"
                              "<tt:InvalidAfterReboot>false</tt:InvalidAfterReboot>"
                              "<tt:Timeout>PT60S</tt:Timeout></trt:MediaUri>"
                              "</trt:GetStreamUriResponse>")
            .arg(m_rtspPort)
            .arg(token.trimmed());
    }
    return QString();
}

// Moves the channel by speed times elapsed seconds. From pan 0 at speed 0.5, 3 seconds give 1.5,
// which is held at the limit 1. It must run before a speed is changed, or the new speed would be
// applied to time that passed under the old one. The speed is kept at the limit, so the channel
// still counts as moving until it is stopped.
void OnvifCamera::advance(PtzChannel &channel)
{
    const int64_t now = nowMs();
    const double seconds = double(now - channel.updatedMs) / 1000.0;
    // The time is set even if no time has passed, so the same interval is not counted twice by the
    // next call.
    channel.updatedMs = now;
    if (seconds <= 0)
        return;
    channel.pan = clamp(channel.pan + channel.panSpeed * seconds, -1, 1);
    channel.tilt = clamp(channel.tilt + channel.tiltSpeed * seconds, -1, 1);
    channel.zoom = clamp(channel.zoom + channel.zoomSpeed * seconds, 0, 1);
    channel.focus = clamp(channel.focus + channel.focusSpeed * seconds, 0, 1);
}

// The two listing actions concern the whole device and come first, because the rest need a profile
// token to pick the channel.
QString OnvifCamera::ptzService(const QString &action, const XmlElement &body, QString &error)
{
    if (action == QLatin1String("GetNodes")) {
        QString text;
        for (size_t i = 0; i < m_ptz.size(); ++i)
            text += QStringLiteral("<tptz:PTZNode token=\"ptznode%1\"><tt:Name>ptznode%1</tt:Name>"
                                   "<tt:SupportedPTZSpaces><tt:ContinuousPanTiltVelocitySpace>"
                                   "<tt:URI>http://www.onvif.org/ver10/tptz/PanTiltSpaces/"
                                   "VelocityGenericSpace</tt:URI><tt:XRange><tt:Min>-1</tt:Min>"
                                   "<tt:Max>1</tt:Max></tt:XRange><tt:YRange><tt:Min>-1</tt:Min>"
                                   "<tt:Max>1</tt:Max></tt:YRange>"
                                   "</tt:ContinuousPanTiltVelocitySpace>"
                                   "</tt:SupportedPTZSpaces><tt:MaximumNumberOfPresets>256"
                                   "</tt:MaximumNumberOfPresets><tt:HomeSupported>false"
                                   "</tt:HomeSupported></tptz:PTZNode>")
                        .arg(i);
        return QStringLiteral("<tptz:GetNodesResponse>%1</tptz:GetNodesResponse>").arg(text);
    }
    if (action == QLatin1String("GetConfigurations")) {
        QString text;
        for (size_t i = 0; i < m_ptz.size(); ++i)
            text += QStringLiteral("<tptz:PTZConfiguration token=\"ptz%1\"><tt:Name>ptz%1"
                                   "</tt:Name><tt:UseCount>2</tt:UseCount><tt:NodeToken>"
                                   "ptznode%1</tt:NodeToken></tptz:PTZConfiguration>")
                        .arg(i);
        return QStringLiteral("<tptz:GetConfigurationsResponse>%1"
                              "</tptz:GetConfigurationsResponse>")
            .arg(text);
    }
    const int index = channelOfProfile(body.textAt(QStringLiteral("ProfileToken")));
    if (index < 0) {
        error = QStringLiteral("no profile of that token");
        return QString();
    }
    PtzChannel &channel = m_ptz[size_t(index)];
    // Brings the position up to now before it is read, stored as a preset or given a new speed.
    // The actions below rely on it.
    advance(channel);
    // Records what was asked of the channel, for ptzState(). The list keeps the latest 16 and is
    // also used by the focus actions.
    auto operation = [&](const std::string &text) {
        channel.operations.push_back(text);
        if (channel.operations.size() > kOperationsKept)
            channel.operations.pop_front();
    };
    if (action == QLatin1String("ContinuousMove")) {
        const XmlElement *velocity = body.child("Velocity");
        const XmlElement *panTilt = velocity ? velocity->child("PanTilt") : nullptr;
        const XmlElement *zoom = velocity ? velocity->child("Zoom") : nullptr;
        // Either part may be missing, but a move without both would have nothing to do and is
        // refused.
        if (!panTilt && !zoom) {
            error = QStringLiteral("ContinuousMove needs a velocity");
            return QString();
        }
        // The flags start as true because an absent part is not parsed. An attribute that is not a
        // number turns its flag false and the request is refused before a speed changes.
        bool okX = true, okY = true, okZ = true;
        const double x = panTilt ? panTilt->attribute("x").toDouble(&okX) : 0;
        const double y = panTilt ? panTilt->attribute("y").toDouble(&okY) : 0;
        const double z = zoom ? zoom->attribute("x").toDouble(&okZ) : 0;
        if (!okX || !okY || !okZ || std::abs(x) > 1 || std::abs(y) > 1 || std::abs(z) > 1) {
            error = QStringLiteral("velocities lie from -1 to 1");
            return QString();
        }
        // A part that the request leaves out keeps its present speed, so a zoom command does not
        // stop a pan in progress. The log shows 0 for the missing part: a pan at 0.5 alone reads
        // move(0.5,0,0).
        if (panTilt) {
            channel.panSpeed = x;
            channel.tiltSpeed = y;
        }
        if (zoom)
            channel.zoomSpeed = z;
        operation("move(" + number(x).toStdString() + "," + number(y).toStdString() + ","
                  + number(z).toStdString() + ")");
        return QStringLiteral("<tptz:ContinuousMoveResponse/>");
    }
    if (action == QLatin1String("Stop")) {
        // A missing element counts as true, so a plain Stop halts pan, tilt and zoom together. A
        // client that wants to stop one part has to send false for the other.
        const bool panTilt = body.textAt(QStringLiteral("PanTilt"), QStringLiteral("true"))
            == QLatin1String("true");
        const bool zoom =
            body.textAt(QStringLiteral("Zoom"), QStringLiteral("true")) == QLatin1String("true");
        if (panTilt)
            channel.panSpeed = channel.tiltSpeed = 0;
        if (zoom)
            channel.zoomSpeed = 0;
        // Gives stop(pantilt,zoom) for both parts, stop(pantilt) for the first and stop(,zoom) for
        // the second.
        operation(std::string("stop(") + (panTilt ? "pantilt" : "") + (zoom ? ",zoom" : "") + ")");
        return QStringLiteral("<tptz:StopResponse/>");
    }
    if (action == QLatin1String("GetStatus")) {
        // Pan and tilt share one move status and zoom has its own. Focus belongs to the imaging
        // service and does not count here.
        const bool moving = channel.panSpeed != 0 || channel.tiltSpeed != 0;
        return QStringLiteral("<tptz:GetStatusResponse><tptz:PTZStatus><tt:Position>"
                              "<tt:PanTilt x=\"%1\" y=\"%2\"/><tt:Zoom x=\"%3\"/></tt:Position>"
                              "<tt:MoveStatus><tt:PanTilt>%4</tt:PanTilt><tt:Zoom>%5</tt:Zoom>"
                              "</tt:MoveStatus><tt:UtcTime>%6</tt:UtcTime></tptz:PTZStatus>"
                              "</tptz:GetStatusResponse>")
            .arg(number(channel.pan), number(channel.tilt), number(channel.zoom),
                 moving ? QStringLiteral("MOVING") : QStringLiteral("IDLE"),
                 channel.zoomSpeed != 0 ? QStringLiteral("MOVING") : QStringLiteral("IDLE"),
                 utcText(deviceSeconds()));
    }
    if (action == QLatin1String("GetPresets")) {
        QString text;
        // The name goes into the same arg() call as the numbers, which replaces its markers in one
        // pass. With separate calls, a preset named %3 would have its text replaced by a
        // coordinate.
        for (const auto &preset : channel.presets)
            text += QStringLiteral("<tptz:Preset token=\"%1\"><tt:Name>%2</tt:Name>"
                                   "<tt:PTZPosition><tt:PanTilt x=\"%3\" y=\"%4\"/>"
                                   "<tt:Zoom x=\"%5\"/></tt:PTZPosition></tptz:Preset>")
                        .arg(preset.first)
                        .arg(xmlEscape(preset.second.first), number(preset.second.second[0]),
                             number(preset.second.second[1]), number(preset.second.second[2]));
        return QStringLiteral("<tptz:GetPresetsResponse>%1</tptz:GetPresetsResponse>").arg(text);
    }
    // Stores the present position. A given token must exist and is overwritten. Without one, a
    // preset of the same name is overwritten, and if there is none a new number is taken.
    if (action == QLatin1String("SetPreset")) {
        const QString name = body.textAt(QStringLiteral("PresetName")).left(64);
        const QString tokenText = body.textAt(QStringLiteral("PresetToken"));
        int token = 0;
        if (!tokenText.isEmpty()) {
            token = tokenText.toInt();
            if (!channel.presets.count(token)) {
                error = QStringLiteral("no preset of that token");
                return QString();
            }
        } else {
            // Zero stands for no match. An unnamed request matches nothing and so gets a new
            // preset.
            for (const auto &preset : channel.presets) {
                if (!name.isEmpty() && preset.second.first == name)
                    token = preset.first;
            }
            if (!token) {
                // The same 256 that GetNodes reports as the maximum. Overwriting still works when
                // the list is full, because it does not reach this check.
                if (channel.presets.size() >= 256) {
                    error = QStringLiteral("every preset is taken");
                    return QString();
                }
                // Numbers run upward and a removed one is not given out again, so a client holding
                // an old token does not reach another preset by accident.
                token = channel.nextPreset++;
            }
        }
        // A preset saved without a name is called by its number, so preset 5 is named 5. This also
        // replaces the old name when an existing token is overwritten without one.
        const QString kept = name.isEmpty() ? QString::number(token) : name;
        channel.presets[token] = {kept, {channel.pan, channel.tilt, channel.zoom}};
        operation("set(" + sanitizeForLog(kept).toStdString() + ")");
        return QStringLiteral("<tptz:SetPresetResponse><tptz:PresetToken>%1</tptz:PresetToken>"
                              "</tptz:SetPresetResponse>")
            .arg(token);
    }
    if (action == QLatin1String("GotoPreset") || action == QLatin1String("RemovePreset")) {
        bool okToken = false;
        const int token = body.textAt(QStringLiteral("PresetToken")).toInt(&okToken);
        const auto found = channel.presets.find(token);
        // Text that is not a number converts to 0, so the flag is tested along with the lookup.
        if (!okToken || found == channel.presets.end()) {
            error = QStringLiteral("no preset of that token");
            return QString();
        }
        // The name is copied first because removing the preset ends the life of the entry that
        // found points to.
        const std::string name = sanitizeForLog(found->second.first).toStdString();
        if (action == QLatin1String("GotoPreset")) {
            // The camera jumps to the preset at once. The speeds must be cleared with it, or the
            // next advance() would carry the channel away from the position just set. Focus is not
            // part of a preset and keeps its value and speed.
            channel.panSpeed = channel.tiltSpeed = channel.zoomSpeed = 0;
            channel.pan = found->second.second[0];
            channel.tilt = found->second.second[1];
            channel.zoom = found->second.second[2];
            operation("goto(" + name + ")");
            return QStringLiteral("<tptz:GotoPresetResponse/>");
        }
        channel.presets.erase(found);
        operation("remove(" + name + ")");
        return QStringLiteral("<tptz:RemovePresetResponse/>");
    }
    return QString();
}

// Focus is addressed by video source instead of profile, but acts on the same channel state as
// PTZ. As there, the token is checked and the channel brought up to date before the action is
// looked at.
QString OnvifCamera::imagingService(const QString &action, const XmlElement &body,
                                    QString &error)
{
    const int index = channelOfSource(body.textAt(QStringLiteral("VideoSourceToken")));
    if (index < 0) {
        error = QStringLiteral("no video source of that token");
        return QString();
    }
    PtzChannel &channel = m_ptz[size_t(index)];
    advance(channel);
    if (action == QLatin1String("GetMoveOptions"))
        return QStringLiteral("<timg:GetMoveOptionsResponse><timg:MoveOptions><tt:Continuous>"
                              "<tt:Speed><tt:Min>-1</tt:Min><tt:Max>1</tt:Max></tt:Speed>"
                              "</tt:Continuous></timg:MoveOptions></timg:GetMoveOptionsResponse>");
    if (action == QLatin1String("Move")) {
        bool okSpeed = false;
        // Reads the continuous form of a focus move. A request with an absolute or relative move
        // has no such element, so the conversion fails and the error below answers it.
        const double speed =
            body.textAt(QStringLiteral("Focus/Continuous/Speed")).toDouble(&okSpeed);
        if (!okSpeed || std::abs(speed) > 1) {
            error = QStringLiteral("Move takes a continuous focus speed from -1 to 1");
            return QString();
        }
        channel.focusSpeed = speed;
        // Focus entries such as focus(0.5) join the list of PTZ operations, so ptzState() shows
        // them in the order they arrived.
        channel.operations.push_back("focus(" + number(speed).toStdString() + ")");
        if (channel.operations.size() > kOperationsKept)
            channel.operations.pop_front();
        return QStringLiteral("<timg:MoveResponse/>");
    }
    if (action == QLatin1String("Stop")) {
        channel.focusSpeed = 0;
        channel.operations.push_back("focusstop");
        if (channel.operations.size() > kOperationsKept)
            channel.operations.pop_front();
        return QStringLiteral("<timg:StopResponse/>");
    }
    return QString();
}

// Gives the current state of each source as messages marked Initialized. A new subscriber thus
// learns what is already on, without waiting for a change. There are three messages per channel
// and one per input: 2 channels and 4 inputs give 10.
std::vector<OnvifCamera::Message> OnvifCamera::presentState() const
{
    std::vector<Message> messages;
    const int64_t now = deviceSeconds();
    for (size_t i = 0; i < m_ptz.size(); ++i) {
        const QString source = QStringLiteral("vs%1").arg(i);
        messages.push_back({QStringLiteral("tns1:VideoSource/MotionAlarm"), "Source", source,
                            "State", bool(m_motion[i]), true, now});
        messages.push_back({QStringLiteral("tns1:VideoSource/SignalLoss"), "Source", source,
                            "State", bool(m_videoLoss[i]), true, now});
        messages.push_back({QStringLiteral("tns1:RuleEngine/TamperDetector/Tamper"), "Source",
                            source, "IsTamper", bool(m_tamper[i]), true, now});
    }
    for (size_t i = 0; i < m_inputs.size(); ++i)
        messages.push_back({QStringLiteral("tns1:Device/Trigger/DigitalInput"), "InputToken",
                            QStringLiteral("di%1").arg(i), "LogicalState", bool(m_inputs[i]),
                            true, now});
    return messages;
}

// Used for queued events and for the events inside search results. The fields go in without
// escaping, so topics, names and values must be plain text, as the ones built in this class are.
QString OnvifCamera::messageXml(const Message &message) const
{
    return QStringLiteral("<wsnt:NotificationMessage><wsnt:Topic Dialect=\"http://www.onvif.org/"
                          "ver10/tev/topicExpression/ConcreteSet\">%1</wsnt:Topic>"
                          "<wsnt:Message><tt:Message UtcTime=\"%2\" PropertyOperation=\"%3\">"
                          "<tt:Source><tt:SimpleItem Name=\"%4\" Value=\"%5\"/></tt:Source>"
                          "<tt:Data><tt:SimpleItem Name=\"%6\" Value=\"%7\"/></tt:Data>"
                          "</tt:Message></wsnt:Message></wsnt:NotificationMessage>")
        .arg(message.topic, utcText(message.utc),
             message.initialized ? QStringLiteral("Initialized") : QStringLiteral("Changed"),
             message.sourceName, message.sourceValue, message.dataName, boolText(message.state));
}

// Answers the topic list and opens subscriptions. The recording topic is missing from the list
// because it appears in search results and is not sent to subscribers.
QString OnvifCamera::eventService(const QString &action, const XmlElement &body, QString &error)
{
    if (action == QLatin1String("GetEventProperties"))
        return QStringLiteral(
            "<tev:GetEventPropertiesResponse><tev:TopicNamespaceLocation>"
            "http://www.onvif.org/onvif/ver10/topics/topicns.xml</tev:TopicNamespaceLocation>"
            "<wsnt:FixedTopicSet>true</wsnt:FixedTopicSet>"
            "<wstop:TopicSet xmlns:wstop=\"http://docs.oasis-open.org/wsn/t-1\">"
            "<tns1:VideoSource><MotionAlarm wstop:topic=\"true\"/><SignalLoss wstop:topic=\"true\"/>"
            "</tns1:VideoSource><tns1:RuleEngine><TamperDetector><Tamper wstop:topic=\"true\"/>"
            "</TamperDetector></tns1:RuleEngine><tns1:Device><Trigger>"
            "<DigitalInput wstop:topic=\"true\"/></Trigger></tns1:Device>"
            "</wstop:TopicSet><wsnt:TopicExpressionDialect>http://www.onvif.org/ver10/tev/"
            "topicExpression/ConcreteSet</wsnt:TopicExpressionDialect>"
            "</tev:GetEventPropertiesResponse>");
    if (action != QLatin1String("CreatePullPointSubscription"))
        return QString();
    // Ended subscriptions are removed before the count, so they do not take up places of the
    // limited number.
    expire();
    if (int(m_subscriptions.size()) >= kMaxSubscriptions) {
        error = QStringLiteral("at most %1 subscriptions at once").arg(kMaxSubscriptions);
        return QString();
    }
    const int64_t now = deviceSeconds();
    // The default lasts 60 seconds and stays in force when the request names no time, because the
    // parser is then not called.
    int64_t termination = now + kDefaultTerminationSeconds;
    const QString asked = body.textAt(QStringLiteral("InitialTerminationTime"));
    if (!asked.isEmpty() && !parseTimeOrDuration(asked, now, termination)) {
        error = QStringLiteral("InitialTerminationTime is neither a time nor a duration");
        return QString();
    }
    Subscription subscription;
    subscription.id = m_nextSubscription++;
    subscription.terminationSeconds = termination;
    // The queue starts with the present state, so the first pull of a device that has sources
    // answers at once instead of waiting.
    for (const Message &message : presentState())
        subscription.queue.push_back(message);
    // The number becomes the last part of the address returned below, which is how later requests
    // find this subscription.
    m_subscriptions[subscription.id] = subscription;
    return QStringLiteral("<tev:CreatePullPointSubscriptionResponse><tev:SubscriptionReference>"
                          "<wsa:Address>http://127.0.0.1:%1/onvif/pullpoint/%2</wsa:Address>"
                          "</tev:SubscriptionReference><wsnt:CurrentTime>%3</wsnt:CurrentTime>"
                          "<wsnt:TerminationTime>%4</wsnt:TerminationTime>"
                          "</tev:CreatePullPointSubscriptionResponse>")
        .arg(m_httpPort)
        .arg(subscription.id)
        .arg(utcText(now), utcText(termination));
}

// Subscriptions end by the device clock, and nothing removes them in the background. The methods
// that use the list call this first; one whose end equals the present second is already gone.
void OnvifCamera::expire()
{
    const int64_t now = deviceSeconds();
    for (auto it = m_subscriptions.begin(); it != m_subscriptions.end();) {
        if (it->second.terminationSeconds <= now)
            it = m_subscriptions.erase(it);
        else
            ++it;
    }
}

// Applies the same rule as expire() without removing anything, so it can be asked on a const
// camera, for example about a held pull.
bool OnvifCamera::subscriptionLive(int id) const
{
    const auto found = m_subscriptions.find(id);
    return found != m_subscriptions.end() && found->second.terminationSeconds > deviceSeconds();
}

// Takes up to limit messages off the queue, oldest first. They are gone afterwards, so the result
// has to be sent: 5 queued messages and a limit of 2 leave 3 for later pulls. The pull is counted
// even if there was nothing to deliver.
QString OnvifCamera::pullReply(Subscription &subscription, int limit)
{
    QString messages;
    for (int i = 0; i < limit && !subscription.queue.empty(); ++i) {
        messages += messageXml(subscription.queue.front());
        subscription.queue.pop_front();
    }
    ++m_pulls;
    return QStringLiteral("<tev:PullMessagesResponse><tev:CurrentTime>%1</tev:CurrentTime>"
                          "<tev:TerminationTime>%2</tev:TerminationTime>%3"
                          "</tev:PullMessagesResponse>")
        .arg(utcText(deviceSeconds()), utcText(subscription.terminationSeconds), messages);
}

// Serves one subscription by the number in its address. Ended ones are dropped first, so a late
// request gets the same error as one for a number that was not given out.
QString OnvifCamera::pullPointService(int id, const QString &action, const XmlElement &body,
                                      QString &error, SoapAnswer &answer)
{
    expire();
    const auto found = m_subscriptions.find(id);
    if (found == m_subscriptions.end()) {
        error = QStringLiteral("no live subscription at this address");
        return QString();
    }
    Subscription &subscription = found->second;
    const int64_t now = deviceSeconds();
    if (action == QLatin1String("PullMessages") && body.ns == QLatin1String(ns::events)) {
        int64_t timeoutMs = 0;
        bool okLimit = false;
        const int limit = body.textAt(QStringLiteral("MessageLimit")).toInt(&okLimit);
        // Both values are required and the limit must be at least 1, because a limit of 0 would
        // return an empty reply while messages are waiting.
        if (!parseDurationMs(body.textAt(QStringLiteral("Timeout")), timeoutMs) || !okLimit
            || limit < 1) {
            error = QStringLiteral("PullMessages needs a Timeout duration and a MessageLimit");
            return QString();
        }
        // With an empty queue the request waits instead of answering. The wait is cut to 60
        // seconds, so PT5M is held for 60000 ms. A timeout of zero skips this and gets an empty
        // reply at once.
        if (subscription.queue.empty() && timeoutMs > 0) {
            answer.holdSubscription = id;
            answer.holdUntilMs = nowMs() + std::min(timeoutMs, kMaxPullMs);
            answer.holdLimit = limit;
            return QString();
        }
        return pullReply(subscription, limit);
    }
    if (action == QLatin1String("Renew") && body.ns == QLatin1String(ns::notification)) {
        // Without a time, the new end is 60 seconds from now, not 60 seconds after the old end, so
        // a renewal can also shorten a subscription.
        int64_t termination = now + kDefaultTerminationSeconds;
        const QString asked = body.textAt(QStringLiteral("TerminationTime"));
        if (!asked.isEmpty() && !parseTimeOrDuration(asked, now, termination)) {
            error = QStringLiteral("TerminationTime is neither a time nor a duration");
            return QString();
        }
        subscription.terminationSeconds = termination;
        return QStringLiteral("<wsnt:RenewResponse><wsnt:TerminationTime>%1</wsnt:TerminationTime>"
                              "<wsnt:CurrentTime>%2</wsnt:CurrentTime></wsnt:RenewResponse>")
            .arg(utcText(termination), utcText(now));
    }
    if (action == QLatin1String("Unsubscribe") && body.ns == QLatin1String(ns::notification)) {
        // The reference taken above is dead after this line and must not be used again. A pull
        // still held for this subscription is ended by completePull() with a fault.
        m_subscriptions.erase(found);
        return QStringLiteral("<wsnt:UnsubscribeResponse/>");
    }
    return QString();
}

// Finishes a pull that pullPointService() held. False means that the caller should keep waiting
// and ask again; true means that answer is ready to send, either messages, an empty reply when the
// time is up, or a fault because the subscription has ended meanwhile.
bool OnvifCamera::completePull(int id, int limit, bool timeUp, SoapAnswer &answer)
{
    expire();
    const auto found = m_subscriptions.find(id);
    answer = SoapAnswer();
    if (found == m_subscriptions.end()) {
        answer = fault(400, QStringLiteral("env:Sender"), {QStringLiteral("ter:InvalidArgVal")},
                       QStringLiteral("the subscription ended"), QStringLiteral("PullMessages"));
        return true;
    }
    // Before the deadline an empty queue keeps the request waiting. Once timeUp is set, the reply
    // goes out without messages, which tells the client to pull again.
    if (found->second.queue.empty() && !timeUp)
        return false;
    answer = ok(pullReply(found->second, limit), QStringLiteral("PullMessages"));
    return true;
}

// Gives each live subscription its own copy, so one client's pull does not take a message from
// another. A client that does not pull keeps the newest 1000 and loses the oldest.
void OnvifCamera::queue(Message message)
{
    expire();
    for (auto &entry : m_subscriptions) {
        entry.second.queue.push_back(message);
        if (entry.second.queue.size() > kQueueKept)
            entry.second.queue.pop_front();
    }
}

// Switches an alarm source and tells the subscribers. The kind selects the stored flags, the topic
// and the name of the data item together, and these must agree with presentState(), or a client
// would see two different properties for one source.
std::string OnvifCamera::alarm(const std::string &kind, int index, bool on)
{
    Message message;
    message.state = on;
    message.utc = deviceSeconds();
    std::vector<bool> *states = nullptr;
    if (kind == "input") {
        states = &m_inputs;
        message.topic = QStringLiteral("tns1:Device/Trigger/DigitalInput");
        message.sourceName = QStringLiteral("InputToken");
        message.sourceValue = QStringLiteral("di%1").arg(index);
        message.dataName = QStringLiteral("LogicalState");
    } else {
        if (kind == "motion") {
            states = &m_motion;
            message.topic = QStringLiteral("tns1:VideoSource/MotionAlarm");
            message.dataName = QStringLiteral("State");
        } else if (kind == "videoloss") {
            states = &m_videoLoss;
            message.topic = QStringLiteral("tns1:VideoSource/SignalLoss");
            message.dataName = QStringLiteral("State");
        } else if (kind == "block") {
            states = &m_tamper;
            message.topic = QStringLiteral("tns1:RuleEngine/TamperDetector/Tamper");
            message.dataName = QStringLiteral("IsTamper");
        } else {
            return "ERR an ONVIF device raises motion, videoloss, block and input alarms";
        }
        message.sourceName = QStringLiteral("Source");
        message.sourceValue = QStringLiteral("vs%1").arg(index);
    }
    // The index is checked before the flag is written or a message is queued, so an ERR answer
    // leaves the camera unchanged.
    if (index < 0 || index >= int(states->size()))
        return "ERR no " + kind + " source " + std::to_string(index);
    (*states)[size_t(index)] = on;
    // A message goes out even if the flag already had this value. queue() also drops ended
    // subscriptions, so the count in the answer is of live ones.
    queue(message);
    return "OK subscriptions=" + std::to_string(m_subscriptions.size());
}

// Not const, because each channel is moved up to the present time before it is printed. A channel
// reads like ch0 pan=0.5 tilt=0 zoom=0 focus=0 moving=0 presets=1:Gate ops=goto(Gate).
std::string OnvifCamera::ptzState()
{
    std::string answer = "OK";
    for (size_t i = 0; i < m_ptz.size(); ++i) {
        PtzChannel &channel = m_ptz[i];
        advance(channel);
        // Unlike the status a PTZ client gets, this one flag covers pan, tilt, zoom and focus
        // together.
        const bool moving = channel.panSpeed != 0 || channel.tiltSpeed != 0
            || channel.zoomSpeed != 0 || channel.focusSpeed != 0;
        answer += " ch" + std::to_string(i) + " pan=" + number(channel.pan).toStdString()
            + " tilt=" + number(channel.tilt).toStdString() + " zoom="
            + number(channel.zoom).toStdString() + " focus=" + number(channel.focus).toStdString()
            + " moving=" + (moving ? "1" : "0") + " presets=";
        bool first = true;
        for (const auto &preset : channel.presets) {
            answer += (first ? "" : ",") + std::to_string(preset.first) + ":"
                + sanitizeForLog(preset.second.first).toStdString();
            first = false;
        }
        answer += " ops=";
        first = true;
        for (const std::string &operation : channel.operations) {
            answer += (first ? "" : ";") + operation;
            first = false;
        }
    }
    return answer;
}

// The session and packet counts are passed in by the caller, because this class does not serve the
// streams. Subscriptions, pulls, clock reads and the latest actions come from the camera itself.
std::string OnvifCamera::onvifState(int liveSessions, int replaySessions, int teardowns,
                                    int64_t rtpPackets) const
{
    int live = 0;
    // Being const, this cannot call expire(), so it leaves out the ended subscriptions by
    // comparing their times.
    const int64_t now = deviceSeconds();
    for (const auto &entry : m_subscriptions)
        live += entry.second.terminationSeconds > now ? 1 : 0;
    std::string answer = "OK subscriptions=" + std::to_string(live) + " pulls="
        + std::to_string(m_pulls) + " clockreads=" + std::to_string(m_clockReads)
        + " live=" + std::to_string(liveSessions) + " replay="
        + std::to_string(replaySessions) + " teardowns=" + std::to_string(teardowns)
        + " rtp=" + std::to_string(rtpPackets) + " actions=";
    bool first = true;
    for (const std::string &action : m_actions) {
        answer += (first ? "" : ",") + action;
        first = false;
    }
    return answer;
}

// Keeps the order of the config. The search takes the start of the first segment and the stop of
// the last as the span of the recording, which relies on the segments of a channel being listed by
// time.
std::vector<Recording> OnvifCamera::segments(int channel) const
{
    std::vector<Recording> found;
    for (const Recording &recording : m_streams.recordings) {
        if (recording.channel == channel)
            found.push_back(recording);
    }
    return found;
}

// False for each channel when search is switched off, which also hides the recordings from replay,
// since both look up their tokens through this.
bool OnvifCamera::hasRecording(int channel) const
{
    return m_onvif.search && !segments(channel).empty();
}

// A search is computed in full when it starts and its results are stored as finished XML under a
// token. The result actions then hand them out in portions until EndSearch removes the search.
QString OnvifCamera::searchService(const QString &action, const XmlElement &body, QString &error)
{
    std::vector<int> recorded;
    for (int channel = 0; channel < int(m_ptz.size()); ++channel) {
        if (hasRecording(channel))
            recorded.push_back(channel);
    }
    if (action == QLatin1String("GetRecordingSummary")) {
        // Zero means that no start was seen yet, so the first recording sets it and later ones can
        // lower it. With none, both times read as 1970.
        int64_t from = 0, until = 0;
        for (const Recording &recording : m_streams.recordings) {
            from = from ? std::min(from, recording.start) : recording.start;
            until = std::max(until, recording.stop);
        }
        return QStringLiteral("<tse:GetRecordingSummaryResponse><tse:Summary><tt:DataFrom>%1"
                              "</tt:DataFrom><tt:DataUntil>%2</tt:DataUntil>"
                              "<tt:NumberRecordings>%3</tt:NumberRecordings></tse:Summary>"
                              "</tse:GetRecordingSummaryResponse>")
            .arg(utcText(from), utcText(until))
            .arg(recorded.size());
    }
    if (action == QLatin1String("FindRecordings") || action == QLatin1String("FindEvents")) {
        // At most 16 searches are kept. One is dropped to make room, so clients that forget
        // EndSearch do not fill the memory.
        if (m_searches.size() >= 16)
            m_searches.erase(m_searches.begin());
        const QString token = QStringLiteral("search%1").arg(m_nextSearch++);
        Search search;
        search.recordings = action == QLatin1String("FindRecordings");
        std::vector<int> scope;
        if (const XmlElement *scopeElement = body.child("Scope")) {
            // One unknown token fails the whole request, because leaving it out silently would
            // look like a recording without results.
            for (const XmlElement *included : scopeElement->childrenNamed("IncludedRecordings")) {
                const int channel = channelOfRecording(included->text);
                if (channel < 0) {
                    error = QStringLiteral("no recording of that token");
                    return QString();
                }
                scope.push_back(channel);
            }
        }
        // A request that names no recordings covers all channels that have some.
        if (scope.empty())
            scope = recorded;
        if (search.recordings) {
            for (int channel : scope) {
                // The channels in scope were checked by hasRecording(), so there is at least one
                // segment here and front() and back() are valid.
                const std::vector<Recording> parts = segments(channel);
                search.results.push_back(
                    QStringLiteral("<tt:RecordingInformation><tt:RecordingToken>rec%1"
                                   "</tt:RecordingToken><tt:Source><tt:SourceId>vs%1"
                                   "</tt:SourceId><tt:Name>vs%1</tt:Name><tt:Location>devsim"
                                   "</tt:Location><tt:Description>channel %1</tt:Description>"
                                   "<tt:Address>http://127.0.0.1:%2/onvif/device_service"
                                   "</tt:Address></tt:Source><tt:EarliestRecording>%3"
                                   "</tt:EarliestRecording><tt:LatestRecording>%4"
                                   "</tt:LatestRecording><tt:Content>continuous</tt:Content>"
                                   "<tt:Track><tt:TrackToken>video0</tt:TrackToken>"
                                   "<tt:TrackType>Video</tt:TrackType><tt:Description>video"
                                   "</tt:Description><tt:DataFrom>%3</tt:DataFrom>"
                                   "<tt:DataTo>%4</tt:DataTo></tt:Track>"
                                   "<tt:RecordingStatus>Stopped</tt:RecordingStatus>"
                                   "</tt:RecordingInformation>")
                        .arg(channel)
                        .arg(m_httpPort)
                        .arg(utcText(parts.front().start), utcText(parts.back().stop)));
            }
        } else {
            int64_t startPoint = 0, endPoint = 0;
            const QString startText = body.textAt(QStringLiteral("StartPoint"));
            const QString endText = body.textAt(QStringLiteral("EndPoint"));
            if (!parseTimeOrDuration(startText, 0, startPoint)
                || (!endText.isEmpty() && !parseTimeOrDuration(endText, 0, endPoint))) {
                error = QStringLiteral("FindEvents needs a StartPoint and an optional EndPoint");
                return QString();
            }
            // Without an EndPoint the search runs forward with no practical end. Half the largest
            // value lies beyond any real time and still leaves room for arithmetic.
            if (endText.isEmpty())
                endPoint = INT64_MAX / 2;
            // A start after the end asks for the newest events first. StartPoint 2000 and EndPoint
            // 1000 search the span 1000 to 2000 and list it backwards.
            const bool reversed = startPoint > endPoint;
            const int64_t low = std::min(startPoint, endPoint);
            const int64_t high = std::max(startPoint, endPoint);
            struct Event { int64_t time; int channel; bool state; };
            std::vector<Event> events;
            for (const Recording &recording : m_streams.recordings) {
                if (std::find(scope.begin(), scope.end(), recording.channel) == scope.end())
                    continue;
                // Skips segments wholly outside the span. One that just touches it stays in: with
                // a span from 1000, a segment that stops at 1000 is kept.
                if (recording.stop < low || recording.start > high)
                    continue;
                // A segment becomes two events: data present at its start and no longer present at
                // its stop.
                events.push_back({recording.start, recording.channel, true});
                events.push_back({recording.stop, recording.channel, false});
            }
            // The stable sort keeps equal times in the order they were added. If one segment stops
            // at 100 and the next in the list starts at 100, the stop stays ahead of the start.
            std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
                return a.time < b.time;
            });
            // Reversing after the sort also turns round events of equal time, so the backward list
            // is the exact mirror of the forward one.
            if (reversed)
                std::reverse(events.begin(), events.end());
            for (const Event &event : events) {
                Message message;
                message.topic = QLatin1String(kDataPresent);
                message.sourceName = QStringLiteral("RecordingToken");
                message.sourceValue = QStringLiteral("rec%1").arg(event.channel);
                message.dataName = QStringLiteral("State");
                message.state = event.state;
                message.utc = event.time;
                search.results.push_back(
                    QStringLiteral("<tt:Result><tt:RecordingToken>rec%1</tt:RecordingToken>"
                                   "<tt:TrackToken>video0</tt:TrackToken><tt:Time>%2</tt:Time>"
                                   "<tt:Event>%3</tt:Event><tt:StartStateEvent>false"
                                   "</tt:StartStateEvent></tt:Result>")
                        .arg(event.channel)
                        .arg(utcText(event.time), messageXml(message)));
            }
        }
        // Stored at the end, so a request refused on the way leaves no search behind under its
        // token.
        m_searches[token] = search;
        const QString response = search.recordings ? QStringLiteral("FindRecordingsResponse")
                                                   : QStringLiteral("FindEventsResponse");
        return QStringLiteral("<tse:%1><tse:SearchToken>%2</tse:SearchToken></tse:%1>")
            .arg(response, token);
    }
    if (action == QLatin1String("GetRecordingSearchResults")
        || action == QLatin1String("GetEventSearchResults")) {
        const auto found = m_searches.find(body.textAt(QStringLiteral("SearchToken")));
        const bool recordings = action == QLatin1String("GetRecordingSearchResults");
        // The token must belong to the same kind of search, because event results would not be
        // valid content in a recording answer.
        if (found == m_searches.end() || found->second.recordings != recordings) {
            error = QStringLiteral("no search of that token");
            return QString();
        }
        bool okMax = false;
        int most = body.textAt(QStringLiteral("MaxResults")).toInt(&okMax);
        // A missing, unreadable or non-positive MaxResults means 100 results per reply.
        if (!okMax || most <= 0)
            most = kDefaultResults;
        Search &search = found->second;
        QString results;
        // The cursor stays in the stored search, so the next request goes on where this one
        // stopped. With 250 results and a maximum of 100 the replies hold 100, 100 and 50.
        for (int i = 0; i < most && search.cursor < search.results.size(); ++i)
            results += search.results[search.cursor++];
        // Completed comes with the reply that hands out the last result, so a client needs no
        // further empty request. A search without results is complete at the first one.
        const bool done = search.cursor >= search.results.size();
        return QStringLiteral("<tse:%1><tse:ResultList><tt:SearchState>%2</tt:SearchState>%3"
                              "</tse:ResultList></tse:%1>")
            .arg(action + QStringLiteral("Response"),
                 done ? QStringLiteral("Completed") : QStringLiteral("Searching"), results);
    }
    // Ends a search of either kind before or after its results were read. Its token is unknown
    // from then on.
    if (action == QLatin1String("EndSearch")) {
        const auto found = m_searches.find(body.textAt(QStringLiteral("SearchToken")));
        if (found == m_searches.end()) {
            error = QStringLiteral("no search of that token");
            return QString();
        }
        m_searches.erase(found);
        return QStringLiteral("<tse:EndSearchResponse><tse:Endpoint>%1</tse:Endpoint>"
                              "</tse:EndSearchResponse>")
            .arg(utcText(deviceSeconds()));
    }
    return QString();
}

// Gives the address for playing back a channel's recording. The channel must have one and search
// must be on, so a client cannot get an address for footage that does not exist.
QString OnvifCamera::replayService(const QString &action, const XmlElement &body, QString &error)
{
    if (action != QLatin1String("GetReplayUri"))
        return QString();
    const int channel = channelOfRecording(body.textAt(QStringLiteral("RecordingToken")));
    if (channel < 0) {
        error = QStringLiteral("no recording of that token");
        return QString();
    }
    // The number in the path is the channel, the same as in the tokens of the search results: rec2
    // is played from /replay/rec2.
    return QStringLiteral("<trp:GetReplayUriResponse><trp:Uri>rtsp://127.0.0.1:%1/replay/rec%2"
                          "</trp:Uri></trp:GetReplayUriResponse>")
        .arg(m_rtspPort)
        .arg(channel);
}

} // namespace onvif
} // namespace devsim
