/*
 * Turns JSON text into a SiteConfig, or fails with a single error message. loadSiteConfig reads
 * the file and passes its bytes to parseSiteConfig, which checks the site-wide sections and then
 * runs parseDevice on each entry of "devices". They rely on readInt and readText, which leave the
 * target alone when a field is absent, so a default is whatever the target held before the call.
 * The first bad field ends the parse.
 */
#include "SiteConfig.h"

#include "decoder/StartMatrix.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace devsim {

namespace {

// The position gives the vendor number, counted from 1: "hik" at index 2 is vendor 3. Reordering
// the names renumbers the vendors, and a new one also needs the loop bound in vendorKindOf and the
// range check in parseDevice raised.
const char *const kVendors[] = {"tq", "dahua", "hik", "xm", "tvt", "onvif", "lg"};

// An int field in [low, high], or the fallback when absent.
bool readInt(const QJsonObject &object, const char *key, int low, int high, int &value,
             QString &error, const QString &where)
{
    const QJsonValue field = object.value(QLatin1String(key));
    // Only an absent field keeps the fallback; an explicit null is not undefined and fails the
    // type check below.
    if (field.isUndefined())
        return true;
    const double number = field.toDouble(-1e300);
    // Comparing with the truncated value rejects fractions: 2.5 becomes 2, which no longer
    // matches.
    if (!field.isDouble() || number != double(int(number)) || number < low || number > high) {
        error = QStringLiteral("%1: \"%2\" must be a whole number from %3 to %4")
                    .arg(where, QLatin1String(key)).arg(low).arg(high);
        return false;
    }
    value = int(number);
    return true;
}

// Follows the same absent-field rule as readInt. The limit counts UTF-8 bytes, not characters, so
// an accented letter such as "é" uses two of them.
bool readText(const QJsonObject &object, const char *key, int maxLength, std::string &value,
              QString &error, const QString &where)
{
    const QJsonValue field = object.value(QLatin1String(key));
    if (field.isUndefined())
        return true;
    if (!field.isString() || field.toString().toUtf8().size() > maxLength) {
        error = QStringLiteral("%1: \"%2\" must be a text of at most %3 bytes")
                    .arg(where, QLatin1String(key)).arg(maxLength);
        return false;
    }
    value = field.toString().toStdString();
    return true;
}

bool parseDevice(const QJsonObject &object, int index, DeviceConfig &device, QString &error)
{
    // Until the name has been read and checked, messages can only identify the device by its
    // position in the list.
    QString where = QStringLiteral("device %1").arg(index);
    device.raw = object;
    if (!readText(object, "name", 63, device.name, error, where))
        return false;
    // Control commands give the device name as one word of a line, so a name containing whitespace
    // could not be addressed.
    if (device.name.empty() || device.name.find_first_of(" \t\r\n") != std::string::npos) {
        error = where + QStringLiteral(": \"name\" must be a text without spaces");
        return false;
    }
    where = QStringLiteral("device \"%1\"").arg(QString::fromStdString(device.name));

    const QJsonValue vendor = object.value(QLatin1String("vendor"));
    // A text is looked up by name and a number is taken as it stands. An absent vendor, an unknown
    // text or a fractional number all become 0, which the range check rejects.
    device.vendorKind = vendor.isString() ? vendorKindOf(vendor.toString()) : vendor.toInt(0);
    if (device.vendorKind < 1 || device.vendorKind > 7) {
        error = where + QStringLiteral(": \"vendor\" must be tq, dahua, hik, xm, tvt, onvif, "
                                       "lg or their number 1-7");
        return false;
    }
    const QString kind = object.value(QLatin1String("class")).toString(QStringLiteral("camera"));
    if (kind == QLatin1String("camera"))
        device.deviceClass = DeviceClass::Camera;
    else if (kind == QLatin1String("recorder"))
        device.deviceClass = DeviceClass::Recorder;
    else if (kind == QLatin1String("decoder"))
        device.deviceClass = DeviceClass::Decoder;
    else {
        error = where + QStringLiteral(": \"class\" must be camera, recorder or decoder");
        return false;
    }
    if (!readText(object, "user", 31, device.user, error, where)
        || !readText(object, "password", 31, device.password, error, where))
        return false;
    if (device.user.empty()) {
        error = where + QStringLiteral(": \"user\" is required");
        return false;
    }
    // The chain stops at the first field that fails, so the error describes that field and later
    // ones stay unread.
    if (!readInt(object, "port", 0, 65535, device.port, error, where)
        || !readInt(object, "channels", 0, 256, device.channels, error, where)
        || !readInt(object, "alarmInputs", 0, 256, device.alarmInputs, error, where)
        || !readInt(object, "alarmOutputs", 0, 256, device.alarmOutputs, error, where)
        || !readInt(object, "maxConnections", 1, 1024, device.maxConnections, error, where)
        || !readInt(object, "restartMs", 0, 600000, device.restartMs, error, where))
        return false;
    device.silent = object.value(QLatin1String("silent")).toBool(false);

    // Without a "lock" section this is an empty object, so both reads find nothing and the
    // defaults stay.
    const QJsonObject lock = object.value(QLatin1String("lock")).toObject();
    if (!readInt(lock, "attempts", 1, 1000, device.lockAttempts, error, where + " lock")
        || !readInt(lock, "seconds", 0, 86400, device.lockSeconds, error, where + " lock"))
        return false;

    const QJsonObject description = object.value(QLatin1String("description")).toObject();
    // The described counts start from the real ones, so this must come after those are read and
    // before the overrides below. With 16 channels and no "countA" the description says 16; with
    // "countA" 4 it says 4 while the device keeps 16 channels.
    device.countA = device.channels;
    device.countB = device.alarmInputs;
    device.countC = device.alarmOutputs;
    const QString at = where + QStringLiteral(" description");
    // Parsed only so that a bad matrix fails the load; the result is dropped, while device.raw
    // keeps the object it came from.
    std::vector<uint8_t> matrix;
    return readText(description, "identity1", 63, device.identity1, error, at)
        && readText(description, "identity2", 63, device.identity2, error, at)
        && readInt(description, "configValue", 0, 255, device.configValue, error, at)
        && readInt(description, "countA", 0, 255, device.countA, error, at)
        && readInt(description, "countB", 0, 255, device.countB, error, at)
        && readInt(description, "countC", 0, 255, device.countC, error, at)
        && parseStartMatrix(object, matrix, error);
}

} // namespace

