#pragma once

#include "brqnet_plugin.h"

#include <string>
#include <vector>

namespace brqnet {

// The exports of a vendor plug-in that the SDK calls. The stubs of fixed result take
// pointer-sized arguments, as the plug-in declares them.
struct PluginExports
{
    int (*init)(SDK_DisconnectCallback, int, intptr_t) = nullptr;
    int (*cleanUp)() = nullptr;
    int (*setMessageCallBack)(SDK_MessageCallback, intptr_t) = nullptr;
    int (*startListen)(int) = nullptr;
    int (*stopListen)(int, int) = nullptr;
    int (*login)(int, const char *, int, const char *, const char *, SdkDeviceInfo *,
                 int) = nullptr;
    int (*logout)(int) = nullptr;
    int (*ptzControl)(int, int, int, int, int, int, int) = nullptr;
    int (*realPlayV30)(int, int, int, SDK_V30DataCallback, intptr_t, int, int, int,
                       int) = nullptr;
    int (*stopRealPlay)(int, int) = nullptr;
    int (*queryRecordFile)(int, int, int, const SdkTime *, const SdkTime *, int, SdkRecordFile *,
                           int *, int, int, int, int, int) = nullptr;
    int (*playBackByTimeV30)(int, int, int, int, const SdkTime *, const SdkTime *, int, int, int,
                             SDK_V30DataCallback, intptr_t) = nullptr;
    int (*stopPlayBack)(int) = nullptr;
    int (*getNetDevInfo)(void *, int *, int) = nullptr;
    int (*getDevConfig)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) = nullptr;
    int (*rebootDev)(intptr_t) = nullptr;
    int (*getDeviceTime)(intptr_t, intptr_t) = nullptr;
    int (*setDeviceTime)(intptr_t, intptr_t, intptr_t) = nullptr;
    int (*controlIOData)(intptr_t, intptr_t, intptr_t) = nullptr;
    int (*makeKeyFrame)(intptr_t, intptr_t, intptr_t) = nullptr;
    int (*applyTalk)(intptr_t, intptr_t, intptr_t) = nullptr;
    int (*startTalk)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) = nullptr;
    int (*playBackByRecordFileV30)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                   intptr_t, intptr_t) = nullptr;
    int (*pausePlayBack)(intptr_t, intptr_t) = nullptr;
    int (*seekPlayBack)(intptr_t, intptr_t, intptr_t, intptr_t) = nullptr;
};

// The file name of the ONVIF plug-in.
constexpr const char *kOnvifPluginFile = "libCamStdPlug.so";

// Folders a plug-in is looked for in: the folder of this library, then those of
// BRQNET_PLUGIN_PATH (separated by ':').
std::vector<std::string> pluginFolders();

// Loads a plug-in from the first folder that has it with every export; null, with one log
// line naming the folders searched, when none has. The module stays loaded for the process.
const PluginExports *loadPlugin(const char *fileName, const std::vector<std::string> &folders);

} // namespace brqnet
