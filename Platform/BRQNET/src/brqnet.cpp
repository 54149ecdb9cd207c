/*
 * Exports the C entry points that set up the SDK, add and remove devices, and query or control one
 * device by its login handle. The calls on a login first ask PluginBridge whether it owns the
 * handle: if so the plug-in's function does the work, otherwise a wire request goes through
 * SdkCore and its reply is decoded here. On the wire path the caller's output is written only
 * after a reply has decoded with a result that is not negative. The state lives in the two
 * singletons, none of it here.
 */
#include "brqnet.h"

#include "SdkCore.h"
#include "plugin/PluginBridge.h"

#include "lumora/TextUtil.h"

#include <cstring>

using brqnet::PluginBridge;
using brqnet::PluginExports;
using brqnet::SdkCore;
namespace wire = brqnet::wire;

namespace {

// A request whose reply decodes into answer; -1 when it could not be made or read.
template <typename Answer, typename Decoder>
int decodedCall(int loginHandle, uint16_t type, const std::vector<uint8_t> &payload,
                Answer &answer, Decoder decoder)
{
    // The checks run in this order, so a handle that is not positive never reaches SdkCore and the
    // decoder sees only the payload of a call that succeeded. The returned value is the answer's
    // own result: a refusal by the device and a failed call both arrive as a negative number.
    wire::Frame reply;
    if (loginHandle <= 0 || SdkCore::instance().call(loginHandle, type, payload, reply) != 0
        || !decoder(reply.payload, answer))
        return -1;
    return answer.result;
}

// For requests without a payload. The lambda is needed because wire::decode is overloaded and its
// bare name could not be deduced as a Decoder; inside it, the type of Answer picks the overload.
template <typename Answer>
int decodedCall(int loginHandle, uint16_t type, Answer &answer)
{
    return decodedCall(loginHandle, type, {}, answer,
                       [](const std::vector<uint8_t> &payload, Answer &out) {
                           return wire::decode(payload, out);
                       });
}

// A request that answers only its result.
int resultCall(int loginHandle, uint16_t type, const std::vector<uint8_t> &payload)
{
    // Gives a bare result the `result` member that decodedCall returns.
    struct ResultOnly
    {
        int32_t result = -1;
    } answer;
    return decodedCall(loginHandle, type, payload, answer,
                       [](const std::vector<uint8_t> &bytes, ResultOnly &out) {
                           return wire::decodeResult(bytes, out.result);
                       });
}

} // namespace

BRQNET_API int BRQNET_Init(const int32_t *config, BRQNET_MessageCallback onMessage,
                           BRQNET_MessageCallback onMessage2,
                           BRQNET_AlarmDataCallback onAlarmData)
{
    return SdkCore::instance().init(config, onMessage, onMessage2, onAlarmData);
}

BRQNET_API int BRQNET_SetCallBack(BRQNET_StatusCallback onStatus, intptr_t user)
{
    return SdkCore::instance().setStatusCallback(onStatus, user);
}

BRQNET_API void BRQNET_CleanUp()
{
    SdkCore::instance().cleanUp();
}

BRQNET_API int BRQNET_AddDevice(BRQNET_LoginRecord *record, void *user)
{
    return SdkCore::instance().addDevice(record, user);
}

BRQNET_API int BRQNET_DelDevice(int deviceHandle)
{
    return SdkCore::instance().delDevice(deviceHandle);
}

BRQNET_API int BRQNET_GetDevConfig(int loginHandle, void *buffer, int size, int, int)
{
    if (PluginBridge::instance().owns(loginHandle)) {
        // The plug-in only checks its arguments and writes nothing: its success reads as an
        // empty description, never as what the buffer held before.
        if (buffer && size > 0)
            std::memset(buffer, 0, size_t(size));
        return PluginBridge::instance().call(loginHandle, [&](const PluginExports &e, int login) {
            return e.getDevConfig(login, intptr_t(buffer), size, 0, 0);
        });
    }
    // Checked before anything is sent, because the whole structure is filled in below. A larger
    // buffer is accepted, and its bytes past the structure stay as they were.
    if (!buffer || size < int(sizeof(BRQNET_DevConfig)))
        return -1;
    wire::DevConfigReply answer;
    const int result = decodedCall(loginHandle, wire::GetDevConfig, answer);
    // A negative result leaves the buffer untouched; any other is reported to the caller as 0.
    if (result < 0)
        return result;
    auto *config = static_cast<BRQNET_DevConfig *>(buffer);
    config->configValue = answer.configValue;
    lumora::copyText(config->identity1, answer.identity1.c_str());
    lumora::copyText(config->identity2, answer.identity2.c_str());
    return 0;
}

