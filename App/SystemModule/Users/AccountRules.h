#pragma once

#include "Records/ChanRightDBInfo.h"

#include <QString>

// The account rules of the workstation as plain functions: the right bits of the permission
// tree's items, the role limit, the characters a name may hold and when a user or a role may
// be deleted.
namespace AccountRules {

// Item data n from 4 to 17 stands for the right bit 1 << (n - 4).
constexpr int kFirstRightData = 4;
constexpr int kLastRightData = 17;
// The nine rights the tree offers.
constexpr int kOfferedRights = 0x2D2F;

// The bit an item's data stands for; 0 for data outside 4..17.
int rightOfData(int data);
// Whether a role limit lets its user check the top item: it must hold every offered bit.
bool mayCheckAll(int limit, int offered);
// Whether a role limit lets its user check a single right.
bool mayCheckRight(int limit, int right);
// A user's rights as saved: what the tree shows, within the chosen role's rights.
int userRightWithinRole(int treeRights, int roleRights);

// The twenty characters names and passwords may not hold.
QString forbiddenCharacters();
bool hasForbiddenCharacter(const QString &text);

// Null when the delete may go on, otherwise the refusal's source text (context
// "AccountRules" for the translator).
const char *userDeleteRefusal(int userId);
const char *roleDeleteRefusal(int roleId, int usersOfRole);

// The channel-right rows that go with a deleted user (roleid 0, that userid) or role (that
// roleid, userid 0).
ChanRightDBInfo userChanRights(int userId);
ChanRightDBInfo roleChanRights(int roleId);

} // namespace AccountRules
