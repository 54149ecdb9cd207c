/*
 * Holds the right-bit arithmetic and the delete conditions as functions without state, so the
 * permission tree and the account pages can apply the same rules. Refusals come back as
 * untranslated text that the caller has to translate before showing it.
 */
#include "AccountRules.h"

#include <QCoreApplication>

namespace AccountRules {

int rightOfData(int data)
{
    // The range check also keeps the shift count between 0 and 13. Data 9, for example, gives 1 <<
    // 5 = 32.
    if (data < kFirstRightData || data > kLastRightData)
        return 0;
    return 1 << (data - kFirstRightData);
}

bool mayCheckAll(int limit, int offered)
{
    // One missing bit is enough to refuse: limit 0x2D0F against offered 0x2D2F leaves 0x2D0F, so
    // the answer is false.
    return (limit & offered) == offered;
}

bool mayCheckRight(int limit, int right)
{
    return (limit & right) != 0;
}

int userRightWithinRole(int treeRights, int roleRights)
{
    return treeRights & roleRights;
}

QString forbiddenCharacters()
{
    return QStringLiteral("':;\"\\/*?<>|!@#$%^&()");
}

bool hasForbiddenCharacter(const QString &text)
{
    const QString forbidden = forbiddenCharacters();
    for (const QChar c : text) {
        if (forbidden.contains(c))
            return true;
    }
    return false;
}

const char *userDeleteRefusal(int userId)
{
    return userId == 1 ? QT_TRANSLATE_NOOP("AccountRules", "System manager can't delete!")
                       : nullptr;
}

const char *roleDeleteRefusal(int roleId, int usersOfRole)
{
    if (roleId == 1)
        return QT_TRANSLATE_NOOP("AccountRules", "Default role can't be deleted!");
    if (usersOfRole > 0)
        return QT_TRANSLATE_NOOP("AccountRules", "Can't delete a role which holds a user accout!");
    return nullptr;
}

ChanRightDBInfo userChanRights(int userId)
{
    ChanRightDBInfo filter;
    filter.userid = userId;
    return filter;
}

ChanRightDBInfo roleChanRights(int roleId)
{
    ChanRightDBInfo filter;
    filter.roleid = roleId;
    return filter;
}

} // namespace AccountRules
