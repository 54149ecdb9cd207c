/*
 * Builds SOAP requests, sends them through the SoapClient it was given, and turns the replies into
 * OD_ERR codes and stored facts about one ONVIF device. Every exchange goes through call(), which
 * wraps a body in an envelope, adds a dated token when asked, posts it and sorts the outcome from
 * transport error to SOAP fault. login() has to run first: it fills the clock offset that dates
 * the tokens, the service addresses requests go to, and the source and profile lists that are
 * later read by channel index. Those members are written without a lock, so the object is shared
 * between threads only after login() has returned.
 */
#include "Device.h"

#include "OmniDeviceSDK.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

#include <sys/random.h>

namespace odsdk {

namespace {

// Declares the prefixes that request bodies use, so callers can write fragments with trt:, tptz:
// and the like without declaring them. A new prefix in a body must be added here or the request is
// not well-formed for a namespace-aware parser. wsse and wsu are declared by usernameToken() on
// its own element. The leading space separates the list from the element name.
const char *const kNamespaces =
    " xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
    " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
    " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
    " xmlns:tt=\"http://www.onvif.org/ver10/schema\""
    " xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\""
    " xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\""
    " xmlns:tmd=\"http://www.onvif.org/ver10/deviceIO/wsdl\""
    " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\""
    " xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\""
    " xmlns:wsa=\"http://www.w3.org/2005/08/addressing\""
    " xmlns:tse=\"http://www.onvif.org/ver10/search/wsdl\""
    " xmlns:trp=\"http://www.onvif.org/ver10/replay/wsdl\"";

// The SOAP 1.2 namespace that call() demands of both Envelope and Body; a reply in another SOAP
// version ends as OD_ERR_NOT_ONVIF.
const char *const kEnvelope = "http://www.w3.org/2003/05/soap-envelope";

QByteArray freshNonce()
{
    // Sixteen bytes are exactly four quint32, which is why the fallback fills four words. A short
    // read counts as a failure too, and the fallback then overwrites the entire buffer.
    QByteArray nonce(16, '\0');
    // The system's cryptographic generator; the fallback is Qt's, seeded by it.
    if (getrandom(nonce.data(), size_t(nonce.size()), 0) != nonce.size())
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), 4);
    return nonce;
}

} // namespace

// Body and security go in as they stand, so callers must already have escaped any text inside
// them. Each piece gets its own arg() call on a fresh literal, so a percent sign in one is not
// taken for a place marker of another.
QByteArray soapEnvelope(const QString &body, const QString &security)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope%1>")
                       .arg(QLatin1String(kNamespaces));
    if (!security.isEmpty())
        text += QStringLiteral("<s:Header>%1</s:Header>").arg(security);
    text += QStringLiteral("<s:Body>%1</s:Body></s:Envelope>").arg(body);
    return text.toUtf8();
}

QString usernameToken(const QString &user, const QString &password, const QDateTime &created)
{
    const QByteArray nonce = freshNonce();
    // This one string goes into both the digest and the Created element. The device repeats the
    // hash over the text it receives, so formatting the time a second time, or differently, would
    // break the match.
    const QByteArray createdText = created.toUTC().toString(Qt::ISODate).toLatin1();
    // SHA-1 runs over the raw nonce bytes, then the time text, then the UTF-8 password; only the
    // result is put in Base64. The nonce travels in Base64 as well, but must not be hashed in that
    // form.
    const QByteArray digest =
        QCryptographicHash::hash(nonce + createdText + password.toUtf8(), QCryptographicHash::Sha1)
            .toBase64();
    // The four values are filled by one arg() call in a single pass, so a user name that contains
    // "%2" stays as typed. Only the user name needs escaping: Base64 and the ISO time contain no
    // XML special characters.
    return QStringLiteral(
               "<wsse:Security s:mustUnderstand=\"true\" xmlns:wsse=\"http://docs.oasis-open.org/"
               "wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\" xmlns:wsu=\"http://"
               "docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">"
               "<wsse:UsernameToken><wsse:Username>%1</wsse:Username><wsse:Password Type=\""
               "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-"
               "1.0#PasswordDigest\">%2</wsse:Password><wsse:Nonce EncodingType=\"http://"
               "docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#"
               "Base64Binary\">%3</wsse:Nonce><wsu:Created>%4</wsu:Created>"
               "</wsse:UsernameToken></wsse:Security>")
        .arg(xmlEscape(user), QString::fromLatin1(digest), QString::fromLatin1(nonce.toBase64()),
             QString::fromLatin1(createdText));
}

