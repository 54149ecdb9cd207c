#pragma once

#include <QString>

// The organisation values of the profile page and the nine-character key that names an
// organisation in the tree and in the enrolment form's menu: parent id and organisation id in
// four digits each, then the kind digit "0".
namespace OrgKey {

constexpr int kTopLevelParent = 0; // the parent of every top-level organisation
constexpr int kBlacklist = -1;
constexpr int kNoneChosen = -2;
// The key holds four digits of id, the store's name column 127 bytes of UTF-8.
constexpr int kMaxOrgId = 9999;
constexpr int kNameBufferBytes = 128;

QString make(int parentId, int orgId);
// Characters 5 to 8; 0 when they are not a number.
int orgIdOf(const QString &key);
// Nine digits ending in the kind "0".
bool isOrgKey(const QString &key);
// The name as the store keeps it: at most 127 bytes of UTF-8, cut on a character boundary.
QString storedName(const QString &name);

} // namespace OrgKey
