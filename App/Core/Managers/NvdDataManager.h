#pragma once

#include "DecoderBlocks.h"
#include "EngineRecords.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

// One decoder's copy of one of its configuration blocks. Owns the block.
struct NvdInfoEntry
{
    // A copy of `size` bytes of `source`; zeroed when source is null.
    NvdInfoEntry(int id, const void *source, size_t size);
    ~NvdInfoEntry();
    NvdInfoEntry(const NvdInfoEntry &) = delete;
    NvdInfoEntry &operator=(const NvdInfoEntry &) = delete;

    // The block as its record; null when the entry holds a block of another size.
    const NvdNodeState *nodeState() const;
    const NvdVideoOutCfg *videoOut() const;
    const NvdVirtualMatrix *virtualMatrix() const;

    int decoderId = 0;
    char *block = nullptr;
    size_t blockSize = 0;
};

// The latest node state, video outputs and virtual matrix of every decoder, as the decoders
// reported them, and the decoders seen by the LAN search. Process-wide, on the GUI thread;
// one mutex per list, never two held together nor across a call into CCommon.
class NvdDataManager : public QObject
{
    Q_OBJECT

public:
    static NvdDataManager *instance();
    // The object when it exists, without ever making one (teardown paths use it).
    static NvdDataManager *existing();
    static void release();

    // Drops and asks again for one decoder's blocks, or for every decoder's when id < 1.
    void refreshDecoderInfo(int decoderId);
    // Drops one decoder's blocks, or every decoder's when id <= 0; always empties the
    // online-decoder list.
    void clearDecoderInfo(int decoderId);
    // Appends copies the caller owns (delete each entry); every decoder's when id <= 0.
    void getMonitorInfo(QList<NvdInfoEntry *> &out, int decoderId);
    void getVirtualInfo(QList<NvdInfoEntry *> &out, int decoderId);
    // The cached entry itself, valid until that decoder's matrix is next replaced or cleared.
    NvdInfoEntry *findVirtualInfo(const QString &decoderId);

    // Counts for readers and tests; the lists themselves stay private.
    int nodeStateCount(int decoderId);
    int onlineDecoderCount();
    QList<NetDeviceInfo> onlineDecoders();

signals:
    void signalRefreshNodeInfo();
    void signalRefreshMonitorInfo();
    void signalRefreshVirtualInfo();

private slots:
    void onSlotDeviceChanged(int id, int state);
    void onSlotReceiveNoticeFunc(void *notice);

private:
    NvdDataManager();
    ~NvdDataManager() override;

    struct CachedList
    {
        QMutex mutex;
        QList<NvdInfoEntry *> entries;
    };

    void requestBlocks(int decoderId);
    static void dropEntries(CachedList &list, int decoderId);
    static void copyOut(CachedList &list, QList<NvdInfoEntry *> &out, int decoderId);
    static int countOf(CachedList &list, int decoderId);
    void storeReply(CachedList &list, int decoderId, void *block, size_t size);
    void keepSearchResults(const char *records, int count);
    void refreshOrClear(int decoderId);

    CachedList m_nodeStates;
    CachedList m_videoOuts;
    CachedList m_matrices;
    QMutex m_onlineMutex;
    QList<NetDeviceInfo *> m_onlineDecoders;
};
