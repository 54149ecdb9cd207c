/*
 * Gives the event record value semantics although it owns four heap arrays through raw pointers.
 * The setters replace an array and its count together, and assignment goes through them, so copies
 * never share memory. A count is above zero only while its array exists.
 */
#include "Records/EventDBInfo.h"

#include "lumora/TextUtil.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Returns null for a null source, a count below 1 or a failed allocation, which the setters turn
// into a count of 0. The count is checked before the cast, so a negative one cannot become a huge
// size.
template <typename T>
T *copyArray(const T *source, int count)
{
    if (!source || count < 1)
        return nullptr;
    T *copy = new (std::nothrow) T[size_t(count)]();
    if (copy)
        std::copy(source, source + count, copy);
    return copy;
}

// Both arrays must have the same N, so fields of different sizes do not compile.
template <size_t N>
void copyField(char (&target)[N], const char (&source)[N])
{
    lumora::copyText(target, N, source);
}

} // namespace

EventDBInfo::EventDBInfo()
{
    clear();
}

EventDBInfo::EventDBInfo(const EventDBInfo &other)
{
    // The assignment deletes the old arrays, so the pointers must be null before it runs.
    clear();
    *this = other;
}

EventDBInfo::~EventDBInfo()
{
    delete[] pictureData;
    delete[] items;
    delete[] devList;
    delete[] chanList;
    pictureData = nullptr;
    items = nullptr;
    devList = nullptr;
    chanList = nullptr;
}

// Frees nothing: on an object that still owns arrays, use reset().
void EventDBInfo::clear()
{
    // Every member is a number, a char array or a raw pointer: zero bytes are their empty
    // state.
    std::memset(static_cast<void *>(this), 0, sizeof(*this));
}

void EventDBInfo::reset()
{
    this->~EventDBInfo();
    clear();
}

void EventDBInfo::setPicture(const char *bytes, int byteCount)
{
    // The old array goes first, so bytes must not point into it.
    delete[] pictureData;
    pictureData = copyArray(bytes, byteCount);
    pictureSize = pictureData ? byteCount : 0;
}

void EventDBInfo::setItems(const RectItem *source, int count)
{
    delete[] items;
    items = copyArray(source, count);
    itemCount = items ? count : 0;
}

void EventDBInfo::setPairs(const int *devices, const int *channels, int count)
{
    delete[] devList;
    delete[] chanList;
    devList = copyArray(devices, count);
    chanList = copyArray(channels, count);
    // Pairs are kept whole or not at all: with three devices but null channels, both lists end up
    // null and pairCount is 0.
    if (!devList || !chanList) {
        delete[] devList;
        delete[] chanList;
        devList = nullptr;
        chanList = nullptr;
    }
    pairCount = devList ? count : 0;
}

EventDBInfo &EventDBInfo::operator=(const EventDBInfo &other)
{
    // Without this, self-assignment would free the arrays before copying from them.
    if (this == &other)
        return *this;
    // Members are copied by hand, since a default copy would leave two objects deleting the same
    // arrays. A new member must be added here too.
    maxId = other.maxId;
    alarmParam = other.alarmParam;
    id = other.id;
    alarmId = other.alarmId;
    alarmType = other.alarmType;
    alarmSubType = other.alarmSubType;
    alarmLevel = other.alarmLevel;
    dealResult = other.dealResult;
    dealState = other.dealState;
    devId = other.devId;
    chanId = other.chanId;
    favorite = other.favorite;
    marked = other.marked;

    copyField(alarmTime, other.alarmTime);
    copyField(picture, other.picture);
    copyField(hisPicture, other.hisPicture);
    copyField(video, other.video);
    copyField(note, other.note);
    copyField(dealMan, other.dealMan);
    copyField(linkInfo, other.linkInfo);
    copyField(dealView, other.dealView);
    copyField(tmBegin, other.tmBegin);
    copyField(tmEnd, other.tmEnd);
    copyField(targetId, other.targetId);
    copyField(targetName, other.targetName);
    copyField(targetGroup, other.targetGroup);
    copyField(captureTime, other.captureTime);
    copyField(targetPath, other.targetPath);

    // An array the source lacks is dropped too, so no old array outlives a new count.
    setPicture(other.pictureData, other.pictureSize);
    setItems(other.items, other.itemCount);
    setPairs(other.devList, other.chanList, other.pairCount);
    return *this;
}
