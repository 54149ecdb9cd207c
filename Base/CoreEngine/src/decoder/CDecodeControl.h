#pragma once

#include "CEngineModule.h"

#include <cstdint>

namespace engine {

class CDecodeDevice;

// Decoder devices and video-wall control (module 11, messages 1001-1016): checks the decoder
// and hands each operation to the transport through it. The blocks are the main program's and
// the transport's; the module reads none of them.
class CDecodeControl : public CEngineModule
{
public:
    explicit CDecodeControl(CoreEngine &engine);

    // The text the main program shows for a node operation's result (1005).
    static const char *NodeResultText(int result);

protected:
    int HandleMessage(EngineMessage &record) override;

private:
    int GetDecoderState(EngineMessage &record, CDecodeDevice &decoder);
};

} // namespace engine
