/*
 * Sorts decoders by the prefix of their model text, so "VDU4470-A" is still a scene decoder, while
 * empty or unfamiliar text and unregistered ids give Other.
 */
#include "DecoderFamily.h"

#include "Managers/CDevManager.h"

DecoderFamily decoderFamilyOf(const QString &devstyle)
{
    if (devstyle.startsWith(QLatin1String("VDU4470"), Qt::CaseSensitive))
        return DecoderFamily::Scene;
    if (devstyle.startsWith(QLatin1String("KV_VDU_5810"), Qt::CaseSensitive))
        return DecoderFamily::Split;
    return DecoderFamily::Other;
}

DecoderFamily decoderFamilyOfDevice(int deviceId)
{
    DeviceInfo device;
    if (!CDevManager::instance()->getDevice(deviceId, &device))
        return DecoderFamily::Other;
    return decoderFamilyOf(device.devstyle);
}
