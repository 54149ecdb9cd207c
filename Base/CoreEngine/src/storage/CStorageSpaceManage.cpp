/*
 * Keeps a running total of the bytes under one root and deletes day folders when that total passes
 * the quota. InitSpaceSize measures the root once, AccountWritten and AddUsedSize raise the total,
 * and the worker's running() lowers it by what DeleteDir reports as freed. NextPass tells the
 * worker when a step is due, from the same total, quota and retry time. These are shared under
 * m_mutex, while g_instanceMutex guards the pointer to the single object and is taken first where
 * both are needed.
 */
#include "CStorageSpaceManage.h"

#include "lumora/Clock.h"
#include "lumora/LocalTime.h"
#include "lumora/TextUtil.h"

#include <QDate>
#include <QtGlobal>

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace engine {

namespace {

std::mutex g_instanceMutex;
CStorageSpaceManage *g_instance = nullptr;

enum class EntryKind { Missing, Folder, File, Other };

// Never follows a link: a link, like a device node or a pipe, is "Other".
EntryKind kindOf(const std::string &path, int64_t *size = nullptr)
{
    // lstat looks at the link itself. Any failure of it counts as Missing, and size is set for
    // regular files alone, so callers start it at 0.
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return EntryKind::Missing;
    if (S_ISDIR(info.st_mode))
        return EntryKind::Folder;
    if (S_ISREG(info.st_mode)) {
        if (size)
            *size = int64_t(info.st_size);
        return EntryKind::File;
    }
    return EntryKind::Other;
}

// The names in a folder, "." and ".." left out, sorted.
std::vector<std::string> namesIn(const std::string &folder)
{
    // A folder that cannot be opened gives the same empty list as an empty one. The list is
    // complete before it is used, so deleting entries does not disturb the directory read.
    std::vector<std::string> names;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string withoutTrailingSlash(const char *path)
{
    std::string text = path ? path : "";
    // Stops at one character, so the root "/" survives. The slash has to go because lstat on
    // "link/" would resolve the link.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string join(const std::string &folder, const std::string &name)
{
    return folder == "/" ? folder + name : folder + "/" + name;
}

// Local midnight of a folder named by a valid date "YYYYMMDD".
bool dayOfFolder(const std::string &name, int64_t &midnight, lumora::LocalDateTime &date)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Checked before std::stoi, which throws on text without digits. "20240230" passes this test
    // and is turned down by QDate below.
    if (name.size() != 8 || !std::all_of(name.begin(), name.end(), digit))
        return false;
    date.year = std::stoi(name.substr(0, 4));
    date.month = std::stoi(name.substr(4, 2));
    date.day = std::stoi(name.substr(6, 2));
    date.hour = date.minute = date.second = 0;
    if (!QDate::isValid(date.year, date.month, date.day))
        return false;
    return lumora::fromLocalDateTime(date, midnight);
}

QByteArray dayFolderPath(const std::string &root, const lumora::LocalDateTime &date)
{
    char name[16];
    snprintf(name, sizeof name, "%04d%02d%02d", date.year, date.month, date.day);
    return QByteArray::fromStdString(join(root, name) + "/");
}

} // namespace

CStorageSpaceManage::CStorageSpaceManage()
{
    StartWorker();
}

CStorageSpaceManage::~CStorageSpaceManage()
{
    // Stopped here, while the members and overrides that the worker's step uses still exist.
    StopWorker();
}

CStorageSpaceManage *CStorageSpaceManage::Instance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance) {
        g_instance = new CStorageSpaceManage;
        g_instance->AddRef();
    }
    return g_instance;
}

void CStorageSpaceManage::ReleaseInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_instance)
        g_instance->Release();
    g_instance = nullptr;
}

void CStorageSpaceManage::AccountWritten(int64_t bytes)
{
    // Held through the call, so ReleaseInstance cannot drop the object in the middle of it.
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    // AddUsedSize takes an int, so one call counts 2147483647 bytes at most.
    if (g_instance && bytes > 0)
        g_instance->AddUsedSize(int(std::min<int64_t>(bytes, INT32_MAX)));
}

