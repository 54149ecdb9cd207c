/*
 * Checks what a client sends to prove it knows a device's account, either a WS-Security
 * UsernameToken or an HTTP Digest header. Both checks compute the expected hash from the stored
 * password, compare it with the one sent, and report to the same Account, so failures of either
 * kind add up to one lock. Each check object keeps its own list of nonces: the token check
 * remembers those already used, the digest check those it handed out. A digest check therefore
 * needs an earlier challenge() on the same object.
 */
#include "Credentials.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

namespace devsim {
namespace onvif {

namespace {
constexpr size_t kNoncesKept = 4096;
const char *const kDigestType =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0"
    "#PasswordDigest";

QByteArray md5Hex(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// Seconds since 1970 of an xs:dateTime in UTC ("2026-01-01T00:00:00Z", fractions allowed).
bool parseUtc(const QString &text, int64_t &seconds)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return false;
    seconds = time.toSecsSinceEpoch();
    return true;
}
} // namespace

// A lock that has run out is cleared here together with the failure count, so the client gets its
// full number of attempts again. A lockedUntilMs of 0 means no lock.
bool Account::locked(int64_t nowMs)
{
    if (lockedUntilMs && nowMs >= lockedUntilMs) {
        lockedUntilMs = 0;
        failures = 0;
    }
    return lockedUntilMs > nowMs;
}

// With the default of 3 attempts, the first two failures return false and the third locks the
// account until nowMs + 300000.
bool Account::failed(int64_t nowMs)
{
    if (++failures < lockAttempts)
        return false;
    lockedUntilMs = nowMs + int64_t(lockSeconds) * 1000;
    return true;
}

// The nonce goes in as decoded bytes, not as the Base64 text of the message, while Created goes in
// as the characters the client sent.
QByteArray UsernameTokenCheck::digest(const QByteArray &nonce, const QByteArray &created,
                                      const QByteArray &password)
{
    return QCryptographicHash::hash(nonce + created + password, QCryptographicHash::Sha1)
        .toBase64();
}

// The lock is tested before the name and password, so a locked account answers Locked even to the
// right password. A wrong name counts as a failure like a wrong password; stale times and reused
// nonces do not count.
AuthResult UsernameTokenCheck::check(const XmlElement *header, Account &account,
                                     int64_t deviceSeconds, int64_t nowMs)
{
    const XmlElement *security = header ? header->child(ns::security, "Security") : nullptr;
    const XmlElement *token = security ? security->child(ns::security, "UsernameToken") : nullptr;
    if (!token)
        return AuthResult::Missing;
    const XmlElement *password = token->child(ns::security, "Password");
    const XmlElement *nonce = token->child(ns::security, "Nonce");
    const XmlElement *created = token->child(ns::utility, "Created");
    if (!password)
        return AuthResult::Missing;
    if (password->attribute("Type") != QLatin1String(kDigestType))
        return AuthResult::PlainText;
    if (!nonce || !created)
        return AuthResult::Missing;
    if (account.locked(nowMs))
        return AuthResult::Locked;
    const QString user = token->textAt(QStringLiteral("Username"));
    if (user.toStdString() != account.user) {
        account.failed(nowMs);
        return AuthResult::WrongUser;
    }
    const QByteArray createdText = created->text.trimmed().toUtf8();
    int64_t createdSeconds = 0;
    // Both ends of the window are included: at device second 1000, Created may lie from 700 to
    // 1300.
    if (!parseUtc(QString::fromUtf8(createdText), createdSeconds)
        || createdSeconds < deviceSeconds - kWindowSeconds
        || createdSeconds > deviceSeconds + kWindowSeconds)
        return AuthResult::Stale;
    const QByteArray nonceBytes = QByteArray::fromBase64(nonce->text.trimmed().toLatin1());
    const QByteArray expected =
        digest(nonceBytes, createdText, QByteArray::fromStdString(account.password));
    if (password->text.trimmed().toLatin1() != expected) {
        account.failed(nowMs);
        return account.locked(nowMs) ? AuthResult::Locked : AuthResult::WrongPassword;
    }
    // Entries are appended in order of arrival, so the oldest stands in front. Dropping those that
    // left the window keeps the scan below short, and the size limit bounds it under heavy use.
    while (!m_nonces.empty()
           && (m_nonces.front().first < deviceSeconds - kWindowSeconds
               || m_nonces.size() > kNoncesKept))
        m_nonces.pop_front();
    for (const auto &seen : m_nonces) {
        if (seen.second == nonceBytes)
            return AuthResult::ReusedNonce;
    }
    // The nonce is stored after the password matched, so a failed attempt does not use it up.
    m_nonces.emplace_back(deviceSeconds, nonceBytes);
    account.succeeded();
    return AuthResult::Ok;
}

QString UsernameTokenCheck::reason(AuthResult result)
{
    switch (result) {
    case AuthResult::Ok:
        return QStringLiteral("authorized");
    case AuthResult::Missing:
        return QStringLiteral("the request carries no complete UsernameToken");
    // Both cases share one text, so the answer does not tell which of the two was wrong.
    case AuthResult::WrongUser:
    case AuthResult::WrongPassword:
        return QStringLiteral("the user name or password is not valid");
    case AuthResult::Stale:
        return QStringLiteral("the token's Created time is not within 5 minutes of the "
                              "device clock");
    case AuthResult::ReusedNonce:
        return QStringLiteral("the token's nonce was used before");
    case AuthResult::PlainText:
        return QStringLiteral("a clear-text password over plain HTTP is not accepted");
    case AuthResult::Locked:
        return QStringLiteral("the account is locked after repeated wrong passwords");
    }
    return QString();
}

// Returns an empty hash for another scheme. For Digest a=b, c="d" it yields a with b and c with d;
// a name that comes twice keeps its last value.
QHash<QByteArray, QByteArray> DigestCheck::parameters(const QByteArray &value)
{
    QHash<QByteArray, QByteArray> result;
    QByteArray text = value.trimmed();
    if (!text.toLower().startsWith("digest "))
        return result;
    text = text.mid(7);
    int at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == ','))
            ++at;
        const int equals = text.indexOf('=', at);
        if (equals < 0)
            break;
        const QByteArray name = text.mid(at, equals - at).trimmed().toLower();
        at = equals + 1;
        QByteArray item;
        if (at < text.size() && text[at] == '"') {
            ++at;
            while (at < text.size() && text[at] != '"') {
                // A backslash inside quotes is dropped and the character after it is taken as it
                // is, so an escaped quote does not end the value.
                if (text[at] == '\\' && at + 1 < text.size())
                    ++at;
                item += text[at++];
            }
            ++at;
        } else {
            const int comma = text.indexOf(',', at);
            const int end = comma < 0 ? text.size() : comma;
            item = text.mid(at, end - at).trimmed();
            at = end;
        }
        result.insert(name, item);
    }
    return result;
}

