/*
 * Caches three configuration blocks per decoder and hands copies of them to readers. A login,
 * decode-control or matrix-set notice with state 1, or a change of a refreshed-model device, drops
 * that decoder's entries and, where it applies, asks the facade for new blocks. Each request
 * carries this object's address as its tag; onSlotReceiveNoticeFunc accepts the replies with that
 * tag, stores a copy and then emits the signal of that block. Search notices fill a separate list
 * of decoders, which any clear empties, even one made for a single decoder.
 */
#include "NvdDataManager.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Managers/CDevManager.h"

#include "lumora/TextUtil.h"

#include <QMutexLocker>

#include <cstring>
#include <new>

namespace {

NvdDataManager *g_manager = nullptr;

constexpr int kDecoderClass = 2;
const char kRefreshedModel[] = "VDU4470";

// A prefix match that respects case: "VDU4470-16" passes, "vdu4470" does not. Only such devices
// are asked for their blocks after a notice or a device change; refreshDecoderInfo(0) goes by
// device class instead.
bool isRefreshedModel(const DeviceInfo &device)
{
    return device.devstyle.startsWith(QLatin1String(kRefreshedModel));
}

// A zeroed block for a request; the reply hands it back.
char *newBlock(size_t size)
{
    return new (std::nothrow) char[size]();
}

} // namespace

// The source must hold at least `size` bytes. The entry keeps its own copy, so the caller still
// has to free the source.
NvdInfoEntry::NvdInfoEntry(int id, const void *source, size_t size)
    : decoderId(id)
    , block(new char[size]())
    , blockSize(size)
{
    if (source)
        std::memcpy(block, source, size);
}

NvdInfoEntry::~NvdInfoEntry()
{
    delete[] block;
}

const NvdNodeState *NvdInfoEntry::nodeState() const
{
    // The byte size is the only mark of what the block holds, so the three record types must
    // differ in size for these accessors to tell them apart.
    return blockSize == sizeof(NvdNodeState) ? reinterpret_cast<const NvdNodeState *>(block)
                                             : nullptr;
}

const NvdVideoOutCfg *NvdInfoEntry::videoOut() const
{
    return blockSize == sizeof(NvdVideoOutCfg) ? reinterpret_cast<const NvdVideoOutCfg *>(block)
                                               : nullptr;
}

const NvdVirtualMatrix *NvdInfoEntry::virtualMatrix() const
{
    return blockSize == sizeof(NvdVirtualMatrix)
        ? reinterpret_cast<const NvdVirtualMatrix *>(block)
        : nullptr;
}

NvdDataManager *NvdDataManager::existing()
{
    return g_manager;
}

NvdDataManager *NvdDataManager::instance()
{
    if (!g_manager)
        g_manager = new NvdDataManager;
    return g_manager;
}

void NvdDataManager::release()
{
    // The pointer is cleared only after the delete, so existing() still returns the object while
    // its destructor runs. A later instance() builds a new one with empty lists.
    delete g_manager;
    g_manager = nullptr;
}

NvdDataManager::NvdDataManager()
{
    clearDecoderInfo(0);
    connect(CDevManager::instance(), &CDevManager::signalDeviceChange, this,
            &NvdDataManager::onSlotDeviceChanged);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &NvdDataManager::onSlotReceiveNoticeFunc);
}

NvdDataManager::~NvdDataManager()
{
    clearDecoderInfo(0);
}

void NvdDataManager::requestBlocks(int decoderId)
{
    const QString id = QString::number(decoderId);
    // The tag comes back as the notice's requestValue, which is how the reply is matched to this
    // object.
    const intptr_t tag = reinterpret_cast<intptr_t>(this);
    CCommon *facade = CCommon::instance();
    // When the allocation fails, only this request is skipped; the other two are still tried.
    if (char *block = newBlock(sizeof(NvdNodeState)))
        facade->GetNodeState(block, id, tag, 0);
    if (char *block = newBlock(sizeof(NvdVideoOutCfg)))
        facade->GetVideoOutCfg(block, id, tag, 0);
    if (char *block = newBlock(sizeof(NvdVirtualMatrix)))
        facade->GetVirtualMatrix(0, block, id, tag, 0);
}

