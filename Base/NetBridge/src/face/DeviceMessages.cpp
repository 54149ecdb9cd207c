/*
 * Builds the requests about analysis devices and reads their replies. Two kinds of message are
 * used: those derived from CSuccessMessage fail with -1 unless the reply's flag is true, while
 * those derived directly from CMessage return 0 whatever the reply holds. Callers fill in the
 * parameters first and use the accessors after the reply has been read. Numbers are inserted as
 * decimal text.
 */
#include "DeviceMessages.h"

#include <QJsonArray>

namespace netbridge {

// Final in the header, so derived messages cannot bypass the flag and read their own keys in
// readSuccess instead. The flag is stored before the test, which lets success() tell the outcome
// in both cases. On false the method leaves before readSuccess, so derived fields keep their
// earlier values.
int CSuccessMessage::readReply(const QJsonObject &reply)
{
    m_success = faceJson::boolean(reply, "success");
    if (!m_success)
        return -1;
    readSuccess(reply);
    return 0;
}

MGetDevices::MGetDevices() : CMessage(QStringLiteral("api/v2/device/list")) {}

int MGetDevices::readReply(const QJsonObject &reply)
{
    // The list is rebuilt for each reply; a missing "devices" array leaves it empty and still
    // returns 0.
    m_devices.clear();
    const QJsonArray devices = reply.value(QLatin1String("devices")).toArray();
    for (const QJsonValue &element : devices) {
        // A non-object element becomes an empty object and still yields a record, so the list
        // matches the array in length.
        const QJsonObject object = element.toObject();
        AnalyzeDeviceInfo device;
        device.deviceId = faceJson::text(object, "device_id");
        device.devName = faceJson::text(object, "dev_name");
        device.address = faceJson::text(object, "address");
        device.port = faceJson::integer(object, "port");
        device.stream = faceJson::text(object, "stream");
        device.nickname = faceJson::text(object, "nickname");
        device.username = faceJson::text(object, "username");
        device.password = faceJson::text(object, "password");
        device.protocol = faceJson::text(object, "protocol");
        device.type = faceJson::text(object, "type");
        device.vendor = faceJson::text(object, "vendor");
        device.mac = faceJson::text(object, "mac");
        device.channelNo = faceJson::integer(object, "channel_no");
        device.addTime = faceJson::time(object, "add_time");
        device.remark = faceJson::text(object, "remark");
        device.userId = faceJson::text(object, "user_id");
        m_devices.append(device);
    }
    return 0;
}

MTestDevice::MTestDevice() : CSuccessMessage(QStringLiteral("api/v2/device/check")) {}

// All five values are inserted as given, empty texts included, unlike MModifyDevice::setDevice,
// which leaves empty ones out. Port 8000 travels as "8000".
void MTestDevice::setTarget(const QString &address, int port, const QString &username,
                            const QString &password, const QString &protocol)
{
    insertParameter(QStringLiteral("address"), address);
    insertParameter(QStringLiteral("port"), QString::number(port));
    insertParameter(QStringLiteral("username"), username);
    insertParameter(QStringLiteral("password"), password);
    insertParameter(QStringLiteral("protocol"), protocol);
}

// Reached only through a true flag; before that the MAC is empty and the channel number 0.
void MTestDevice::readSuccess(const QJsonObject &reply)
{
    m_mac = faceJson::text(reply, "mac");
    m_channelNum = faceJson::integer(reply, "channel_num");
}

MAddDevice::MAddDevice() : CSuccessMessage(QStringLiteral("api/v2/device/add")) {}

// All eight values are inserted unfiltered, so a channelNo of -1 would travel as "-1". The name
// comes between password and protocol, and as all three are QStrings, swapped arguments still
// compile.
void MAddDevice::setDevice(const QString &address, int port, const QString &username,
                           const QString &password, const QString &name,
                           const QString &protocol, int channelNo, int stream)
{
    insertParameter(QStringLiteral("dev_name"), name);
    insertParameter(QStringLiteral("protocol"), protocol);
    insertParameter(QStringLiteral("address"), address);
    insertParameter(QStringLiteral("port"), QString::number(port));
    insertParameter(QStringLiteral("username"), username);
    insertParameter(QStringLiteral("password"), password);
    insertParameter(QStringLiteral("channel_no"), QString::number(channelNo));
    insertParameter(QStringLiteral("stream"), QString::number(stream));
}

void MAddDevice::readSuccess(const QJsonObject &reply)
{
    m_deviceId = faceJson::text(reply, "device_id");
}

MModifyDevice::MModifyDevice() : CMessage(QStringLiteral("api/v2/device/set_info")) {}

// Sends a partial change: device_id goes in unconditionally, the rest only where the record has a
// value. An empty text therefore means "not mentioned" and cannot ask for a field to be blanked.
// Nothing here removes a parameter, so values inserted by an earlier call on the same object are
// not withdrawn by a later record that lacks them.
void MModifyDevice::setDevice(const AnalyzeDeviceInfo &device)
{
    insertParameter(QStringLiteral("device_id"), device.deviceId);
    // The rows point into the caller's record instead of copying its strings, which is sound
    // because the table does not outlive this call. A further text field needs only another row.
    const std::pair<const char *, const QString *> texts[] = {
        {"dev_name", &device.devName},   {"protocol", &device.protocol},
        {"address", &device.address},    {"username", &device.username},
        {"password", &device.password},  {"stream", &device.stream},
        {"mac", &device.mac},            {"remark", &device.remark},
        {"user_id", &device.userId},
    };
    for (const auto &text : texts) {
        if (!text.second->isEmpty())
            insertParameter(QLatin1String(text.first), *text.second);
    }
    // -1 is the default of AnalyzeDeviceInfo for a number nobody set; 0 counts as set and is sent
    // as "0".
    if (device.port != -1)
        insertParameter(QStringLiteral("port"), QString::number(device.port));
    if (device.channelNo != -1)
        insertParameter(QStringLiteral("channel_no"), QString::number(device.channelNo));
}

MDeleteDevice::MDeleteDevice() : CSuccessMessage(QStringLiteral("api/v2/device/delete")) {}

void MDeleteDevice::setDeviceId(const QString &deviceId)
{
    insertParameter(QStringLiteral("device_id"), deviceId);
}

void MDeleteDevice::readSuccess(const QJsonObject &reply)
{
    // The member starts at -1 and is not touched on a failed reply, so a first failure stays
    // distinct from a reported count of 0.
    m_deleted = faceJson::integer(reply, "deleted");
}

// The direction is fixed at construction, since only the path differs; setMember inserts the same
// two parameters for adding and removing.
MDeviceGroup::MDeviceGroup(bool removing)
    : CSuccessMessage(removing ? QStringLiteral("api/v2/device/delete_group")
                               : QStringLiteral("api/v2/device/add_group"))
{
}

void MDeviceGroup::setMember(const QString &deviceId, const QString &groupId)
{
    insertParameter(QStringLiteral("device_id"), deviceId);
    insertParameter(QStringLiteral("group_id"), groupId);
}

MGetResource::MGetResource() : CMessage(QStringLiteral("api/v2/device/resource")) {}

int MGetResource::readReply(const QJsonObject &reply)
{
    m_total = faceJson::integer(reply, "total");
    m_used = faceJson::integer(reply, "used");
    m_unused = faceJson::integer(reply, "unused");
    return 0;
}

// The constructor sets no path, so this must be called before sending. The path is chosen on each
// call: true gives analyze_start, false analyze_stop, and one object can serve for both in turn.
void MVideoAnalyze::setDeviceId(const QString &deviceId, bool start)
{
    setPath(start ? QStringLiteral("api/v2/video/analyze_start")
                  : QStringLiteral("api/v2/video/analyze_stop"));
    insertParameter(QStringLiteral("device_id"), deviceId);
}

} // namespace netbridge
