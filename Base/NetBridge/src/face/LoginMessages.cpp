/*
 * Builds the login and user-list requests and reads their JSON replies into members. The login
 * setters keep each value on the object and also insert it as a request parameter, while readReply
 * fills the fields that the getters hand out. The key and secret of a login reply go through those
 * same setters, so the object carries them from then on.
 */
#include "LoginMessages.h"

#include <QJsonArray>

namespace netbridge {

MLogin::MLogin() : CMessage(QStringLiteral("api/v2/user/login")) {}

void MLogin::setCredentials(const QString &username, const QString &password)
{
    m_username = username;
    m_password = password;
    insertParameter(QStringLiteral("username"), username);
    insertParameter(QStringLiteral("password"), password);
}

void MLogin::setApiKey(const QString &key)
{
    setApiKeyField(key);
    insertParameter(QStringLiteral("api_key"), key);
}

void MLogin::setApiSecret(const QString &secret)
{
    setApiSecretField(secret);
    insertParameter(QStringLiteral("api_secret"), secret);
}

int MLogin::readReply(const QJsonObject &reply)
{
    m_role = faceJson::text(reply, "role");
    m_nickname = faceJson::text(reply, "nickname");
    m_userId = faceJson::text(reply, "user_id");
    setApiSecret(faceJson::text(reply, "api_secret"));
    setApiKey(faceJson::text(reply, "api_key"));
    return 0;
}

MUserList::MUserList() : CMessage(QStringLiteral("api/v2/user/list")) {}

int MUserList::readReply(const QJsonObject &reply)
{
    // A repeated reply replaces the earlier list instead of growing it. A missing or non-array
    // "users" reads as an empty array, so the list ends empty and the result is still 0.
    m_users.clear();
    const QJsonArray users = reply.value(QLatin1String("users")).toArray();
    for (const QJsonValue &element : users) {
        const QJsonObject object = element.toObject();
        FaceUserInfo user;
        user.userId = faceJson::text(object, "user_id");
        user.nickname = faceJson::text(object, "nickname");
        user.role = faceJson::text(object, "role");
        user.addTime = faceJson::time(object, "add_time");
        user.resourcesNum = faceJson::integer(object, "resources_num");
        user.apiKey = faceJson::text(object, "api_key");
        user.apiSecret = faceJson::text(object, "api_secret");
        m_users.append(user);
    }
    return 0;
}

} // namespace netbridge