void NvdDataManager::refreshDecoderInfo(int decoderId)
{
    // Ids start at 1. Zero or less takes the path below, which clears everything and asks every
    // device of the decoder class, whatever its model.
    if (decoderId >= 1) {
        clearDecoderInfo(decoderId);
        requestBlocks(decoderId);
        return;
    }
    clearDecoderInfo(0);
    QMap<int, DeviceInfo> devices;
    CDevManager::instance()->getDeviceMap(devices);
    for (const DeviceInfo &device : qAsConst(devices)) {
        if (device.devclass == kDecoderClass)
            requestBlocks(device.deviceId);
    }
}

void NvdDataManager::dropEntries(CachedList &list, int decoderId)
{
    QMutexLocker lock(&list.mutex);
    // Runs backwards because takeAt shifts the later entries down. With decoder ids 5, 7, 5 and
    // decoderId 5, index 2 goes, index 1 stays and index 0 goes, leaving 7; a forward loop would
    // step over the neighbour of each removed entry.
    for (int i = list.entries.size() - 1; i >= 0; --i) {
        if (decoderId <= 0 || list.entries.at(i)->decoderId == decoderId)
            delete list.entries.takeAt(i);
    }
}

void NvdDataManager::clearDecoderInfo(int decoderId)
{
    dropEntries(m_nodeStates, decoderId);
    dropEntries(m_videoOuts, decoderId);
    dropEntries(m_matrices, decoderId);
    // Taken after the three list locks have been released in turn, so no two mutexes are held
    // together.
    QMutexLocker lock(&m_onlineMutex);
    qDeleteAll(m_onlineDecoders);
    m_onlineDecoders.clear();
}

void NvdDataManager::copyOut(CachedList &list, QList<NvdInfoEntry *> &out, int decoderId)
{
    QMutexLocker lock(&list.mutex);
    for (const NvdInfoEntry *entry : qAsConst(list.entries)) {
        // Deep copies made under the lock, so they outlive a later clear. What `out` already holds
        // is kept.
        if (decoderId <= 0 || entry->decoderId == decoderId)
            out.append(new NvdInfoEntry(entry->decoderId, entry->block, entry->blockSize));
    }
}

void NvdDataManager::getMonitorInfo(QList<NvdInfoEntry *> &out, int decoderId)
{
    copyOut(m_videoOuts, out, decoderId);
}

void NvdDataManager::getVirtualInfo(QList<NvdInfoEntry *> &out, int decoderId)
{
    copyOut(m_matrices, out, decoderId);
}

NvdInfoEntry *NvdDataManager::findVirtualInfo(const QString &decoderId)
{
    // Text that is no number gives 0, which here matches only an entry with id 0; unlike in the
    // other readers, it does not mean every decoder.
    const int id = decoderId.toInt();
    QMutexLocker lock(&m_matrices.mutex);
    for (NvdInfoEntry *entry : qAsConst(m_matrices.entries)) {
        if (entry->decoderId == id)
            return entry;
    }
    return nullptr;
}

int NvdDataManager::countOf(CachedList &list, int decoderId)
{
    QMutexLocker lock(&list.mutex);
    int count = 0;
    for (const NvdInfoEntry *entry : qAsConst(list.entries))
        count += decoderId <= 0 || entry->decoderId == decoderId;
    return count;
}

int NvdDataManager::nodeStateCount(int decoderId)
{
    return countOf(m_nodeStates, decoderId);
}

int NvdDataManager::onlineDecoderCount()
{
    QMutexLocker lock(&m_onlineMutex);
    return m_onlineDecoders.size();
}

QList<NetDeviceInfo> NvdDataManager::onlineDecoders()
{
    QMutexLocker lock(&m_onlineMutex);
    QList<NetDeviceInfo> out;
    for (const NetDeviceInfo *record : qAsConst(m_onlineDecoders))
        out.append(*record);
    return out;
}

// Removes the decoder's old entries before adding the new one, so repeated replies do not pile up.
// The block is copied, and the caller still owns the one it passed.
void NvdDataManager::storeReply(CachedList &list, int decoderId, void *block, size_t size)
{
    {
        QMutexLocker lock(&list.mutex);
        for (int i = list.entries.size() - 1; i >= 0; --i) {
            if (list.entries.at(i)->decoderId == decoderId)
                delete list.entries.takeAt(i);
        }
    }
    // Copied outside the lock: the blocks are large.
    NvdInfoEntry *entry = new NvdInfoEntry(decoderId, block, size);
    QMutexLocker lock(&list.mutex);
    list.entries.append(entry);
}

