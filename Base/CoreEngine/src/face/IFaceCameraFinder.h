#pragma once

namespace engine {

// What the alarm module asks the face module: which camera a face server's device id stands
// for. Called on the transport's callback threads.
class IFaceCameraFinder
{
public:
    virtual ~IFaceCameraFinder() = default;
    // address: 256 bytes. 0 or -1.
    virtual int FindCameraOfServerDevice(const char *deviceId, char *address, int *port,
                                         int *stream, int *channel) = 0;
};

} // namespace engine
