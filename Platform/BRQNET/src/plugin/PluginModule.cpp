/*
 * Locates a plug-in library on disk, opens it and binds its exported functions into a table of
 * pointers that callers then use directly. The folder list sets the search order, and loading
 * walks it until one copy exists, opens and has every symbol. A copy that fails any of these is
 * passed over for the next folder. No state is kept here: a successful load hands out a heap table
 * that is never freed, and its module stays open so the pointers remain valid.
 */
#include "PluginModule.h"

#include <QDebug>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

namespace brqnet {

namespace {

// Asks the dynamic loader which object contains this very function, so the answer follows the
// library and not the host program or working directory. A path of /opt/a/libx.so gives /opt/a,
// and a bare file name gives "."; a failed lookup gives an empty string, which pluginFolders
// leaves out.
std::string ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ownFolder), &info) == 0 || !info.dli_fname)
        return std::string();
    const std::string path(info.dli_fname);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// dlsym knows nothing of signatures, so the type declared in PluginExports is what fixes the
// calling convention and must match the export.
template <typename Function>
bool resolve(void *module, const char *name, Function &out)
{
    out = reinterpret_cast<Function>(dlsym(module, name));
    return out != nullptr;
}

bool resolveAll(void *module, PluginExports &exports)
{
    bool all = true;
    all &= resolve(module, "SDK_Init", exports.init);
    all &= resolve(module, "SDK_CleanUp", exports.cleanUp);
    all &= resolve(module, "SDK_SetMessageCallBack", exports.setMessageCallBack);
    all &= resolve(module, "SDK_StartListen", exports.startListen);
    all &= resolve(module, "SDK_StopListen", exports.stopListen);
    all &= resolve(module, "SDK_Login", exports.login);
    all &= resolve(module, "SDK_Logout", exports.logout);
    all &= resolve(module, "SDK_PtzControl", exports.ptzControl);
    all &= resolve(module, "SDK_RealPlay_V30", exports.realPlayV30);
    all &= resolve(module, "SDK_StopRealPlay", exports.stopRealPlay);
    all &= resolve(module, "SDK_QueryRecordFile", exports.queryRecordFile);
    all &= resolve(module, "SDK_PlayBackByTime_V30", exports.playBackByTimeV30);
    all &= resolve(module, "SDK_StopPlayBack", exports.stopPlayBack);
    all &= resolve(module, "SDK_GetNetDevInfo", exports.getNetDevInfo);
    all &= resolve(module, "SDK_GetDevConfig", exports.getDevConfig);
    all &= resolve(module, "SDK_RebootDev", exports.rebootDev);
    all &= resolve(module, "SDK_GetDeviceTime", exports.getDeviceTime);
    all &= resolve(module, "SDK_SetDeviceTime", exports.setDeviceTime);
    all &= resolve(module, "SDK_ControlIOData", exports.controlIOData);
    all &= resolve(module, "SDK_MakeKeyFrame", exports.makeKeyFrame);
    all &= resolve(module, "SDK_ApplyTalk", exports.applyTalk);
    all &= resolve(module, "SDK_StartTalk", exports.startTalk);
    all &= resolve(module, "SDK_PlayBackByRecordFile_V30", exports.playBackByRecordFileV30);
    all &= resolve(module, "SDK_PausePlayBack", exports.pausePlayBack);
    all &= resolve(module, "SDK_SeekPlayBack", exports.seekPlayBack);
    return all;
}

std::string joined(const std::vector<std::string> &folders)
{
    std::string text;
    for (const std::string &folder : folders)
        text += (text.empty() ? "" : ":") + folder;
    return text;
}

} // namespace

std::vector<std::string> pluginFolders()
{
    std::vector<std::string> folders;
    const std::string own = ownFolder();
    if (!own.empty())
        folders.push_back(own);
    if (const char *extra = std::getenv("BRQNET_PLUGIN_PATH")) {
        std::string rest(extra);
        size_t from = 0;
        // The bound includes the end of the string, where substr still yields an empty piece.
        // "a::b:" therefore gives a, an empty piece, b and a last empty piece, and the empty ones
        // are skipped.
        while (from <= rest.size()) {
            const size_t colon = rest.find(':', from);
            const std::string folder =
                rest.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
            if (!folder.empty())
                folders.push_back(folder);
            if (colon == std::string::npos)
                break;
            from = colon + 1;
        }
    }
    return folders;
}

const PluginExports *loadPlugin(const char *fileName, const std::vector<std::string> &folders)
{
    for (const std::string &folder : folders) {
        const std::string path = folder + "/" + fileName;
        struct stat status;
        if (::stat(path.c_str(), &status) != 0)
            continue;
        // RTLD_NOW makes unresolved dependencies fail here instead of at a later call, and
        // RTLD_LOCAL keeps the plug-in's symbols from satisfying libraries loaded afterwards.
        void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            continue;
        auto *exports = new PluginExports;
        if (resolveAll(module, *exports))
            return exports; // kept with its module for the life of the process
        // An incomplete copy is released so that it cannot hide a complete one in a later folder.
        delete exports;
        dlclose(module);
    }
    qWarning().noquote() << "----BRQNET plug-in----" << fileName
                         << "not found with all its exports in" << joined(folders).c_str();
    return nullptr;
}

} // namespace brqnet
