/*
 * Turns a password into a self-describing text and checks typed passwords against it. hash() and
 * verify() meet in derive(): the text carries cost and salt, so verify() repeats the same
 * derivation whatever the current cost is. The atomic cost is the only shared mutable state and
 * affects new hashes alone.
 */
#include "Database/PasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <atomic>

namespace {

const QString kMarker = QStringLiteral("$pbkdf2-sha256$");
constexpr int kDigestBytes = 32;
// A stored cost above this is taken as a damaged row rather than run for minutes.
constexpr int kMaxIterations = 10000000;

std::atomic<int> g_iterations{PasswordHash::kDefaultIterations};

} // namespace

QByteArray PasswordHash::derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
        iterations, kDigestBytes);
}

QString PasswordHash::hash(const QString &password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    // Read once, so the cost written in the text is the one the digest was made with even if
    // setIterations() runs meanwhile.
    const int cost = iterations();
    return kMarker + QString::number(cost) + QLatin1Char('$')
        + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
        + QString::fromLatin1(derive(password, salt, cost).toBase64());
}

bool PasswordHash::isHashed(const QString &stored)
{
    return stored.startsWith(kMarker);
}

bool PasswordHash::verify(const QString &password, const QString &stored)
{
    if (!isHashed(stored))
        return false;
    // Base64 has no '$', so a well-formed text splits into exactly cost, salt and digest.
    const QStringList parts = stored.mid(kMarker.size()).split(QLatin1Char('$'));
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const int cost = parts.at(0).toInt(&ok);
    if (!ok || cost < 1 || cost > kMaxIterations)
        return false;
    const auto strict = QByteArray::AbortOnBase64DecodingErrors;
    const auto salt = QByteArray::fromBase64Encoding(parts.at(1).toLatin1(), strict);
    const auto digest = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), strict);
    if (!salt || !digest || salt.decoded.isEmpty() || digest.decoded.size() != kDigestBytes)
        return false;
    return equalConstantTime(derive(password, salt.decoded, cost), digest.decoded);
}

bool PasswordHash::equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // Once the sizes match, every byte is visited and the differences are OR-ed together; one
    // mismatched bit leaves the result nonzero.
    for (int i = 0; i < a.size(); ++i)
        difference |= uchar(a.at(i)) ^ uchar(b.at(i));
    return difference == 0;
}

int PasswordHash::iterations()
{
    return g_iterations.load();
}

void PasswordHash::setIterations(int iterations)
{
    // Zero or less restores the default of 100000.
    g_iterations.store(iterations > 0 ? iterations : kDefaultIterations);
}