void NvdDataManager::refreshOrClear(int decoderId)
{
    DeviceInfo device;
    // An unknown device leaves the cache as it is.
    if (!CDevManager::instance()->getDevice(decoderId, &device))
        return;
    if (isRefreshedModel(device))
        refreshDecoderInfo(decoderId);
    else
        clearDecoderInfo(decoderId);
}

void NvdDataManager::keepSearchResults(const char *records, int count)
{
    for (int i = 0; i < count; ++i) {
        // The index is widened to size_t before the multiplication, so the offset is not computed
        // in int.
        const NetDeviceInfo *record = reinterpret_cast<const NetDeviceInfo *>(
            records + size_t(i) * sizeof(NetDeviceInfo));
        // One char longer than the record's field, which leaves room for a terminator after a
        // model name that fills it.
        char model[sizeof record->model + 1];
        lumora::copyText(model, sizeof model, record->model);
        // Compared in upper case, so "nvd" anywhere in the model name matches too.
        if (!QString::fromLatin1(model).toUpper().contains(QLatin1String("NVD")))
            continue;
        // The records belong to the notice, whose data is not taken for a search, so each match
        // needs a copy of its own. Matches are added to those of earlier notices until the next
        // clear.
        NetDeviceInfo *copy = new NetDeviceInfo(*record);
        copy->vendorKind = 1;
        QMutexLocker lock(&m_onlineMutex);
        m_onlineDecoders.append(copy);
    }
}

void NvdDataManager::onSlotReceiveNoticeFunc(void *p)
{
    DEVICENOTICE *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // Holds the notice through the signals emitted below. The Release at the end pairs with it, so
    // the cases must leave by break; a return would leak the reference.
    notice->AddRef();
    switch (notice->type) {
    case LOT_Device_Login:
    case LOT_Decode_ControlDecodeNode:
    case LOT_Decode_SetVirtualMatrix:
        if (notice->state == 1)
            refreshOrClear(notice->deviceId.toInt());
        break;
    case LOT_Decode_GetNodeState:
    case LOT_Decode_GetVideoOutCfg:
    case LOT_Decode_GetVirtualMatrix: {
        // Replies to other requesters carry another tag and are left alone. Data that is absent or
        // already taken is skipped, as there would be no block to store.
        if (notice->requestValue != reinterpret_cast<intptr_t>(this) || !notice->data
            || notice->dataTaken())
            break;
        // From here the block belongs to this method, and each branch must give it back with
        // releaseNoticeData once storeReply has copied it.
        void *block = notice->takeData();
        const int id = notice->deviceId.toInt();
        if (notice->type == LOT_Decode_GetNodeState) {
            storeReply(m_nodeStates, id, block, sizeof(NvdNodeState));
            releaseNoticeData(block);
            // Emitted after storeReply has let go of its lock, so a slot connected directly can
            // read the lists at once without blocking on the same mutex.
            emit signalRefreshNodeInfo();
        } else if (notice->type == LOT_Decode_GetVideoOutCfg) {
            storeReply(m_videoOuts, id, block, sizeof(NvdVideoOutCfg));
            releaseNoticeData(block);
            emit signalRefreshMonitorInfo();
        } else {
            storeReply(m_matrices, id, block, sizeof(NvdVirtualMatrix));
            releaseNoticeData(block);
            emit signalRefreshVirtualInfo();
        }
        break;
    }
    case LOT_Device_Search:
        if (notice->state == 1 && notice->data && notice->count > 0)
            keepSearchResults(static_cast<const char *>(notice->data), notice->count);
        break;
    default:
        break;
    }
    notice->Release();
}

void NvdDataManager::onSlotDeviceChanged(int id, int state)
{
    Q_UNUSED(state);
    DeviceInfo device;
    // Other models keep their cached blocks here, whereas refreshOrClear drops them.
    if (!CDevManager::instance()->getDevice(id, &device) || !isRefreshedModel(device))
        return;
    // The login state is read from the device record, not from the signal's argument.
    if (device.loginState == 1)
        refreshDecoderInfo(id);
    else
        clearDecoderInfo(id);
}
