/*
 * Answers the talk requests and passes device audio to the talk it belongs to. HandleMessage
 * checks a request, finds the device and, for recording, the talk; StartTalk and StopTalk add
 * channels to the device's talk list and take them off. Audio events go the other way, from a talk
 * handle to the channel's InputData. References held during each call keep a channel alive when
 * another thread unlists it.
 */
#include "CVoiceTalkProcessor.h"

#include "CDataCenter.h"
#include "CDevice.h"
#include "CVoiceTalkChannel.h"
#include "CoreEngine.h"
#include "NetBridgeEvents.h"

#include <cstring>
#include <functional>
#include <new>

namespace engine {

namespace {

// Every talk reply carries the channel in `count` and the device id.
std::function<void(Korv_Proto_t &)> Echo(const Korv_Proto_t &request, int channel)
{
    // The request is captured by reference, so the filler may be used only while the record lives.
    return [&request, channel](Korv_Proto_t &reply) {
        reply.count = channel;
        std::memcpy(reply.text1, request.text1, sizeof reply.text1);
    };
}

} // namespace

CVoiceTalkProcessor::CVoiceTalkProcessor(CoreEngine &engine)
    : CEngineModule(engine, ENGINE_MODULE_VOICE_TALK)
{
}

CVoiceTalkChannel *CVoiceTalkProcessor::FindTalk(CDevice &device, int channel)
{
    return static_cast<CVoiceTalkChannel *>(
        device.TalkChannels().Find(ChannelMatch::ByChannel(channel)));
}

int CVoiceTalkProcessor::HandleMessage(EngineMessage &record)
{
    Korv_Proto_t &request = record.proto;
    const int id = request.id;
    // Other ids get -1 and no reply. The final branch below takes whatever id is left, so a new id
    // inside this range would be handled as a recording stop.
    if (id < LOT_Talk_Start || id > LOT_Talk_StopRecord)
        return -1;
    // Ends the fixed-size texts, so that reading them as strings stays inside their fields.
    request.text1[sizeof request.text1 - 1] = '\0';
    request.text2[sizeof request.text2 - 1] = '\0';
    // Start and stop carry the channel in `count`, the recording requests in `result`.
    const bool recordRequest = id == LOT_Talk_StartRecord || id == LOT_Talk_StopRecord;
    const int channel = recordRequest ? request.result : request.count;
    const auto fill = Echo(request, channel);

    if (channel < 0 || request.text1[0] == '\0')
        return Reply(record, ENGINE_ERR_INVALID_PARAM, fill);
    Ref<CDevice> device(Engine().DataCenter()->FindDeviceById(request.text1));
    if (!device)
        return Reply(record, ENGINE_ERR_NOT_FOUND, fill);
    if (id == LOT_Talk_Start)
        return StartTalk(record, *device);
    if (id == LOT_Talk_Stop)
        return StopTalk(record, *device);

    Ref<CVoiceTalkChannel> talk(FindTalk(*device, channel));
    if (!talk)
        return Reply(record, ENGINE_ERR_NOT_FOUND, fill);
    if (id == LOT_Talk_StartRecord)
        return Reply(record, talk->StartRecord(request.param2, request.text2), fill);
    if (!talk->IsTalking())
        return Reply(record, ENGINE_ERR_NOT_ACTIVE, fill);
    return Reply(record, talk->StopRecord() == 0 ? 0 : ENGINE_ERR_FAILED, fill);
}

int CVoiceTalkProcessor::StartTalk(EngineMessage &record, CDevice &device)
{
    const Korv_Proto_t &request = record.proto;
    const int channel = request.count;
    const int encoding = request.result;
    const auto fill = Echo(request, channel);
    // Refused before the sound is taken from anyone.
    if (encoding < 0)
        return Reply(record, -1, fill);
    // An early look only; Start claims the microphone atomically, so a talk that gets in between
    // still makes this one fail.
    if (CVoiceTalkChannel::MicrophoneTaken())
        return Reply(record, ENGINE_ERR_FAILED, fill);

    // The talk takes the sound from any live or playback window.
    Engine().CloseSound();

    const DeviceFields fields = device.Fields();
    auto *made = new (std::nothrow) CVoiceTalkChannel(Engine(), channel, request.text1,
                                                      fields.vendorKind);
    if (!made)
        return Reply(record, ENGINE_ERR_NO_MEMORY, fill);
    // Ref takes over this reference. After a failed start the talk is not listed and goes with the
    // Ref.
    made->AddRef();
    Ref<CVoiceTalkChannel> talk(made);
    int sequence = 0;
    // The device's first audio may come before the channel is listed under its handle.
    StreamOpenGate::Opening opening(Engine().StreamGate());
    const int result =
        talk->Start(device.LoginResult(), channel, encoding, fields.vendorKind, &sequence);
    if (result == 0) {
        Engine().SetVolume(request.text1, channel, 0, 100);
        // Listed before the handle is claimed, so that audio arriving for the handle finds its
        // channel.
        device.TalkChannels().Append(talk.get());
        opening.Claim(StreamOpenGate::Talk, talk->TalkHandle());
    }
    return Reply(record, result, fill);
}

int CVoiceTalkProcessor::StopTalk(EngineMessage &record, CDevice &device)
{
    const Korv_Proto_t &request = record.proto;
    const int channel = request.count;
    const auto fill = Echo(request, channel);
    Ref<CVoiceTalkChannel> talk(FindTalk(device, channel));
    if (!talk)
        return Reply(record, ENGINE_ERR_NOT_FOUND, fill);
    // Unlisted first, so new audio events no longer find the talk, while the Ref keeps it alive
    // through Stop. If the transport refuses, the destructor tries the stop once more, as the
    // handle is still set.
    device.TalkChannels().Remove(talk.get());
    int sequence = 0;
    return Reply(record, talk->Stop(&sequence), fill);
}

void CVoiceTalkProcessor::OnDeviceEvent(int kind, int, int, void *data, int64_t)
{
    // The kind decides the type behind `data`, so it is tested before the cast.
    if (kind != DEVICE_EVENT_TALK_DATA || !data)
        return;
    const auto *event = static_cast<const TalkDataEvent *>(data);
    if (event->talkHandle <= 0 || !event->data || event->dataLength <= 0)
        return;
    Ref<CChannel> channel(Engine().DataCenter()->FindTalkChannelByHandle(event->talkHandle));
    // The kind is what makes the downcast below valid.
    if (!channel || channel->Kind() != CHANNEL_KIND_TALK)
        return;
    static_cast<CVoiceTalkChannel &>(*channel)
        .InputData(reinterpret_cast<const char *>(event->data), event->dataLength);
}

} // namespace engine
