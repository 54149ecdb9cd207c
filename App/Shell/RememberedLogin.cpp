/*
 * Keeps a login across restarts by pairing a random-access file with the user database: remember()
 * gets a token from SqlLogDatabase and stores it in the key file, and isRemembered() hands the
 * file's token back to be checked. Either half failing ends in forget(), so the two sides are
 * cleared together. The configuration line is separate and read or written on its own.
 */
#include "RememberedLogin.h"

#include "Database/SqlLogDatabase.h"

#include <QDebug>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RememberedLogin {

const char *const kConfigFile = "loginconfig.txt";
const char *const kKeyFile = "loginconfig.key";

namespace {

// readToken() accepts exactly this size, so a key file of 31 or 33 bytes counts as no token.
const int kTokenBytes = 32;

bool writeKeyFile(const QByteArray &token)
{
    // Written owner-only from the first byte, then moved over the older file.
    const QByteArray temporary = QByteArray(kKeyFile) + ".new";
    ::unlink(temporary.constData());
    // O_EXCL fails on an existing name, hence the unlink before it.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0
        && ::write(fd, token.constData(), size_t(token.size())) == token.size();
    // close() stands first so that the descriptor is closed even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temporary.constData(), kKeyFile) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

} // namespace

QString readConfigLine()
{
    QFile file{QString::fromLatin1(kConfigFile)};
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists())
            qDebug() << "Open failed.";
        return QString();
    }
    // A 5000-byte line is cut to 4096 bytes.
    const QByteArray line = file.readLine(kMaxLineBytes + 1);
    QByteArray text = line.left(kMaxLineBytes);
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    return QString::fromUtf8(text);
}

bool writeConfigLine(const QString &line)
{
    QFile file{QString::fromLatin1(kConfigFile)};
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "Open failed.";
        return false;
    }
    file.write(line.toUtf8());
    return true;
}

QByteArray readToken()
{
    // O_NOFOLLOW refuses a symbolic link, and fstat on the open descriptor checks the same file
    // that is read.
    const int fd = ::open(kKeyFile, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return QByteArray();
    struct stat info;
    QByteArray token;
    // A key that others can read, or that is not a plain file of the token's size, is no key.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) == 0 && info.st_size == kTokenBytes) {
        char bytes[kTokenBytes];
        if (::read(fd, bytes, kTokenBytes) == kTokenBytes)
            token = QByteArray(bytes, kTokenBytes);
    }
    ::close(fd);
    return token;
}

void remember(const QString &name)
{
    const QByteArray token = SqlLogDatabase::instance()->rememberUser(name);
    if (token.isEmpty() || !writeKeyFile(token))
        forget(name);
}

void forget(const QString &name)
{
    // The single key file goes whatever the name is.
    SqlLogDatabase::instance()->forgetRememberedUser(name);
    ::unlink(kKeyFile);
}

bool isRemembered(const QString &name)
{
    const QByteArray token = readToken();
    return !token.isEmpty() && SqlLogDatabase::instance()->checkRememberedUser(name, token);
}

} // namespace RememberedLogin
