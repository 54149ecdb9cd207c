/*
 * Seals passwords for storage and opens them again. seal and open recognise a stored text through
 * sealedBytes and take the secret from key, which reads it from a file in the current folder,
 * making that file on first use, and caches it with its path under g_mutex. Failures come back as
 * empty values inside the file: seal then gives an empty text, while open hands back the sealed
 * text. Buffers that held a key or a password are wiped once they are no longer needed.
 */
#include "Database/StoredSecret.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <sodium.h>

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace StoredSecret {

const char *const kKeyFile = "db_secret.key";
const char *const kPrefix = "secretbox:";

namespace {

constexpr int kKeyBytes = crypto_secretbox_KEYBYTES;
// 24 bytes of nonce and 16 of authentication tag, so 40 bytes come on top of the password's own.
constexpr int kHeadBytes = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;

// Guards the two cached values and also the making of the key file: threads of one process share
// the temporary name in writeKey, which is built from the process id.
std::mutex g_mutex;
// The path g_key was read from. After a change of working folder it no longer matches, and key()
// reads again.
QString g_keyPath;
QByteArray g_key;

void warn(const char *text)
{
    qWarning("----StoredSecret---- %s", text);
}

// Only Missing leads to a new key. Unusable keeps an existing but refused file from being
// replaced, which would make the passwords sealed with it unreadable.
enum class Read { Key, Missing, Unusable };

// A key that others can read, or that is not a plain file of the key's size, is no key.
Read readKey(const QByteArray &path, QByteArray *key)
{
    // O_NOFOLLOW makes a symbolic link in the last place fail to open, which counts as Unusable.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? Read::Missing : Read::Unusable;
    struct stat info;
    Read result = Read::Unusable;
    // The checks look at the open descriptor, not the path, so they hold for the very file read
    // below even if the name is replaced meanwhile. Mode 0600 passes; 0640 leaves 040 under the
    // mask and is refused.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) == 0 && info.st_size == kKeyBytes) {
        QByteArray bytes(kKeyBytes, '\0');
        if (::read(fd, bytes.data(), size_t(kKeyBytes)) == kKeyBytes) {
            *key = bytes;
            result = Read::Key;
        }
        // data() detaches from the buffer now shared with *key, so the wipe does not reach the key
        // being handed out.
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    }
    ::close(fd);
    return result;
}

// A new random key, owner-only from its first byte; linked into place only when no other
// process made one meanwhile, so two first starts end with one key.
bool writeKey(const QByteArray &path)
{
    // The temporary file sits in the same folder because a hard link cannot cross file systems. A
    // leftover of the same name is removed first, as O_EXCL would refuse it.
    const QByteArray temporary = path + ".new." + QByteArray::number(qint64(::getpid()));
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    unsigned char bytes[kKeyBytes];
    randombytes_buf(bytes, sizeof bytes);
    // fchmod restores the owner bits that the umask may have cleared at creation. fsync comes
    // before the link, so that the final name is not given to contents still unwritten.
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, bytes, sizeof bytes) == kKeyBytes
        && ::fsync(fd) == 0;
    sodium_memzero(bytes, sizeof bytes);
    // close stands first in the expression so that the descriptor is closed even when ok is
    // already false.
    ok = ::close(fd) == 0 && ok;
    // EEXIST: another start wrote the key first; that one is read.
    ok = ok && (::link(temporary.constData(), path.constData()) == 0 || errno == EEXIST);
    ::unlink(temporary.constData());
    // True also when another process's key is in place, so the caller must read the file and not
    // count on the bytes made here.
    return ok;
}

