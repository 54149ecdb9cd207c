#pragma once

#include <QString>

class DEVICENOTICE;
struct EventDBInfo;

// What the event centre makes of an alarm notice: which way it takes, the family it is stored
// under, its level and the record itself. Plain functions, GUI thread or any other.
namespace eventintake {

enum class Route { Drop, Plain, Intelligent };

// Where the target rectangles of a family come from.
enum class RectSource { None, RectItems, FaceItems };

struct Family
{
    int alarmType = 0;
    int alarmSubType = 0;
    RectSource rects = RectSource::None;
};

constexpr int kFaceItemBytes = 244;
constexpr int kFaceRectOffset = 200;
constexpr int kStateFaceCompare = 3;

// Plain device alarms are 1..49 without a picture; face-compare results (151 and 153 in
// state 3) belong to the live face views and are no events.
Route route(int alarmType, bool hasPicture, int state);
Family family(int alarmType);
// Plan level 0 is the most urgent: 0 -> 4 (Alarm), 1 -> 3, 2 -> 2, anything else -> 1.
int levelFromPlan(int planLevel);
// The preview the engine writes beside an alarm picture: same folder, "pre_" before the name.
QString previewPicturePath(const QString &picturePath);

// The event of a notice without its level; false when the notice is dropped.
bool buildEvent(const DEVICENOTICE &notice, EventDBInfo &event);
void buildPlainEvent(const DEVICENOTICE &notice, EventDBInfo &event);
void buildIntelligentEvent(const DEVICENOTICE &notice, EventDBInfo &event);

} // namespace eventintake
