#pragma once

#include "Records/ChannelInfo.h"
#include "Records/SlaveStationInfo.h"
#include "Records/SlaveUserData.h"

#include <QList>
#include <QString>

// What the sub-station pages decide, as plain functions: the checks of the station and user
// forms, the texts of a login state, the rights a user's record ticks and the channel keys.
namespace SlaveInput {

// Room of a text field of the station and user records, terminator excluded.
constexpr int kTextBytes = 254;
// Room of the sub-station's own user block, which the users are sent in.
constexpr int kUserNameBytes = 15;
constexpr int kUserPasswordBytes = 31;
// Items of the rights tree: the root and its five rights.
constexpr int kRightItems = 6;
constexpr char kGranted = 'R';

struct StationForm
{
    QString name;
    QString address;
    QString port;
    QString user;
    QString password;
    QString remark;
};

struct UserForm
{
    QString name;
    QString password;
    QString remark;
};

// Every part between the dots a number from 1 to 255, or from 0 on the loopback network
// 127.x.x.x; an empty part fails.
bool validAddress(const QString &address);
// Empty when the form is valid; then its texts and port are in the record (id untouched).
// Otherwise the message to show, and the record is unchanged.
QString checkStation(const StationForm &form, SlaveStationInfo &record);
// Empty when the form is valid, otherwise the message to show.
QString checkUser(const UserForm &form);
// A user record not yet in any list: ids -1, texts and rights empty.
SlaveUserData scratchUser();
// The form's texts into the record, every right cleared.
void writeUser(const UserForm &form, SlaveUserData &record);
// Which items of the rights tree, in tree order, a record ticks; the root never.
QList<bool> rightTicks(const SlaveUserData &record);

struct LoginStatus
{
    QString text;
    QString style;
    bool success = false;
};
// The login test's status after a notice of that type and state for the tested station.
LoginStatus loginStatus(int noticeType, int state);
// The table's "State" text for a reported state; null for a state it does not know.
QString stateText(int state);
// The decimal device id of a notice; false for a text that is no number.
bool noticeDeviceId(const QString &text, int &id);

int channelKey(const ChannelInfo &channel);
// The registry's entry of a linked channel; one it no longer knows keeps the key's device,
// channel and kind with an empty name, so its key survives a round through the list.
ChannelInfo linkedChannel(int key);

} // namespace SlaveInput
