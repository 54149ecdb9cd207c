// The ONVIF device SDK stand-in's readers of device replies: the XML reader, the pull-point
// message reader and the WS-Discovery match reader. Byte 0 picks the reader.
#include "Discovery.h"
#include "PullLoop.h"
#include "Xml.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// Byte 0 modulo 3 picks the reader, so 4 leads to the pull-point messages, as 1 does. Parse
// failures simply end the run, since nothing here checks a result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The selector byte is left out of the body, so a one-byte input hands the chosen reader an
    // empty document.
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    switch (data[0] % 3) {
    case 0: {
        odsdk::XmlNode root;
        QString error;
        if (odsdk::readXml(bytes, root, error))
            (void)root.textAt(QStringLiteral("Body/GetProfilesResponse/Profiles/Name"));
        break;
    }
    case 1: {
        odsdk::XmlNode root;
        QString error;
        if (!odsdk::readXml(bytes, root, error))
            break;
        // The states start fresh for each input, so a crash can be replayed from its one input
        // alone.
        odsdk::AlarmStates states;
        const QStringList sources = {QStringLiteral("vs0"), QStringLiteral("vs1")};
        const QStringList inputs = {QStringLiteral("di0")};
        // Messages are applied in the order found, all to the same states, so a later one meets
        // what the earlier ones set.
        if (const odsdk::XmlNode *reply = root.find(QStringLiteral("PullMessagesResponse")))
            for (const odsdk::XmlNode *message : reply->all(QStringLiteral("NotificationMessage")))
                odsdk::applyMessage(*message, sources, inputs, states);
        break;
    }
    default: {
        QVector<odsdk::Found> found;
        odsdk::readProbeMatches(bytes, QStringLiteral("urn:uuid:1"), found);
        break;
    }
    }
    return 0;
}