// Nothing is sent yet. The client is held by reference and must outlive the device, because the
// destructor still calls it.
Device::Device(SoapClient &soap, int handle, QString host, int port, QString user,
               QString password)
    : m_soap(soap), m_handle(handle), m_host(std::move(host)), m_port(port),
      m_user(std::move(user)), m_password(std::move(password))
{
    // The device service has a fixed path, so it is the one address known before readServices()
    // has asked for the rest.
    m_device.setScheme(QStringLiteral("http"));
    m_device.setHost(m_host);
    m_device.setPort(m_port);
    m_device.setPath(QStringLiteral("/onvif/device_service"));
}

Device::~Device()
{
    // Ends both sessions that call() may have used: the handle itself for normal requests and its
    // negative for liveness checks. Handles are positive, so the negative cannot be another
    // login's handle.
    m_soap.endSession(m_handle);
    m_soap.endSession(-m_handle);
}

// `action` is written only when the result is 0; after an error it still holds what the caller had
// in it, which matters where one reply node is used for several calls.
int Device::call(const QUrl &service, const QString &body, XmlNode &action, bool authenticated,
                 bool fresh, int extraMs, SoapCancel *cancel)
{
    // The token is dated by the device's clock. With a device 90 seconds ahead, m_clockOffset is
    // 90 and the token is stamped 90 seconds after local time, so a device that turns down stale
    // tokens takes it. Until readClock() has run the offset is 0.
    const QDateTime created =
        QDateTime::currentDateTimeUtc().addSecs(m_clockOffset);
    const QByteArray envelope = soapEnvelope(
        body, authenticated ? usernameToken(m_user, m_password, created) : QString());
    // Liveness checks use a manager and a connection of their own, so a device that stopped
    // taking connections shows even while an older connection still stands.
    const HttpResult result = m_soap.post(fresh ? -m_handle : m_handle, service, envelope, m_user,
                                          m_password, soapTimeoutMs() + extraMs, fresh, cancel);
    // Tested before the result, so even an answer that did arrive is dropped once the exchange has
    // been cancelled, and no warning is logged for it.
    if (cancel && cancel->cancelled())
        return OD_ERR_NO_ANSWER; // stopped by its owner: nothing to report
    // Only Answered goes on to the parser; the other kinds return here, before a status or body is
    // looked at.
    switch (result.kind) {
    case HttpResult::Refused:
        qWarning("----OmniDeviceSDK---- %s refused the connection", qPrintable(loggable(service)));
        return OD_ERR_REFUSED;
    case HttpResult::NoAnswer:
        qWarning("----OmniDeviceSDK---- no answer from %s", qPrintable(loggable(service)));
        return OD_ERR_NO_ANSWER;
    case HttpResult::Broken:
        qWarning("----OmniDeviceSDK---- %s: %s", qPrintable(loggable(service)),
                 qPrintable(result.error));
        return OD_ERR_NOT_ONVIF;
    case HttpResult::Answered:
        break;
    }
    XmlNode root;
    QString error;
    if (!readXml(result.body, root, error)) {
        qWarning("----OmniDeviceSDK---- %s (HTTP %d): %s", qPrintable(loggable(service)),
                 result.status, qPrintable(error));
        // A 401 may come with an HTML page or no body at all, so text that cannot be parsed still
        // counts as a credentials problem when the status says so.
        return result.status == 401 ? OD_ERR_NOT_AUTHORIZED : OD_ERR_NOT_ONVIF;
    }
    const XmlNode *soapBody = root.child(QStringLiteral("Body"));
    // The tests run left to right: soapBody is checked for null before it is used, and an empty
    // Body is turned away because front() below needs at least one child.
    if (root.name != QLatin1String("Envelope") || root.ns != QLatin1String(kEnvelope) || !soapBody
        || soapBody->ns != QLatin1String(kEnvelope) || soapBody->children.isEmpty()) {
        qWarning("----OmniDeviceSDK---- %s answered no SOAP envelope", qPrintable(loggable(service)));
        return OD_ERR_NOT_ONVIF;
    }
    const XmlNode &first = soapBody->children.front();
    if (first.name == QLatin1String("Fault")) {
        QString codes;
        // Follows Code and then each nested Subcode, gathering their values into one string such
        // as "s:Sender ter:NotAuthorized ". The searches below look for the bare name, so the
        // prefix a device picks does not matter.
        for (const XmlNode *code = first.at(QStringLiteral("Code")); code;
             code = code->child(QStringLiteral("Subcode")))
            codes += code->textAt(QStringLiteral("Value")) + QLatin1Char(' ');
        const QString reason = first.textAt(QStringLiteral("Reason/Text"));
        qWarning("----OmniDeviceSDK---- %s fault %s: %s", qPrintable(loggable(service)),
                 qPrintable(codes.trimmed()), qPrintable(reason));
        // The fault codes are looked at before the plain status, since they say more: a device may
        // send an authorization fault with a status other than 401. Only the reason text tells a
        // locked account from a wrong password.
        if (codes.contains(QLatin1String("NotAuthorized")) || result.status == 401)
            return reason.contains(QLatin1String("locked")) ? OD_ERR_LOCKED
                                                            : OD_ERR_NOT_AUTHORIZED;
        if (codes.contains(QLatin1String("ActionNotSupported")))
            return OD_ERR_UNSUPPORTED;
        return OD_ERR_DEVICE;
    }
    // Reached only when the body held no fault, so the bare HTTP status now decides.
    if (result.status == 401)
        return OD_ERR_NOT_AUTHORIZED;
    if (result.status != 200) {
        qWarning("----OmniDeviceSDK---- %s answered HTTP %d", qPrintable(loggable(service)),
                 result.status);
        return OD_ERR_DEVICE;
    }
    action = first;
    return 0;
}

