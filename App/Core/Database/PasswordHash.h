#pragma once

#include <QByteArray>
#include <QString>

// Stored user passwords: PBKDF2-HMAC-SHA256 with a fresh random salt, kept as one text
// "$pbkdf2-sha256$<iterations>$<salt base64>$<digest base64>".
class PasswordHash
{
public:
    static constexpr int kDefaultIterations = 100000;
    static constexpr int kSaltBytes = 16;

    // A fresh salted hash of a password.
    static QString hash(const QString &password);
    // True when a stored text carries the hash marker (anything else is a password as typed).
    static bool isHashed(const QString &stored);
    // Checks a password against a stored hash; a malformed hash never matches.
    static bool verify(const QString &password, const QString &stored);
    // Compares in time that does not depend on where the texts differ.
    static bool equalConstantTime(const QByteArray &a, const QByteArray &b);

    // The cost of new hashes; tests lower it to stay fast.
    static int iterations();
    static void setIterations(int iterations);

private:
    static QByteArray derive(const QString &password, const QByteArray &salt, int iterations);
};
