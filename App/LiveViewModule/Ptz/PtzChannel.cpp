/*
 * Helpers shared by the PTZ boxes: a live test, a name shortener and a store session bound to a
 * scope.
 */
#include "PtzChannel.h"

#include "CCommon.h"

namespace ptz {

const char kDialogButtonStyle[] =
    "QPushButton{border-style:solid;border-width:1px;border-color:lightgray;}"
    "QPushButton:hover{border-style:solid;border-width:1px;border-color:lightgreen;}"
    "QPushButton:pressed{border-style:solid;border-width:1px;border-color:blue;}";

bool isChannelLive(int deviceId, int channel)
{
    CCommon *facade = CCommon::instance();
    for (int stream = 0; stream <= 1; ++stream) {
        // Reset for each stream, so the sub stream is never judged by the main stream's values.
        int live = 0;
        int playback = 0;
        int recording = 0;
        int alarmVideo = 0;
        facade->GetChannelStatus(deviceId, channel, stream, live, playback, recording,
                                 alarmVideo);
        if (live == 1)
            return true;
    }
    return false;
}

QString cameraName(const QString &name)
{
    constexpr int kFieldBytes = 255;
    QByteArray bytes = name.toUtf8();
    if (bytes.size() <= kFieldBytes)
        return name;
    int cut = kFieldBytes;
    // Steps back over UTF-8 continuation bytes. If a three-byte character fills bytes 254 to 256,
    // cut goes from 255 to 254 and the whole character is dropped.
    while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return QString::fromUtf8(bytes);
}

PresetStoreSession::PresetStoreSession()
    : m_open(m_store.openDatabase())
{
    // Callers can rely on the tables having been requested before their first query.
    if (m_open)
        m_store.createTables();
}

PresetStoreSession::~PresetStoreSession()
{
    m_store.closeDatabase();
}

} // namespace ptz
