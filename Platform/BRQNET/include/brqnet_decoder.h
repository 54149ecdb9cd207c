#pragma once

// Network video decoders and sub-stations of the device network SDK. The blocks are the
// SDK's decoder blocks (brqnet_wire_decoder_blocks.h); each function reads or
// fills exactly one block of the size its operation has, never more. A null block gives -1
// without a request; an offline or silent device gives -1.

#include "brqnet_wire_decoder_blocks.h"

#include <cstdint>

#define BRQNET_DECODER_API extern "C" __attribute__((visibility("default")))

// sub-command 1 to 4: fills a decoder-state block of 1288, 24, 132 or 35208 bytes.
BRQNET_DECODER_API int BRQNET_GetDECState(int loginHandle, int command, int a, int b, void *out);
// A 132-byte split-mode block.
BRQNET_DECODER_API int BRQNET_SetDECMode(int loginHandle, int a, void *mode);
BRQNET_DECODER_API int BRQNET_ControlDECPlay(int loginHandle, int a, int b, int c, int d);
// A 14080-byte channel configuration; a 912-byte user block.
BRQNET_DECODER_API int BRQNET_SetNvrConfig(int loginHandle, void *config);
BRQNET_DECODER_API int BRQNET_CreateNvrUser(int loginHandle, void *user);
// Fills up to 200 node records of 400 bytes; the result is how many were found.
BRQNET_DECODER_API int BRQNET_SearchDecodeNode(int loginHandle, void *out, int a, int b);
// The 256-byte node text; the decoder writes the node's id back into it.
BRQNET_DECODER_API int BRQNET_ControlDecodeNode(int loginHandle, int action, int b, void *node);
// A 21252-byte node list.
BRQNET_DECODER_API int BRQNET_GetNodeState(int loginHandle, void *out);
// A 205956-byte video-output configuration.
BRQNET_DECODER_API int BRQNET_GetVideoOutCfg(int loginHandle, void *out);
BRQNET_DECODER_API int BRQNET_SetVideoOutCfg(int loginHandle, void *config);
// The 256-byte output id text.
BRQNET_DECODER_API int BRQNET_VideoOutShowName(int loginHandle, void *output, uint8_t show);
// A 544772-byte virtual matrix.
BRQNET_DECODER_API int BRQNET_SetVirtualMatrix(int loginHandle, int a, void *matrix);
BRQNET_DECODER_API int BRQNET_GetVirtualMatrix(int loginHandle, int a, void *out);
// The window rectangle as left, right, top, bottom. Opening answers the new window's number.
BRQNET_DECODER_API int BRQNET_OpenDecodeWindow(int loginHandle, int left, int right, int top,
                                               int bottom, int a, int b);
BRQNET_DECODER_API int BRQNET_MoveDecodeWindow(int loginHandle, int left, int right, int top,
                                               int bottom, int a, int b);
// The 256-byte window text.
BRQNET_DECODER_API int BRQNET_SetTopWindow(int loginHandle, void *window, int a);
// A 14820-byte window source list and the 256-byte screen text.
BRQNET_DECODER_API int BRQNET_ContorlDecodeWinPlay(int loginHandle, int a, int b, void *source,
                                                   void *extra);
// A 1908808-byte scene and the 256-byte screen text.
BRQNET_DECODER_API int BRQNET_ControlScenePlay(int loginHandle, int a, void *scene, void *extra);
// `records` plan records of 15270552 bytes; only their headers (kind, begin, end, scene
// count) travel to the decoder.
BRQNET_DECODER_API int BRQNET_ControlDecodePlanPlay(int loginHandle, int a, int records, int c,
                                                    void *plan, int d);
