#pragma once

#include "Database/SqlPresetDatabase.h"

#include <QString>

// What the PTZ panel's boxes share about the channel they steer.
namespace ptz {

// Whether this program plays the channel live in its main or its sub stream; the boxes move a
// camera only then.
bool isChannelLive(int deviceId, int channel);

// The name as the camera's 255-byte field takes it: cut on a character boundary, so a long
// name still reaches the camera while the list and the stores keep it whole.
QString cameraName(const QString &name);

// The highest preset number or bind id that fits the six digits of a route-table row code.
constexpr int kMaxRowNumber = 999999;

// The framed text buttons of the cruise dialogs.
extern const char kDialogButtonStyle[];

// The preset store opened for one action and closed again when the action ends; a store that
// does not open has said so in the log once.
class PresetStoreSession
{
public:
    PresetStoreSession();
    ~PresetStoreSession();
    bool isOpen() const { return m_open; }
    SqlPresetDatabase *operator->() { return &m_store; }

private:
    SqlPresetDatabase m_store;
    bool m_open;
};

} // namespace ptz
