#pragma once

#include "brqnet_wire.h"

namespace brqnet {

// Hands one event frame of a device connection to the callbacks the transport registered,
// as the SDK's alarm records. False when the frame is no alarm frame; a malformed one is
// dropped with a log line.
bool deliverAlarmEvent(int loginHandle, void *userValue, const wire::Frame &frame);

} // namespace brqnet