QByteArray DigestCheck::challenge(bool withQop)
{
    const QByteArray nonce = QByteArray::number(QRandomGenerator::system()->generate64(), 16)
        + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    m_nonces.push_back(nonce);
    // The list holds the newest 256 nonces. An answer to an older challenge gets Stale and needs a
    // new one.
    if (m_nonces.size() > 256)
        m_nonces.pop_front();
    QByteArray text = "Digest realm=\"" + m_realm.toUtf8() + "\", nonce=\"" + nonce
        + "\", algorithm=MD5";
    if (withQop)
        text += ", qop=\"auth\"";
    return text;
}

// A nonce stays usable after a success, so a client can send further requests without a new
// challenge. Unknown nonces and a foreign realm are turned away before the account is touched and
// do not count as failures.
AuthResult DigestCheck::check(const QByteArray &authorization, const QByteArray &method,
                              Account &account, int64_t nowMs)
{
    const QHash<QByteArray, QByteArray> p = parameters(authorization);
    if (p.isEmpty() || !p.contains("response") || !p.contains("nonce"))
        return AuthResult::Missing;
    if (std::find(m_nonces.begin(), m_nonces.end(), p.value("nonce")) == m_nonces.end())
        return AuthResult::Stale;
    if (p.value("realm") != m_realm.toUtf8())
        return AuthResult::Missing;
    if (account.locked(nowMs))
        return AuthResult::Locked;
    if (p.value("username").toStdString() != account.user) {
        account.failed(nowMs);
        return AuthResult::WrongUser;
    }
    const QByteArray ha1 = md5Hex(p.value("username") + ":" + m_realm.toUtf8() + ":"
                                  + QByteArray::fromStdString(account.password));
    const QByteArray ha2 = md5Hex(method + ":" + p.value("uri"));
    QByteArray expected;
    // With qop=auth the client's counter and its own nonce enter the hash; without qop the shorter
    // form is used.
    if (p.value("qop") == "auth")
        expected = md5Hex(ha1 + ":" + p.value("nonce") + ":" + p.value("nc") + ":"
                          + p.value("cnonce") + ":auth:" + ha2);
    else
        expected = md5Hex(ha1 + ":" + p.value("nonce") + ":" + ha2);
    // md5Hex gives lower-case digits, so the client's answer is lowered before the comparison.
    if (p.value("response").toLower() != expected) {
        account.failed(nowMs);
        return account.locked(nowMs) ? AuthResult::Locked : AuthResult::WrongPassword;
    }
    account.succeeded();
    return AuthResult::Ok;
}

} // namespace onvif
} // namespace devsim
