#pragma once

#include <QMetaType>

#include <cstddef>

// One alarm event: a fixed-size record that owns four heap arrays (the picture bytes, the
// target rectangles and the device and channel lists of a search filter). Copies are deep;
// after a copy every array pointer agrees with its count (null with a count of 0).
struct EventDBInfo
{
    // One target rectangle of an intelligent alarm, four ints as the engine sends them.
    struct RectItem
    {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };

    EventDBInfo();
    EventDBInfo(const EventDBInfo &other);
    EventDBInfo &operator=(const EventDBInfo &other);
    ~EventDBInfo();

    // Zeroes every number and text and nulls the arrays without releasing them: only for a
    // record that owns nothing yet.
    void clear();
    // Releases the arrays and clears the record.
    void reset();

    // Replace an array with a copy of `count` elements (none for a count below 1).
    void setPicture(const char *bytes, int byteCount);
    void setItems(const RectItem *source, int count);
    void setPairs(const int *devices, const int *channels, int count);

    int maxId;          // id ceiling of page filters: rows with a higher id are left out
    int alarmParam;     // the engine's extra value of an intelligent alarm; never stored
    int id;             // "table_alarm" row, or "table_alarm_media" row in media filters
    int alarmId;        // the event row a media row belongs to
    int alarmType;
    int alarmSubType;
    int alarmLevel;     // 1 "Notice" .. 4 "Alarm"
    int dealResult;     // 0, 100, 1001 disposed, 1002 ignored
    int dealState;      // 0 new, 100 handled
    int devId;
    int chanId;         // one-based; stored minus one
    char alarmTime[20]; // "yyyy-MM-dd hh:mm:ss"
    char picture[512];
    char hisPicture[512]; // preview picture
    char video[512];
    char note[256];
    char dealMan[32];
    char linkInfo[32];
    char dealView[512];
    char tmBegin[20];   // filters only
    char tmEnd[20];     // filters only
    int favorite;
    int marked;
    int pictureSize;
    int itemCount;
    RectItem *items;
    int itemTag;        // not carried by copies
    char *pictureData;
    char targetId[64];
    char targetName[64];
    char targetGroup[64];
    char captureTime[20];
    char targetPath[64];
    int *devList;
    int *chanList;
    int pairCount;      // elements in each of the two lists
};

static_assert(sizeof(void *) != 8 || sizeof(EventDBInfo) == 2816, "EventDBInfo layout");
static_assert(sizeof(EventDBInfo::RectItem) == 16, "rectangle item is four ints");

Q_DECLARE_METATYPE(EventDBInfo)
