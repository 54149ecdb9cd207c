// devsim's ONVIF request reading: the SOAP reader and each service's answer to whatever body
// comes in, with and without an HTTP Digest header, and the WS-Discovery probe reader.
// Byte 0 picks the service path; the rest is the request body.
#include "SiteConfig.h"
#include "StreamConfig.h"
#include "onvif/OnvifCamera.h"
#include "onvif/WsDiscovery.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

// The camera is built on the first call and shared by all later inputs, so anything a request
// changes in it is still there for the next one. It is never deleted, so its destructor doesn't
// run at exit.
devsim::onvif::OnvifCamera &camera()
{
    static devsim::onvif::OnvifCamera *instance = [] {
        devsim::SiteConfig config;
        QString error;
        // Parse results aren't checked here, yet config.devices.front() needs at least one device.
        // Keep this text valid for parseSiteConfig whenever the configuration format changes.
        devsim::parseSiteConfig(
            R"({"devices":[{"name":"cam","vendor":"onvif","user":"admin","password":"pw",
                "channels":2,"alarmInputs":1,"auth":"any",
                "recordings":[{"channel":0,"start":-3600,"duration":60,"count":3}]}]})",
            config, error);
        devsim::DeviceStreamConfig streams;
        // The order matters: the stream configuration is filled from the device first, because
        // parseOnvifConfig takes it as input, and the camera is then made from all three.
        devsim::parseStreamConfig(config.devices.front(), 1767225600, streams, error);
        devsim::onvif::OnvifConfig onvif;
        devsim::onvif::parseOnvifConfig(config.devices.front(), streams, onvif, error);
        auto *made = new devsim::onvif::OnvifCamera(config.devices.front(), streams, onvif);
        made->setPorts(1, 2);
        return made;
    }();
    return *instance;
}

// Position counts: byte 0 modulo the ten entries is the index, so 13 picks the imaging service.
// Adding or moving an entry changes which path a saved input reaches.
const char *const kPaths[] = {"onvif/device_service", "onvif/media_service", "onvif/ptz_service",
                              "onvif/imaging_service", "onvif/deviceio_service",
                              "onvif/events_service", "onvif/pullpoint/1",
                              "onvif/search_service", "onvif/replay_service", "other"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const char *path = kPaths[data[0] % (sizeof kPaths / sizeof kPaths[0])];
    // The top bit of byte 0 adds the header, and the same byte also picks the path. Both halves of
    // its range cover all ten entries: 0x08 and 0x80 (128 % 10 = 8) both pick the replay service,
    // the second with the header.
    const QByteArray digest = data[0] & 0x80 ? QByteArray("Digest username=\"admin\", "
                                                          "realm=\"x\", nonce=\"n\", "
                                                          "response=\"r\"")
                                             : QByteArray();
    camera().handle(QString::fromLatin1(path), "POST", digest, body);
    devsim::onvif::wsdiscovery::probeFor(body);
    return 0;
}