// Runs without a token, because a token needs the offset that is found here.
int Device::readClock()
{
    XmlNode reply;
    const int code =
        call(m_device, QStringLiteral("<tds:GetSystemDateAndTime/>"), reply, false);
    // A device that faults on this basic request is reported as not ONVIF. Codes such as refused,
    // no answer or not authorized pass through unchanged.
    if (code != 0)
        return code == OD_ERR_DEVICE || code == OD_ERR_UNSUPPORTED ? OD_ERR_NOT_ONVIF : code;
    const XmlNode *utc = reply.at(QStringLiteral("SystemDateAndTime/UTCDateTime"));
    if (reply.name != QLatin1String("GetSystemDateAndTimeResponse") || !utc) {
        qWarning("----OmniDeviceSDK---- %s: the device clock is missing from the reply",
                 qPrintable(m_host));
        return OD_ERR_NOT_ONVIF;
    }
    // toInt() gives 0 for text that is no number, and QDate accepts no year, month or day 0, so a
    // garbled date fails the validity test below.
    const QDate date(utc->textAt(QStringLiteral("Date/Year")).toInt(),
                     utc->textAt(QStringLiteral("Date/Month")).toInt(),
                     utc->textAt(QStringLiteral("Date/Day")).toInt());
    const QTime time(utc->textAt(QStringLiteral("Time/Hour")).toInt(),
                     utc->textAt(QStringLiteral("Time/Minute")).toInt(),
                     utc->textAt(QStringLiteral("Time/Second")).toInt());
    if (!date.isValid() || !time.isValid()) {
        qWarning("----OmniDeviceSDK---- %s: the device clock is malformed", qPrintable(m_host));
        return OD_ERR_NOT_ONVIF;
    }
    // Device time minus local time, both in UTC seconds: a device at 10:00:30 when the local clock
    // says 10:00:00 gives +30. The travel time of the reply is included, which is small beside
    // whole seconds on a local network.
    m_clockOffset = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch()
        - QDateTime::currentSecsSinceEpoch();
    return 0;
}

int Device::check()
{
    XmlNode reply;
    // `fresh` selects the second session under the negative handle. The reply is dropped and
    // m_clockOffset stays as login() left it; a SOAP fault counts as a failed check just like
    // silence.
    return call(m_device, QStringLiteral("<tds:GetSystemDateAndTime/>"), reply, false, true);
}

