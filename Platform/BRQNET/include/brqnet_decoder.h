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
// Sub-command 5 sends a 35208-byte window play block, 6 a 1267620-byte batch; 7 none.
BRQNET_DECODER_API int BRQNET_ControlDECPlay(int loginHandle, int command, int a, int b,
                                             void *block);
// A 14080-byte channel configuration; a 912-byte user block.
BRQNET_DECODER_API int BRQNET_SetNvrConfig(int loginHandle, void *config);
BRQNET_DECODER_API int BRQNET_CreateNvrUser(int loginHandle, void *user);
// Fills up to 200 node records of 400 bytes; the result is how many were found.
BRQNET_DECODER_API int BRQNET_SearchDecodeNode(int loginHandle, void *out, int a, int b);
// The 256-byte node text, and for action 1 the 360-byte node to add; the decoder writes the
// node's id back into the text.
BRQNET_DECODER_API int BRQNET_ControlDecodeNode(int loginHandle, int action, void *block,
                                                void *node);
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
// The window rectangle as left, right, top, bottom, then the 256-byte screen text. Opening
// overwrites *window with the number of the window opened; an all-zero rectangle with a
// window number closes that window.
BRQNET_DECODER_API int BRQNET_OpenDecodeWindow(int loginHandle, int left, int right, int top,
                                               int bottom, void *screen, int32_t *window);
BRQNET_DECODER_API int BRQNET_MoveDecodeWindow(int loginHandle, int left, int right, int top,
                                               int bottom, void *screen, int window);
// The 256-byte window text.
BRQNET_DECODER_API int BRQNET_SetTopWindow(int loginHandle, void *window, int a);
// A 14820-byte window source list and the 256-byte screen text.
BRQNET_DECODER_API int BRQNET_ContorlDecodeWinPlay(int loginHandle, int a, int b, void *source,
                                                   void *extra);
// A 1908808-byte scene and the 256-byte screen text.
BRQNET_DECODER_API int BRQNET_ControlScenePlay(int loginHandle, int a, void *scene, void *extra);
// Sub-command 1 writes *value plan records of 15270552 bytes (none, with clear 1, empties the
// screen's plan); the other sub-commands send no block. Of each record travel its header and
// the valid windows and sources of its valid scenes. The decoder writes the plan value back
// into *value. The 256-byte screen text names the screen.
BRQNET_DECODER_API int BRQNET_ControlDecodePlanPlay(int loginHandle, int command, int32_t *value,
                                                    void *plan, void *screen, int clear);
