#pragma once

#include "IAddRefAble.h"

#include <QByteArray>

#include <cstdint>
#include <mutex>

namespace engine {

// Keeps the alarm-video folder under its byte quota: while more is used than the quota
// allows, its thread deletes whole day folders "YYYYMMDD" directly under the root, the
// oldest first, one per step. Writers add what they append; the used size is measured once
// when the quota is set. Walks never follow symbolic links.
class CStorageSpaceManage : public IAddRefAble
{
public:
    // Room kept free below a quota larger than this.
    static constexpr int64_t kReserveBytes = 314572800;
    static constexpr int kPathBytes = 512;
    // A step that frees nothing waits this long before the next try.
    static constexpr int64_t kRetryAfterNothingMs = 1000;

    // The one object, made with its thread on first use.
    static CStorageSpaceManage *Instance();
    static void ReleaseInstance();
    // Adds written bytes to the used total of the object, when there is one: without it no
    // quota is set, and setting one measures the folder afresh.
    static void AccountWritten(int64_t bytes);

    // Sets quota and root and measures what the root holds. A quota of 0 or less sets none.
    int InitSpaceSize(const char *root, int64_t quota);
    int AddUsedSize(int bytes);
    // Bytes of the files below a folder: hidden files directly in a folder are not counted,
    // symbolic links are neither counted nor followed.
    int64_t GetDirSize(const char *folder) const;
    // "root/YYYYMMDD/" of the oldest day folder before now; today's folder when the root holds
    // entries but no earlier day folder; empty for a missing or empty root.
    QByteArray FindOldestDayDir(const char *root) const;
    // Removes a folder and everything below it (links removed, never followed); the bytes of
    // the files removed. 0 for a missing folder or a link. Entries that cannot be removed are
    // skipped, so this always ends.
    int64_t DeleteDir(const char *folder) const;
    void running() override;

    // Whether `used` bytes exceed what `quota` allows.
    static bool OverQuota(int64_t used, int64_t quota);
    int64_t UsedSize() const;
    int64_t Quota() const;

private:
    CStorageSpaceManage();
    ~CStorageSpaceManage() override;
    // Over the quota: now, or when the retry after a pass that freed nothing is due.
    lumora::Due NextPass() const override;

    int64_t m_used = 0;
    mutable std::mutex m_mutex;
    int64_t m_quota = 0;
    char m_root[kPathBytes] = {};
    int64_t m_nextTryMs = 0;
};

} // namespace engine
