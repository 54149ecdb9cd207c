#pragma once

#include "SoapXml.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <deque>
#include <string>

namespace devsim {
namespace onvif {

// A device's account as its clients prove it: the user and password, and the lock that
// repeated wrong passwords set (attempts in a row, seconds on the shared clock).
struct Account
{
    std::string user;
    std::string password;
    int lockAttempts = 3;
    int lockSeconds = 300;
    int failures = 0;
    int64_t lockedUntilMs = 0;

    bool locked(int64_t nowMs);
    // Counts a wrong password; true when it locked the account.
    bool failed(int64_t nowMs);
    void succeeded() { failures = 0; }
};

enum class AuthResult { Ok, Missing, WrongUser, WrongPassword, Stale, ReusedNonce, PlainText,
                        Locked };

// The WS-Security UsernameToken check of one device: a PasswordDigest of nonce, Created and
// password, Created within five minutes of the device clock, a nonce not seen in that time.
class UsernameTokenCheck
{
public:
    static constexpr int64_t kWindowSeconds = 300;

    AuthResult check(const XmlElement *header, Account &account, int64_t deviceSeconds,
                     int64_t nowMs);
    static QString reason(AuthResult result);

    // PasswordDigest = Base64(SHA-1(nonce + created + password)).
    static QByteArray digest(const QByteArray &nonce, const QByteArray &created,
                             const QByteArray &password);

private:
    std::deque<std::pair<int64_t, QByteArray>> m_nonces; // device seconds, nonce
};

// HTTP Digest (RFC 2617 and, with qop=auth and MD5, RFC 7616) on one port: challenges and
// the check of an Authorization header.
class DigestCheck
{
public:
    explicit DigestCheck(QString realm) : m_realm(std::move(realm)) {}

    // The WWW-Authenticate value with a fresh nonce.
    QByteArray challenge(bool withQop);
    // Checks an Authorization header value of the method and the request target.
    AuthResult check(const QByteArray &authorization, const QByteArray &method,
                     Account &account, int64_t nowMs);

    // Name and value pairs of a "Digest a=b, c=\"d\"" header value (lower-case names).
    static QHash<QByteArray, QByteArray> parameters(const QByteArray &value);

private:
    QString m_realm;
    std::deque<QByteArray> m_nonces;
};

} // namespace onvif
} // namespace devsim
