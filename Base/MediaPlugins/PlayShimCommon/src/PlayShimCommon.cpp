/*
 * Translates vendor frame types, turns local date fields into seconds, and finds and opens a
 * vendor library. VendorLibraryLoader::handle() lists the folders first, the adapter's own ahead
 * of those from the environment, and keeps the first library that opens. All of this runs inside
 * one call_once, so the result, null included, is final for that loader object.
 */
#include "PlayShimCommon.h"

#include "lumora/LocalTime.h"

#include <QtGlobal>

#include <dlfcn.h>

#include <algorithm>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace playshim {

int mapFrameType(int vendorType)
{
    switch (vendorType) {
    case 1:
        return 3;
    case 3:
        return 5;
    case 7:
        return 4;
    case 100:
        return 2;
    case 101:
        return 1;
    default:
        return 0;
    }
}

int64_t localSeconds(int year, int month, int day, int hour, int minute, int second)
{
    lumora::LocalDateTime fields;
    fields.year = year;
    fields.month = month;
    fields.day = day;
    fields.hour = hour;
    fields.minute = minute;
    fields.second = second;
    int64_t seconds = 0;
    return lumora::fromLocalDateTime(fields, seconds) ? seconds : 0;
}

namespace {

std::string ownFolder()
{
    Dl_info info{};
    // dladdr finds the module this function is linked into, which gives the adapter's folder and
    // not that of the running executable.
    if (dladdr(reinterpret_cast<void *>(&ownFolder), &info) == 0 || !info.dli_fname)
        return std::string();
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

void *VendorLibraryLoader::handle()
{
    std::call_once(m_once, [this] {
        std::vector<std::string> folders;
        const std::string own = ownFolder();
        if (!own.empty())
            folders.push_back(own);
        if (const char *extra = std::getenv("KORVMPLAYER_PLUGIN_PATH")) {
            std::string list = extra;
            size_t start = 0;
            // Empty parts are skipped, so /a::/b gives /a and /b. When no colon is left, find
            // returns npos, which min cuts to the end of the list.
            while (start <= list.size()) {
                const size_t end = std::min(list.find(':', start), list.size());
                if (end > start)
                    folders.push_back(list.substr(start, end - start));
                start = end + 1;
            }
        }
        std::string searched;
        for (const std::string &folder : folders) {
            const std::string path = folder + "/" + m_fileName;
            // RTLD_NOW makes unresolved functions fail here instead of at a later call.
            m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (m_handle)
                return;
            searched += (searched.empty() ? "" : ":") + folder;
        }
        qWarning("----PlayShim---- %s not found in %s; its exports fail", m_fileName,
                 searched.c_str());
    });
    return m_handle;
}

} // namespace playshim
