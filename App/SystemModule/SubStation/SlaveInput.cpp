/*
 * Decides for the sub-station pages without touching a widget or keeping any state. The check
 * functions return the message to show, and an empty text means success. checkStation() also fills
 * the record, while for users the check and the copy are separate, so checkUser() has to come
 * before writeUser(). Further down, login states become texts, and channels are turned into
 * integer keys and back, with CDevManager supplying what it knows of a channel.
 */
#include "SlaveInput.h"

#include "Database/StoreCommon.h"
#include "EngineProto.h"
#include "Managers/CDevManager.h"
#include "NodeKey.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstring>

namespace SlaveInput {

namespace {

constexpr int kMaxPort = 65535;

QString tr(const char *text)
{
    return QCoreApplication::translate("SlaveInput", text);
}

// The limits count UTF-8 bytes and not characters. Five Chinese characters of three bytes each
// already fill the 15 bytes of a user name.
bool fits(const QString &text, int bytes)
{
    return text.toUtf8().size() <= bytes;
}

} // namespace

bool validAddress(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    // This machine's own stations answer on the loopback network, whose addresses hold zeros.
    const bool loopback = parts.size() == 4 && parts.first().trimmed() == QLatin1String("127");
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (!ok || value < (loopback ? 0 : 1) || value > 255)
            return false;
    }
    return true;
}

QString checkStation(const StationForm &form, SlaveStationInfo &record)
{
    if (form.name.isEmpty() || !fits(form.name, kTextBytes))
        return tr("Invalid name!");
    // The port is parsed here but judged after the address, so with both wrong the address is
    // reported first. Empty or non-numeric text leaves ok false.
    bool ok = false;
    const int port = form.port.trimmed().toInt(&ok);
    if (!validAddress(form.address))
        return tr("Invalid IP!");
    if (!ok || port < 1 || port > kMaxPort)
        return tr("Invalid Port!");
    if (form.user.isEmpty() || !fits(form.user, kTextBytes))
        return tr("Invalid user name!");
    if (!fits(form.password, kTextBytes))
        return tr("Invalid PassWord!");
    if (!fits(form.remark, kTextBytes))
        return tr("Remark is too long!");
    // The record is written only after the last refusal, which is what keeps it unchanged when a
    // check fails.
    store::setFieldText(record.name, form.name);
    store::setFieldText(record.ip, form.address);
    store::setFieldText(record.user, form.user);
    store::setFieldText(record.password, form.password);
    store::setFieldText(record.remark, form.remark);
    record.port = port;
    return QString();
}

QString checkUser(const UserForm &form)
{
    if (form.name.isEmpty() || !fits(form.name, kUserNameBytes))
        return tr("Invalid Name!");
    // Unlike a station, a user must have a password. The byte limits for name and password are
    // also tighter than the station's.
    if (form.password.isEmpty() || !fits(form.password, kUserPasswordBytes))
        return tr("Invalid PassWord!");
    if (!fits(form.remark, kTextBytes))
        return tr("Remark is too long!");
    return QString();
}

SlaveUserData scratchUser()
{
    SlaveUserData user;
    user.ID = -1;
    user.PID = -1;
    return user;
}

void writeUser(const UserForm &form, SlaveUserData &record)
{
    store::setFieldText(record.Name, form.name);
    store::setFieldText(record.PassWd, form.password);
    store::setFieldText(record.Remark, form.remark);
    // All rights are wiped on every write, so the ticked ones have to be set after this call or
    // they are lost.
    std::memset(record.Right, 0, sizeof record.Right);
}

QList<bool> rightTicks(const SlaveUserData &record)
{
    QList<bool> ticks;
    // Byte 0 belongs to the root and is ignored. A record with 'R' in bytes 1 and 3 gives false,
    // true, false, true, false, false, which ticks "Preview" and "AlarmManage".
    for (int i = 0; i < kRightItems; ++i)
        ticks << (i > 0 && record.Right[i] == uint8_t(kGranted));
    return ticks;
}

LoginStatus loginStatus(int noticeType, int state)
{
    LoginStatus status;
    // State 1 counts as success only in a login notice. In a notice of another type it falls
    // through to "Offline" below.
    if (noticeType == LOT_Device_Login && state == 1) {
        status.text = tr("login successful!");
        status.style = QStringLiteral("color: #67c028");
        status.success = true;
        return status;
    }
    status.style = QStringLiteral("color: #FF0000");
    switch (state) {
    case -9998: status.text = tr("Wrong passwd"); break;
    case -9997:
    case -9930: status.text = tr("Timeout"); break;
    case -9996: status.text = tr("Device is locked"); break;
    case -9995: status.text = tr("Join the blacklist"); break;
    case -9994: status.text = tr("System busy"); break;
    default: status.text = tr("Offline"); break;
    }
    return status;
}

// A state without a text gives a null string here, where loginStatus() would say "Offline", so the
// caller can tell that the state is unknown.
QString stateText(int state)
{
    switch (state) {
    case 1: return tr("OnLine");
    case -9998: return tr("Offline/Wrong passwd");
    case -9997:
    case -9930: return tr("Offline/Timeout");
    case -9996: return tr("Offline/Device is locked");
    case -9995: return tr("Offline/Join the blacklist");
    case -9994: return tr("Offline/System busy");
    default: return QString();
    }
}

bool noticeDeviceId(const QString &text, int &id)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // The caller's id is left as it was when the text is no number, so the return value must be
    // checked first.
    if (ok)
        id = value;
    return ok;
}

// Builds the key from the same three fields that splitNodeKey fills in linkedChannel().
int channelKey(const ChannelInfo &channel)
{
    return nodeKey(channel.myDevice, channel.waynum, channel.style);
}

ChannelInfo linkedChannel(int key)
{
    ChannelInfo channel;
    // The key is taken apart before the lookup, so device, channel and kind are set whether or not
    // the registry knows the channel.
    splitNodeKey(key, channel.myDevice, channel.waynum, channel.style);
    CDevManager::instance()->getNodeName(key, &channel);
    return channel;
}

} // namespace SlaveInput