// The key of the working folder, made on first use; empty when there is none to use.
QByteArray key()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const QString path = QDir::current().absoluteFilePath(QLatin1String(kKeyFile));
    if (path == g_keyPath && !g_key.isEmpty())
        return g_key;
    // Must come before the first randombytes_buf, in writeKey as in seal. A repeated call answers
    // 1, so only a negative result is a failure.
    if (sodium_init() < 0) {
        warn("the cipher library does not start");
        return QByteArray();
    }
    const QByteArray file = QFile::encodeName(path);
    QByteArray found;
    Read read = readKey(file, &found);
    // The new file goes through the same checks as an old one, and this second read picks up the
    // winner's key when two processes raced.
    if (read == Read::Missing && writeKey(file))
        read = readKey(file, &found);
    if (read != Read::Key) {
        warn("the key file \"db_secret.key\" of the working folder is missing or unusable (it "
             "must be the owner's own, readable by no one else, of 32 bytes): passwords can be "
             "neither sealed nor opened");
        return QByteArray();
    }
    // Only a usable key is cached; after a failure the next call tries the file again.
    g_keyPath = path;
    g_key = found;
    return g_key;
}

// The nonce and sealed bytes of a stored text; empty when it is not one.
QByteArray sealedBytes(const QString &text)
{
    if (!text.startsWith(QLatin1String(kPrefix)))
        return QByteArray();
    const auto decoded = QByteArray::fromBase64Encoding(
        text.mid(int(qstrlen(kPrefix))).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Exactly 40 bytes pass, being a sealed empty text; 39 cannot hold a nonce and a tag.
    // Characters outside base64 make the decoding fail rather than be skipped.
    if (!decoded || decoded.decoded.size() < kHeadBytes)
        return QByteArray();
    return decoded.decoded;
}

} // namespace

bool isSealed(const QString &text)
{
    // Judges the form only. No key is needed, and true does not mean that the present key opens
    // the text.
    return !sealedBytes(text).isEmpty();
}

QString seal(const QString &password)
{
    if (password.isEmpty())
        return QString();
    if (isSealed(password))
        return password;
    const QByteArray secret = key();
    if (secret.isEmpty())
        return QString();
    QByteArray plain = password.toUtf8();
    // The nonce lies at 0, the tag at 24 and the cipher text at 40. A password of 3 ASCII letters
    // gives 43 bytes, hence 60 base64 characters after the prefix.
    QByteArray box(kHeadBytes + plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A nonce must not repeat under one key. As it is fresh each time, one password seals to
    // different texts, so stored texts cannot be compared to find equal passwords.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char *>(plain.constData()),
        static_cast<unsigned long long>(plain.size()), nonce,
        reinterpret_cast<const unsigned char *>(secret.constData()));
    sodium_memzero(plain.data(), size_t(plain.size()));
    return QLatin1String(kPrefix) + QString::fromLatin1(box.toBase64());
}

QString open(const QString &stored, const QString &what)
{
    if (!stored.startsWith(QLatin1String(kPrefix)))
        return stored;
    const QByteArray box = sealedBytes(stored);
    // The key is fetched only for a well-formed text, so a malformed one does not create a key
    // file.
    const QByteArray secret = box.isEmpty() ? QByteArray() : key();
    // An empty box would give a size of -40 without the lower bound.
    QByteArray plain(qMax(0, box.size() - kHeadBytes), '\0');
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    // The two empty tests must precede the call, which reads the nonce and key through raw
    // pointers. The length passed includes the tag: 43 bytes less 24 is 19, for a password of 3.
    if (box.isEmpty() || secret.isEmpty()
        || crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
               nonce + crypto_secretbox_NONCEBYTES,
               static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES),
               nonce, reinterpret_cast<const unsigned char *>(secret.constData()))
            != 0) {
        qWarning().noquote() << "----StoredSecret---- the stored password of" << what
                             << "cannot be opened: it was sealed with another key or altered;"
                                " its login will fail until the password is entered again";
        return stored;
    }
    // Whole, a NUL inside included, as the column held it before it was sealed.
    const QString password = QString::fromUtf8(plain.constData(), plain.size());
    sodium_memzero(plain.data(), size_t(plain.size()));
    return password;
}

void forgetKey()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // If a caller still holds a copy from key(), data() detaches first, and that copy stays
    // usable.
    if (!g_key.isEmpty())
        sodium_memzero(g_key.data(), size_t(g_key.size()));
    g_key.clear();
    g_keyPath.clear();
}

} // namespace StoredSecret
