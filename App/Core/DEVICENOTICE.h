#pragma once

#include "IAddRefAble.h"

#include <QString>

#include <cstdint>

// One reply or event of the logic engine, as the GUI thread hands it to every listener of
// CCommon::signalDeviceNotice (or, for alarms, to the alarm dispatch). A receiver calls AddRef
// before it uses a notice and Release when done; it never keeps the pointer without its own
// reference.
//
// Ownership of `data`:
// - The notice always owns and frees `rectItems`, `faceItems`, `spareItems`, `targetItems` and
//   `pictureData`.
// - `data` of a reply belongs to the module that asked for the reply (it recognises its
//   `requestValue`). When that module keeps the array it calls takeData(); from then on the
//   array is the module's to release (with releaseNoticeData()).
// - An array the conversion copied (501, 510, 511, 512, 1001 kind 4) that no receiver took is
//   freed with the notice, so a reply no page claims does not leak.
// - Arrays that stay the engine's until they are handed back (806, until request 808) or that
//   are the requester's own block (903, 910-917, 1004-1016) are never freed by a notice.
// - `data2` and `data3` are never owned.
class DEVICENOTICE : public IAddRefAble
{
    Q_OBJECT

public:
    DEVICENOTICE();
    ~DEVICENOTICE() override;

    // Hands `data` over to the caller, who then releases it; null when there is none.
    void *takeData();
    bool dataTaken() const { return m_dataTaken; }
    // Whether the notice frees `data` when nobody took it.
    bool ownsData() const { return m_ownsData; }
    // Attaches an array of the conversion's own that the notice frees unless taken.
    void attachOwnedData(char *array, int entries);

    intptr_t requestValue = 0; // the requester's value echoed in the reply (often an address)
    QString deviceId;
    QString auxText;
    int auxValue = 0;
    int channel = 0;
    int type = 0;             // the message id; 0 for ids without a conversion
    int state = 0;            // replies: the result plus 1 (1 = success); alarms: the state
    int code = 0;             // alarms: the alarm type
    int subCode = 0;
    QString time;             // "yyyy-MM-dd hh:mm:ss"
    int value1 = 0;
    int value2 = 0;
    QString text;
    int count = 0;
    void *data = nullptr;
    int value3 = 0;
    int pictureSize = 0;
    char *pictureData = nullptr;
    int itemCount = 0;
    char *rectItems = nullptr;   // itemCount 16-byte alarm rectangles
    char *faceItems = nullptr;   // itemCount 244-byte face detections
    char *spareItems = nullptr;
    char *targetItems = nullptr; // itemCount (alarms) or count (906/907) 1080-byte hits
    QString picturePath;
    void *data2 = nullptr;
    void *data3 = nullptr;
    int64_t created = 0;         // seconds since 1970 when drained; 0 for alarm notices

private:
    bool m_ownsData = false;
    bool m_dataTaken = false;
};

// Releases an array that a notice carried in `data` and that its receiver took, or a block
// the program attached to a request: every such block is allocated as new char[].
void releaseNoticeData(void *array);