int Device::readServices()
{
    XmlNode reply;
    int code = call(m_device,
                    QStringLiteral("<tds:GetServices><tds:IncludeCapability>false"
                                   "</tds:IncludeCapability></tds:GetServices>"),
                    reply, false);
    // Matches by the end of the namespace, so full names from GetServices and the short ones in
    // the table below take the same route. An address that is not http or https is ignored, and
    // the field stays empty, which callers read as "not offered".
    auto keep = [this](const QString &ns, const QString &address) {
        const QUrl url(address);
        if (!url.isValid() || (url.scheme() != QLatin1String("http")
                               && url.scheme() != QLatin1String("https")))
            return;
        if (ns.endsWith(QLatin1String("/media/wsdl")))
            media = url;
        else if (ns.endsWith(QLatin1String("/ptz/wsdl")))
            ptz = url;
        else if (ns.endsWith(QLatin1String("/imaging/wsdl")))
            imaging = url;
        else if (ns.endsWith(QLatin1String("/deviceIO/wsdl")))
            deviceIo = url;
        else if (ns.endsWith(QLatin1String("/events/wsdl")))
            events = url;
        else if (ns.endsWith(QLatin1String("/search/wsdl")))
            search = url;
        else if (ns.endsWith(QLatin1String("/replay/wsdl")))
            replay = url;
    };
    if (code == 0 && reply.name == QLatin1String("GetServicesResponse")) {
        for (const XmlNode *service : reply.all(QStringLiteral("Service")))
            keep(service->textAt(QStringLiteral("Namespace")),
                 service->textAt(QStringLiteral("XAddr")));
    } else if (code == OD_ERR_UNSUPPORTED || code == OD_ERR_DEVICE) {
        // Older devices know only the capabilities.
        code = call(m_device,
                    QStringLiteral("<tds:GetCapabilities><tds:Category>All</tds:Category>"
                                   "</tds:GetCapabilities>"),
                    reply, false);
        if (code != 0)
            return code;
        const XmlNode *caps = reply.child(QStringLiteral("Capabilities"));
        if (!caps)
            return OD_ERR_NOT_ONVIF;
        // The capabilities reply has no namespaces to compare, only fixed element paths, so each
        // path is paired with the ending that keep() looks for.
        const struct { const char *path; const char *ns; } entries[] = {
            {"Media/XAddr", "/media/wsdl"}, {"PTZ/XAddr", "/ptz/wsdl"},
            {"Imaging/XAddr", "/imaging/wsdl"}, {"Events/XAddr", "/events/wsdl"},
            {"Extension/DeviceIO/XAddr", "/deviceIO/wsdl"},
            {"Extension/Search/XAddr", "/search/wsdl"},
            {"Extension/Replay/XAddr", "/replay/wsdl"}};
        for (const auto &entry : entries)
            keep(QLatin1String(entry.ns), caps->textAt(QLatin1String(entry.path)));
    } else {
        // Other errors are returned as they are; code 0 gets here only when the reply had an
        // unexpected name.
        return code ? code : OD_ERR_NOT_ONVIF;
    }
    // Media is the one service a login cannot do without; the others may stay empty and are tested
    // where they are needed.
    if (media.isEmpty()) {
        qWarning("----OmniDeviceSDK---- %s offers no media service", qPrintable(m_host));
        return OD_ERR_NOT_ONVIF;
    }
    return 0;
}

