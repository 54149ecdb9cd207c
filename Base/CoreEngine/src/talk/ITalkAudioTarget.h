#pragma once

#include "IAddRefAble.h"

namespace engine {

// What a talk port hands each captured microphone frame to: the voice-talk channel, which
// sends it on to the device.
class ITalkAudioTarget : public IAddRefAble
{
public:
    virtual int SendTalkAudio(const char *data, int length) = 0;
};

} // namespace engine