// The size argument is ignored, so the buffer must have room for a whole BRQNET_DevInfo.
BRQNET_API int BRQNET_GetDevInfo(int loginHandle, void *buffer, int)
{
    if (PluginBridge::instance().owns(loginHandle))
        return PluginBridge::instance().devInfo(loginHandle,
                                                static_cast<BRQNET_DevInfo *>(buffer));
    if (!buffer)
        return -1;
    wire::DevInfoReply answer;
    const int result = decodedCall(loginHandle, wire::GetDevInfo, answer);
    if (result < 0)
        return result;
    // The counts travel as bytes; a device never has more than 255 of a kind here.
    auto clampByte = [](int32_t value) { return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value); };
    // Counts out of range stick to the nearest limit instead of wrapping: 300 becomes 255, where a
    // plain cast would give 44, and -1 becomes 0.
    auto *info = static_cast<BRQNET_DevInfo *>(buffer);
    info->countA = clampByte(answer.countA);
    info->countB = clampByte(answer.countB);
    info->countC = clampByte(answer.countC);
    return 0;
}

BRQNET_API int BRQNET_RebootDev(int loginHandle)
{
    if (PluginBridge::instance().owns(loginHandle))
        return PluginBridge::instance().call(
            loginHandle, [](const PluginExports &e, int login) { return e.rebootDev(login); });
    return resultCall(loginHandle, wire::Reboot, {});
}

BRQNET_API int BRQNET_GetDeviceTime(int loginHandle, int64_t *seconds)
{
    if (PluginBridge::instance().owns(loginHandle))
        return PluginBridge::instance().call(loginHandle, [&](const PluginExports &e, int login) {
            return e.getDeviceTime(login, intptr_t(seconds));
        });
    if (!seconds)
        return -1;
    wire::TimeMessage answer;
    // The decoder is named here rather than chosen by the answer's type, so this uses the longer
    // decodedCall with an empty payload. *seconds keeps its old value when the result is negative.
    const int result = decodedCall(loginHandle, wire::GetTime, {}, answer, wire::decodeTimeReply);
    if (result >= 0)
        *seconds = answer.seconds;
    return result;
}

BRQNET_API int BRQNET_SetDeviceTime(int loginHandle, int64_t seconds)
{
    if (PluginBridge::instance().owns(loginHandle))
        return PluginBridge::instance().call(loginHandle, [&](const PluginExports &e, int login) {
            return e.setDeviceTime(login, intptr_t(seconds), 0);
        });
    return resultCall(loginHandle, wire::SetTime, wire::encodeTimeRequest(seconds));
}

BRQNET_API int BRQNET_PtzControl(int loginHandle, int channel, int command, int value1,
                                 int value2, int value3, int value4)
{
    // The workstation's command codes are the plug-in interface's.
    if (PluginBridge::instance().owns(loginHandle))
        return PluginBridge::instance().call(loginHandle, [&](const PluginExports &e, int login) {
            return e.ptzControl(login, channel, command, value1, value2, value3, value4);
        });
    // The four values go out in argument order, the same order in which the plug-in call above
    // receives them.
    wire::PtzRequest request;
    request.channel = channel;
    request.command = command;
    request.values[0] = value1;
    request.values[1] = value2;
    request.values[2] = value3;
    request.values[3] = value4;
    return resultCall(loginHandle, wire::Ptz, wire::encode(request));
}

BRQNET_API int BRQNET_ControlIOData(int loginHandle, int output, int value)
{
    if (PluginBridge::instance().owns(loginHandle))
        return PluginBridge::instance().call(loginHandle, [&](const PluginExports &e, int login) {
            return e.controlIOData(login, output, value);
        });
    wire::IoRequest request;
    request.output = output;
    request.value = value;
    return resultCall(loginHandle, wire::IoOutput, wire::encode(request));
}
