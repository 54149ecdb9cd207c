#pragma once

#include <QString>

// Passwords that the workstation must send again (devices, decoder nodes, face servers,
// sub-stations) are kept in their stores sealed with a key of this installation: libsodium's
// secretbox under a random key in "db_secret.key" beside the stores, written owner-only. The
// column keeps its text: kPrefix, then base64 of the nonce and the sealed bytes. A value
// without the prefix is one stored before sealing: it is read as it stands and sealed at its
// next write. Neither form is ever written to a log.
namespace StoredSecret {

extern const char *const kKeyFile;
extern const char *const kPrefix;

// The text to store for a password; "" stays "". A sealed text that could not be opened
// (see open) is stored again as it is, so that a wrong key loses nothing. "" with a log line
// when there is no usable key, so nothing is stored in the clear.
QString seal(const QString &password);

// The password of a stored text. A sealed text that the key does not open (another
// installation's key, an altered value) logs a line naming `what` and gives the sealed text
// itself, which no device takes as its password: the login fails and says so.
QString open(const QString &stored, const QString &what);

bool isSealed(const QString &text);

// Forgets the key read for this working folder; tests change folders and keys.
void forgetKey();

} // namespace StoredSecret