int CStorageSpaceManage::InitSpaceSize(const char *root, int64_t quota)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quota = quota > 0 ? quota : 0;
        // Measured under the lock: bytes that AddUsedSize brings meanwhile wait and are added to
        // the new total instead of being overwritten by it.
        m_used = GetDirSize(root);
        qDebug("----CStorageSpaceManage::InitSpaceSize---- quota %lld used %lld",
               static_cast<long long>(m_quota), static_cast<long long>(m_used));
        lumora::copyText(m_root, root);
        m_nextTryMs = 0;
    }
    // Called after the lock is released, since the worker's NextPass and running() take m_mutex
    // themselves.
    WakeWorker();
    return 0;
}

int CStorageSpaceManage::AddUsedSize(int bytes)
{
    bool crossed = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool wasOver = m_quota != 0 && OverQuota(m_used, m_quota);
        // Only writes are added: a negative count would make the total meaningless.
        if (bytes > 0)
            m_used += bytes;
        crossed = !wasOver && m_quota != 0 && OverQuota(m_used, m_quota);
    }
    // Only the step into the quota brings new work; beyond it the worker is under way.
    if (crossed)
        WakeWorker();
    return 0;
}

lumora::Due CStorageSpaceManage::NextPass() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_quota == 0 || !OverQuota(m_used, m_quota))
        return lumora::Due::never();
    // m_nextTryMs is 0 unless the last pass got nowhere, and 0 is a time already past, so the step
    // is due at once.
    return lumora::Due::atMonotonicMs(m_nextTryMs);
}

int64_t CStorageSpaceManage::GetDirSize(const char *folder) const
{
    if (!folder || !*folder)
        return 0;
    const std::string base = withoutTrailingSlash(folder);
    int64_t total = 0;
    for (const std::string &name : namesIn(base)) {
        const std::string path = join(base, name);
        int64_t size = 0;
        switch (kindOf(path, &size)) {
        case EntryKind::Folder:
            // Hidden folders are entered as well; the test on the leading dot applies to files
            // only.
            total += GetDirSize(path.c_str());
            break;
        case EntryKind::File:
            if (name[0] != '.')
                total += size;
            break;
        default:
            break;
        }
    }
    return total;
}

QByteArray CStorageSpaceManage::FindOldestDayDir(const char *root) const
{
    if (!root || !*root)
        return QByteArray();
    const std::string base = withoutTrailingSlash(root);
    if (kindOf(base) == EntryKind::Missing)
        return QByteArray();
    const std::vector<std::string> names = namesIn(base);
    if (names.empty())
        return QByteArray();

    // Starting from now leaves out folders dated in the future. Today's folder began before now,
    // so it can be chosen too when no older one is left.
    int64_t oldest = lumora::clock().wallSeconds();
    lumora::LocalDateTime oldestDate;
    bool found = false;
    for (const std::string &name : names) {
        int64_t midnight = 0;
        lumora::LocalDateTime date;
        if (!dayOfFolder(name, midnight, date) || kindOf(join(base, name)) != EntryKind::Folder)
            continue;
        if (midnight < oldest) {
            oldest = midnight;
            oldestDate = date;
            found = true;
        }
    }
    if (!found && !lumora::toLocalDateTime(oldest, oldestDate))
        return QByteArray();
    return dayFolderPath(base, oldestDate);
}