int Device::login()
{
    // Each step runs only while code is 0, so the first failure skips the rest and reaches the
    // single warning at the end. The clock comes first because later calls are dated by it. Lists
    // are appended to, not cleared, so login() is for one run per object.
    int code = readClock();
    if (code == 0)
        code = readServices();
    XmlNode reply;
    // The first request that carries a token, so wrong credentials normally show here. Apart from
    // its name the reply is not used.
    if (code == 0)
        code = call(m_device, QStringLiteral("<tds:GetDeviceInformation/>"), reply);
    if (code == 0 && reply.name != QLatin1String("GetDeviceInformationResponse"))
        code = OD_ERR_DEVICE;
    if (code == 0)
        code = call(media, QStringLiteral("<trt:GetVideoSources/>"), reply);
    if (code == 0) {
        // The position in this list becomes the channel number used everywhere else. A missing or
        // empty token fails the login, since leaving it out would shift the channels after it.
        for (const XmlNode *source : reply.all(QStringLiteral("VideoSources")))
            m_sources.append(source->attribute(QStringLiteral("token")));
        if (reply.name != QLatin1String("GetVideoSourcesResponse") || m_sources.contains(QString()))
            code = OD_ERR_DEVICE;
    }
    if (code == 0)
        code = call(media, QStringLiteral("<trt:GetProfiles/>"), reply);
    if (code == 0) {
        for (const XmlNode *node : reply.all(QStringLiteral("Profiles"))) {
            Profile profile;
            profile.token = node->attribute(QStringLiteral("token"));
            profile.sourceToken =
                node->textAt(QStringLiteral("VideoSourceConfiguration/SourceToken"));
            profile.encoding = node->textAt(QStringLiteral("VideoEncoderConfiguration/Encoding"));
            profile.width =
                node->textAt(QStringLiteral("VideoEncoderConfiguration/Resolution/Width")).toInt();
            profile.height =
                node->textAt(QStringLiteral("VideoEncoderConfiguration/Resolution/Height")).toInt();
            // A profile without a token could not be named in a later request, so it is left out.
            if (!profile.token.isEmpty())
                m_profiles.append(profile);
        }
        if (reply.name != QLatin1String("GetProfilesResponse"))
            code = OD_ERR_DEVICE;
    }
    // Without a deviceIO service the step is skipped and inputs() stays 0. Where the service is
    // listed, an error from it fails the login like the other steps.
    if (code == 0 && !deviceIo.isEmpty()) {
        code = call(deviceIo, QStringLiteral("<tmd:GetDigitalInputs/>"), reply);
        if (code == 0) {
            for (const XmlNode *input : reply.all(QStringLiteral("DigitalInputs")))
                m_inputs.append(input->attribute(QStringLiteral("token")));
        }
    }
    if (code != 0)
        qWarning("----OmniDeviceSDK::Login---- %s:%d failed (%d)", qPrintable(m_host), m_port,
                 code);
    return code;
}

QVector<Profile> Device::h264Profiles(int channel) const
{
    QVector<Profile> found;
    if (channel < 0 || channel >= m_sources.size())
        return found;
    // List order is kept, because a position in the result is the `option` of streamUri(). If
    // channel 0 is source A and the profiles are A/H264, A/JPEG, B/H264, A/h264, its options 0 and
    // 1 are the first and fourth.
    for (const Profile &profile : m_profiles)
        if (profile.sourceToken == m_sources[channel]
            && profile.encoding.compare(QLatin1String("H264"), Qt::CaseInsensitive) == 0)
            found.append(profile);
    return found;
}

int Device::streamUri(int channel, int option, QString &uri)
{
    const QVector<Profile> profiles = h264Profiles(channel);
    // Checked before anything is sent, and it covers a bad channel too: h264Profiles() then
    // returns an empty list, so no option fits.
    if (option < 0 || option >= profiles.size()) {
        qWarning("----OmniDeviceSDK::RealPlay---- login %d has no H.264 profile %d on channel %d",
                 m_handle, option, channel);
        return OD_ERR_ARGUMENT;
    }
    XmlNode reply;
    int code = call(
        media,
        QStringLiteral("<trt:GetStreamUri><trt:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream>"
                       "<tt:Transport><tt:Protocol>RTSP</tt:Protocol></tt:Transport>"
                       "</trt:StreamSetup><trt:ProfileToken>%1</trt:ProfileToken>"
                       "</trt:GetStreamUri>")
            .arg(xmlEscape(profiles[option].token)),
        reply);
    // `uri` is assigned even when the call failed, so callers may use it only with a result of 0.
    // The prefix test admits plain rtsp and nothing else.
    uri = reply.textAt(QStringLiteral("MediaUri/Uri"));
    if (code == 0 && (reply.name != QLatin1String("GetStreamUriResponse")
                      || !uri.startsWith(QLatin1String("rtsp://")))) {
        qWarning("----OmniDeviceSDK::RealPlay---- the device gave no RTSP stream address");
        code = OD_ERR_DEVICE;
    }
    return code;
}

bool Device::hasProfile(int channel) const
{
    if (channel < 0 || channel >= m_sources.size())
        return false;
    // Unlike h264Profiles(), the encoding does not matter here.
    for (const Profile &profile : m_profiles)
        if (profile.sourceToken == m_sources[channel])
            return true;
    return false;
}

} // namespace odsdk
