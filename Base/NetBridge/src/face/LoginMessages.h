#pragma once

// The face server's own users: the login, whose object then stands as the login record, and
// the list of user accounts.

#include "CMessage.h"
#include "FaceRecords.h"

namespace netbridge {

class MLogin : public CMessage
{
public:
    MLogin();

    // Stored as entered: the server takes the password in this form.
    void setCredentials(const QString &username, const QString &password);
    void setServer(const QString &host, int port) { setServerAddress(host, port); }
    void setApiKey(const QString &key);
    void setApiSecret(const QString &secret);

    QString username() const { return m_username; }
    QString role() const { return m_role; }
    QString nickname() const { return m_nickname; }
    QString userId() const { return m_userId; }

protected:
    int readReply(const QJsonObject &reply) override;
    bool prefixesServerErrors() const override { return false; }

private:
    QString m_username;
    QString m_password;
    QString m_role;
    QString m_nickname;
    QString m_userId;
};

class MUserList : public CMessage
{
public:
    MUserList();
    const QList<FaceUserInfo> &users() const { return m_users; }

protected:
    int readReply(const QJsonObject &reply) override;

private:
    QList<FaceUserInfo> m_users;
};

} // namespace netbridge