// The match is exact and case-sensitive. Returns 0 for an unknown name, which is outside the valid
// range 1-7.
int vendorKindOf(const QString &text)
{
    for (int i = 0; i < 7; ++i) {
        if (text == QLatin1String(kVendors[i]))
            return i + 1;
    }
    return 0;
}

bool parseSiteConfig(const QByteArray &json, SiteConfig &config, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        error = QStringLiteral("not a JSON object: %1").arg(parseError.errorString());
        return false;
    }
    const QJsonObject root = document.object();
    // Everything is collected here first, so a failure at any point leaves the caller's config
    // unchanged.
    SiteConfig parsed;
    const QJsonObject control = root.value(QLatin1String("control")).toObject();
    if (!readInt(control, "port", 0, 65535, parsed.controlPort, error, QStringLiteral("control")))
        return false;
    const QJsonObject discovery = root.value(QLatin1String("discovery")).toObject();
    if (!readInt(discovery, "port", 0, 65535, parsed.discoveryPort, error,
                 QStringLiteral("discovery")))
        return false;
    const QJsonValue wsDiscovery = root.value(QLatin1String("wsdiscovery"));
    if (wsDiscovery.isObject()) {
        // The section's presence is the switch: even an empty object replaces the default with
        // port 0, while leaving the section out keeps the default.
        parsed.wsDiscoveryPort = 0;
        if (!readInt(wsDiscovery.toObject(), "port", 0, 65535, parsed.wsDiscoveryPort, error,
                     QStringLiteral("wsdiscovery")))
            return false;
    } else if (!wsDiscovery.isUndefined()) {
        error = QStringLiteral("\"wsdiscovery\" must be an object");
        return false;
    }
    const QJsonValue devices = root.value(QLatin1String("devices"));
    if (!devices.isArray()) {
        error = QStringLiteral("\"devices\" must be a list");
        return false;
    }
    // Devices are looked up by name, so a name must be unique. The comparison is case-sensitive:
    // "cam" and "Cam" are two devices.
    QSet<QString> names;
    // Counts from 0, so the first entry is "device 0" in messages.
    int index = 0;
    for (const QJsonValue &entry : devices.toArray()) {
        if (!entry.isObject()) {
            error = QStringLiteral("device %1 is not an object").arg(index);
            return false;
        }
        DeviceConfig device;
        if (!parseDevice(entry.toObject(), index, device, error))
            return false;
        const QString name = QString::fromStdString(device.name);
        if (names.contains(name)) {
            error = QStringLiteral("device name \"%1\" is used twice").arg(name);
            return false;
        }
        names.insert(name);
        parsed.devices.push_back(device);
        ++index;
    }
    config = parsed;
    return true;
}

// The size is checked before readAll, so an oversized file is refused without being loaded;
// exactly 4194304 bytes still passes. Errors from opening or size name the path, those from
// parsing do not.
bool loadSiteConfig(const QString &path, SiteConfig &config, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // A config is a few kilobytes; a huge file is not one.
    if (file.size() > 4 * 1024 * 1024) {
        error = QStringLiteral("%1 is too large for a config").arg(path);
        return false;
    }
    return parseSiteConfig(file.readAll(), config, error);
}

} // namespace devsim