int64_t CStorageSpaceManage::DeleteDir(const char *folder) const
{
    if (!folder || !*folder)
        return 0;
    const std::string base = withoutTrailingSlash(folder);
    if (kindOf(base) != EntryKind::Folder)
        return 0;

    // work holds the paths still to remove, listed the same paths for quick lookup, and failed
    // those that would not go. Take a folder holding "a", which holds "f": round one finds "f" and
    // keeps "a", round two removes "f" and then the empty "a".
    std::vector<std::string> work;
    std::unordered_set<std::string> listed;
    std::unordered_set<std::string> failed;
    for (const std::string &name : namesIn(base)) {
        work.push_back(join(base, name));
        listed.insert(work.back());
    }
    int64_t freed = 0;
    while (!work.empty()) {
        std::vector<std::string> appended;
        // Runs backwards so that erasing entry i leaves the indexes still to visit unchanged.
        // Children are appended behind their parents, so they are also met first.
        for (size_t i = work.size(); i-- > 0;) {
            // A copy, because the entry itself is erased from work below while the path is still
            // needed.
            const std::string path = work[i];
            int64_t size = 0;
            const EntryKind kind = kindOf(path, &size);
            bool leaves = true;
            if (kind == EntryKind::Folder) {
                const std::vector<std::string> names = namesIn(path);
                bool pending = false;
                for (const std::string &name : names) {
                    const std::string child = join(path, name);
                    if (failed.count(child))
                        continue;
                    // Some child may still go, so this folder has to wait for a later round. A
                    // child already listed is not appended twice.
                    pending = true;
                    if (listed.insert(child).second)
                        appended.push_back(child);
                }
                // An unreadable folder also looks empty here; if rmdir refuses it, it goes to
                // failed and its parent gives up in turn.
                if (names.empty()) {
                    if (::rmdir(path.c_str()) != 0)
                        failed.insert(path);
                } else if (pending) {
                    leaves = false;
                } else {
                    failed.insert(path);  // only entries that would not go are left in it
                }
            } else if (kind != EntryKind::Missing) {
                if (::unlink(path.c_str()) == 0) {
                    // Links and other special entries are removed but add no bytes, as GetDirSize
                    // did not count them either.
                    if (kind == EntryKind::File)
                        freed += size;
                } else {
                    failed.insert(path);
                }
            }
            if (leaves) {
                work.erase(work.begin() + std::ptrdiff_t(i));
                listed.erase(path);
            }
        }
        // Added only after the round, since growing work inside the loop would upset its indexes.
        work.insert(work.end(), appended.begin(), appended.end());
    }
    if (::rmdir(base.c_str()) != 0)
        qWarning("----CStorageSpaceManage::DeleteDir---- %s could not be removed whole",
                 base.c_str());
    return freed;
}

bool CStorageSpaceManage::OverQuota(int64_t used, int64_t quota)
{
    if (quota <= 0)
        return false;
    // A quota of 1000000000 allows 685427200 bytes. One of 200000000 is smaller than the reserve
    // and counts in full, as subtracting would make it negative. Using exactly the allowed size is
    // not over.
    const int64_t allowed = quota > kReserveBytes ? quota - kReserveBytes : quota;
    return used > allowed;
}

void CStorageSpaceManage::running()
{
    // Held during the deletion too, so AddUsedSize and the getters wait until the step is done.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_quota == 0 || !OverQuota(m_used, m_quota))
        return;
    const int64_t nowMs = lumora::clock().monotonicMs();
    if (nowMs < m_nextTryMs)
        return;
    qDebug("----CStorageSpaceManage::running---- quota %lld used %lld",
           static_cast<long long>(m_quota), static_cast<long long>(m_used));
    const QByteArray oldest = FindOldestDayDir(m_root);
    int64_t freed = 0;
    bool removed = false;
    if (!oldest.isEmpty()) {
        const std::string folder = withoutTrailingSlash(oldest.constData());
        // FindOldestDayDir can name today's folder without it being there, so its absence
        // afterwards proves a removal only if it existed before.
        const bool existed = kindOf(folder) == EntryKind::Folder;
        freed = DeleteDir(oldest.constData());
        // An empty day folder frees 0 bytes, yet its removal is progress, so the next step may
        // follow without the wait.
        removed = existed && kindOf(folder) == EntryKind::Missing;
        qDebug("----CStorageSpaceManage::running----1111 %lld", static_cast<long long>(freed));
        // DeleteDir also counts hidden files, which GetDirSize leaves out, so freed can be larger
        // than the total; the clamp keeps it from going negative.
        m_used = std::max<int64_t>(0, m_used - freed);
    }
    // Nothing went: trying again every millisecond would only spin on the disk.
    m_nextTryMs = (freed > 0 || removed) ? 0 : nowMs + kRetryAfterNothingMs;
}

int64_t CStorageSpaceManage::UsedSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_used;
}

int64_t CStorageSpaceManage::Quota() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_quota;
}

} // namespace engine
