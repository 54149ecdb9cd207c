// The 63 exports of the three play adapters over recording fakes of their vendor libraries:
// the vendor call made with its arguments, the result on vendor success and on failure, and
// whether the error is written.

#include "FakeVendorPlay.h"
#include "PlayShimAdapter.h"

#include <QtTest>

#include <dlfcn.h>

#include <functional>
#include <vector>

namespace {

// Drives the exports of all three play adapters from one table of expectations. buildRows
// describes each export per adapter as a Row: a lambda that calls it, the vendor calls it should
// make, and what it should return and write. exports() then runs every row against that adapter's
// fake, once with the vendor succeeding and once failing. The values of this enum index the loaded
// adapters, the names and the per-adapter arrays, so their order must match in all of them.
// initTestCase has to load the fakes and build the rows before the data functions run, and a last
// test checks that no export was left out of the table.
enum Kind { Hik, Tq, Dh };
const char *const kindNames[] = {"Hik", "Tq", "Dh"};

// The expected call texts spell this port out as 3, so the two must change together.
constexpr int port = 3;
// The fake's last error for the port. A row that writes the error must end with exactly this
// value.
constexpr int portError = 55;
// Put in the error variable before a call. It differs from portError and from 0, so any write
// shows.
constexpr int untouched = -7;

// An adapter and the fake it calls. The pointer comes from the vendor library, which stays loaded
// until the process ends.
struct Loaded
{
    PlayShimAdapter adapter;
    FakeControl *fake = nullptr;
};

Loaded loaded[3];

using Invoke = std::function<double(const PlayShimAdapter &, int *error)>;

// One expectation for one adapter. The name must begin with the export's name, followed by a space
// if more text comes after it, since everyExportHasRows looks at the first word only.
struct Row
{
    QString name;
    int kind;
    // Returns double so that int, float and constant results fit one type; the whole numbers used
    // here are exact in it.
    Invoke invoke;
    QStringList calls;       // the vendor calls, "*" standing for any one argument
    std::string vendorKey;   // what to script: function name or ordinal; empty for stubs
    double scripted = 1;     // the vendor's answer on success
    // The result wanted when the vendor answers with the scripted value. onFailure is its
    // counterpart when the vendor answers 0.
    double onSuccess = 1;
    double onFailure = 0;
    // Concerns the failing run only; on success the error must stay untouched in every row.
    bool errorWritten = true;
};

// Filled once by buildRows and not changed afterwards, so the index that a data row carries keeps
// naming the same entry.
std::vector<Row> rows;

// A call matches when its name and each argument match, "*" matching any argument.
bool callMatches(const QString &actual, const QString &expected)
{
    const int open = expected.indexOf('(');
    if (actual.left(actual.indexOf('(')) != expected.left(open))
        return false;
    // Drops the name and the closing bracket and splits the rest at the commas: "7(3,1)" gives "3"
    // and "1". A call without arguments, such as "15()", gives a single empty string on both sides
    // and still matches.
    const QStringList a = actual.mid(actual.indexOf('(') + 1).chopped(1).split(',');
    const QStringList e = expected.mid(open + 1).chopped(1).split(',');
    if (a.size() != e.size())
        return false;
    // A star skips the value but not the position, since the argument counts were already
    // compared.
    for (int i = 0; i < a.size(); ++i)
        if (e[i] != QLatin1String("*") && e[i] != a[i])
            return false;
    return true;
}

bool callsMatch(const QStringList &actual, const QStringList &expected)
{
    // Count and order both matter. For a stub the expected list is empty, so a single vendor call
    // fails the row.
    if (actual.size() != expected.size())
        return false;
    for (int i = 0; i < actual.size(); ++i)
        if (!callMatches(actual[i], expected[i]))
            return false;
    return true;
}

QString p(const void *pointer)
{
    // Writes an address in the form the fake uses in its record, so a row can demand that the
    // caller's very pointer reached the vendor.
    return fakeplay::argument(pointer);
}

// These buffers live outside any function because the lambdas capture nothing and run long after
// buildRows has returned.
int width;
int height;
int colour[4];
// Its 24 bytes match the size the QueryPlayInfo rows pass.
char infoBuffer[24];
int infoReturned;
const char path[] = "picture.bmp";
const char block[100] = {};
PlaySDK_Rect rect = {1, 2, 3, 4};

// Does nothing; the rows only compare its address.
void fileRef(int, intptr_t) {}

// One row per adapter with the same call to the export.
void add(const QString &name, Invoke invoke, const QStringList &hik, const QStringList &tq,
         const QStringList &dh, const std::string &hikKey, const std::string &tqKey,
         const std::string &dhKey, double scripted = 1, bool errorWritten = true)
{
    const QStringList calls[3] = {hik, tq, dh};
    const std::string keys[3] = {hikKey, tqKey, dhKey};
    // Counts through the enum's values, so the three lists must come in the order Hik, Tq, Dh.
    for (int kind = 0; kind < 3; ++kind) {
        Row row;
        row.name = name;
        row.kind = kind;
        row.invoke = invoke;
        row.calls = calls[kind];
        row.vendorKey = keys[kind];
        row.scripted = scripted;
        // An export that forwards hands back the vendor's answer as it is: 1234 scripted is 1234
        // expected.
        row.onSuccess = keys[kind].empty() ? 0 : scripted;
        row.errorWritten = errorWritten && !keys[kind].empty();
        rows.push_back(row);
    }
}

// A row that differs from the common ones: one adapter.
Row &only(int kind, const QString &name, Invoke invoke, const QStringList &calls,
          const std::string &key, double onSuccess, double onFailure, bool errorWritten)
{
    Row row;
    row.name = name;
    row.kind = kind;
    row.invoke = invoke;
    row.calls = calls;
    row.vendorKey = key;
    row.onSuccess = onSuccess;
    row.onFailure = onFailure;
    row.errorWritten = errorWritten;
    rows.push_back(row);
    // The reference points into the vector and holds only until the next row is added, which may
    // move the elements.
    return rows.back();
}

// The same call forwarded to the vendor function or ordinals, with the error rule.
void forward(const QString &name, Invoke invoke, const QString &hikCall, const QString &tqCall,
             const QString &dhCall, double scripted = 1, bool errorWritten = true)
{
    // Takes the text before the bracket, so "88(3,0,1,2,3,4)" gives "88". The function that is
    // scripted is thus the same one the row expects to be called.
    const auto key = [](const QString &call) { return call.left(call.indexOf('(')).toStdString(); };
    add(name, invoke, {hikCall}, {tqCall}, {dhCall}, key(hikCall), key(tqCall), key(dhCall),
        scripted, errorWritten);
}

void stub(int kind, const QString &name, Invoke invoke, double result)
{
    // A stub answers without the vendor. Its result is the same in both runs, and it leaves the
    // error alone.
    only(kind, name, invoke, {}, "", result, result, false);
}

// Adds the exports that all three adapters forward alike, corrects some Hik rows among them, then
// adds the exports that differ. It appends to rows, so a second call would double the table.
void buildRows()
{
    // The adapter adds the 0 after the port by itself; the caller passes only the port and the
    // four colour values.
    forward("AdjustColor", [](auto &a, int *e) { return a.PlaySDK_AdjustColor(port, 1, 2, 3, 4, e); },
            "PlayM4_SetColor(3,0,1,2,3,4)", "88(3,0,1,2,3,4)", "88(3,0,1,2,3,4)");
    forward("CloseFile", [](auto &a, int *e) { return a.PlaySDK_CloseFile(port, e); },
            "PlayM4_CloseFile(3)", "4(3)", "4(3)");
    forward("CloseStream", [](auto &a, int *e) { return a.PlaySDK_CloseStream(port, e); },
            "PlayM4_CloseStream(3)", "19(3)", "19(3)");
    // The answer is a number rather than yes or no, so it is scripted as something other than 1 to
    // show that it is not reduced to 1. A 0 here does not write the error.
    forward("GetBufferValue", [](auto &a, int *e) { return a.PlaySDK_GetBufferValue(port, 2, e); },
            "PlayM4_GetBufferValue(3,2)", "83(3,2)", "83(3,2)", 1234, false);
    forward("GetColor",
            [](auto &a, int *e) {
                return a.PlaySDK_GetColor(port, &colour[0], &colour[1], &colour[2], &colour[3], e);
            },
            "PlayM4_GetColor(3,0,*,*,*,*)", "89(3,0,*,*,*,*)", "89(3,0,*,*,*,*)");
    forward("GetCurrentFrameNum", [](auto &a, int *e) { return a.PlaySDK_GetCurrentFrameNum(port, e); },
            "PlayM4_GetCurrentFrameNum(3)", "33(3)", "33(3)", 12, false);
    forward("GetFileTime", [](auto &a, int *e) { return a.PlaySDK_GetFileTime(port, e); },
            "PlayM4_GetFileTime(3)", "21(3)", "21(3)", 300, false);
    forward("GetFileTotalFrames", [](auto &a, int *e) { return a.PlaySDK_GetFileTotalFrames(port, e); },
            "PlayM4_GetFileTotalFrames(3)", "29(3)", "29(3)", 750, false);
    forward("GetFreePort",
            [](auto &a, int *e) {
                static int free = port; // a failure names this port's error
                // The initializer above runs only on the first call, and a successful call may
                // leave another number behind. Without this line the failing run could ask for the
                // error of a different port and miss 55.
                free = port;
                return a.PlaySDK_GetFreePort(&free, e);
            },
            "PlayM4_GetPort(*)", "117(*)", "111(*)");
    // The record holds only the port for this call, so the row says nothing about the width and
    // height.
    forward("GetPictureSize", [](auto &a, int *e) { return a.PlaySDK_GetPictureSize(port, &width, &height, e); },
            "PlayM4_GetPictureSize(3)", "40(3)", "40(3)");
    forward("GetPlayTime", [](auto &a, int *e) { return a.PlaySDK_GetPlayTime(port, e); },
            "PlayM4_GetPlayedTime(3)", "22(3)", "22(3)", 42, false);
    forward("GetPlayedFrames", [](auto &a, int *e) { return a.PlaySDK_GetPlayedFrames(port, e); },
            "PlayM4_GetPlayedFrames(3)", "23(3)", "23(3)", 99, false);
    forward("GetSourceBufferRemain", [](auto &a, int *e) { return a.PlaySDK_GetSourceBufferRemain(port, e); },
            "PlayM4_GetSourceBufferRemain(3)", "49(3)", "49(3)", 4096, false);
    forward("Pause", [](auto &a, int *e) { return a.PlaySDK_Pause(port, 1, e); },
            "PlayM4_Pause(3,1)", "7(3,1)", "7(3,1)");
    forward("RefreshPlay", [](auto &a, int *e) { return a.PlaySDK_RefreshPlay(port, e); },
            "PlayM4_RefreshPlay(3)", "38(3)", "38(3)");
    // Most ordinals are the same in Tq and Dh, but not this one: 122 in Tq is 112 in Dh. Freeing a
    // port, getting one, the visible decode callback and the picture capture all need a number per
    // adapter.
    forward("ReleasePort", [](auto &a, int *e) { return a.PlaySDK_ReleasePort(port, e); },
            "PlayM4_FreePort(3)", "122(3)", "112(3)");
    // A buffer kind the adapter does not know becomes 1, while the next row shows that 3 goes
    // through unchanged.
    forward("ResetBuffer kind 9 passes 1", [](auto &a, int *e) { return a.PlaySDK_ResetBuffer(port, 9, e); },
            "PlayM4_ResetBuffer(3,1)", "82(3,1)", "82(3,1)");
    forward("ResetBuffer kind 3 unchanged", [](auto &a, int *e) { return a.PlaySDK_ResetBuffer(port, 3, e); },
            "PlayM4_ResetBuffer(3,3)", "82(3,3)", "82(3,3)");
    forward("ResetSourceBuffer", [](auto &a, int *e) { return a.PlaySDK_ResetSourceBuffer(port, e); },
            "PlayM4_ResetSourceBuffer(3)", "50(3)", "50(3)");
    forward("SetCurrentFrameNum", [](auto &a, int *e) { return a.PlaySDK_SetCurrentFrameNum(port, 12, e); },
            "PlayM4_SetCurrentFrameNum(3,12)", "57(3,12)", "57(3,12)");
    forward("SetDecCBStream", [](auto &a, int *e) { return a.PlaySDK_SetDecCBStream(port, 1, e); },
            "PlayM4_SetDecCBStream(3,1)", "69(3,1)", "69(3,1)");
    forward("SetDecCallBack", [](auto &a, int *e) { return a.PlaySDK_SetDecCallBack(port, e); },
            "PlayM4_SetDecCallBack(3,*)", "26(3,*)", "26(3,*)");
    // The user value 99 goes to the vendor as given, with the adapter's own callback in place of
    // the star. A refusal returns 0 and does not write the error.
    forward("SetFileEndCallBack", [](auto &a, int *e) { return a.PlaySDK_SetFileEndCallBack(port, 99, e); },
            "PlayM4_SetFileEndCallback(3,*,99)", "95(3,*,99)", "95(3,*,99)", 1, false);
    forward("SetFileEndMsg", [](auto &a, int *e) { return a.PlaySDK_SetFileEndMsg(port, 5, 6, e); },
            "PlayM4_SetFileEndMsg(3,5,6)", "13(3,5,6)", "13(3,5,6)");
    // 0.25 is exact in binary, so its text is the same on both sides.
    forward("SetPlayPos", [](auto &a, int *e) { return a.PlaySDK_SetPlayPos(port, 0.25f, e); },
            "PlayM4_SetPlayPos(3,0.25)", "11(3,0.25)", "11(3,0.25)");
    // The mode is turned into its logical opposite, not passed on: 0 becomes 1, and any other
    // value, such as the 5 below, becomes 0.
    forward("SetStreamOpenMode 0 inverted to 1", [](auto &a, int *e) { return a.PlaySDK_SetStreamOpenMode(port, 0, e); },
            "PlayM4_SetStreamOpenMode(3,1)", "34(3,1)", "34(3,1)");
    forward("SetStreamOpenMode 5 inverted to 0", [](auto &a, int *e) { return a.PlaySDK_SetStreamOpenMode(port, 5, e); },
            "PlayM4_SetStreamOpenMode(3,0)", "34(3,0)", "34(3,0)");
    forward("SetVisibleDecCallBack on", [](auto &a, int *e) { return a.PlaySDK_SetVisibleDecCallBack(port, e, 1); },
            "PlayM4_SetDisplayCallBackEx(3,*,0)", "127(3,*,0)", "118(3,*,0)");
    // 0x100 is not zero, but its low 8 bits are. The adapter takes that as off and registers a
    // null callback.
    forward("SetVisibleDecCallBack tests the low 8 bits", [](auto &a, int *e) { return a.PlaySDK_SetVisibleDecCallBack(port, e, 0x100); },
            "PlayM4_SetDisplayCallBackEx(3,null,0)", "127(3,null,0)", "118(3,null,0)");
    forward("SetVolume", [](auto &a, int *e) { return a.PlaySDK_SetVolume(port, 500, e); },
            "PlayM4_SetVolume(3,500)", "14(3,500)", "14(3,500)");
    forward("Stop", [](auto &a, int *e) { return a.PlaySDK_Stop(port, e); },
            "PlayM4_Stop(3)", "6(3)", "6(3)");
    // The vendor call has no port, yet on failure the error is still read for the port the caller
    // gave, which is where 55 comes from.
    forward("StopSound names no port", [](auto &a, int *e) { return a.PlaySDK_StopSound(port, e); },
            "PlayM4_StopSound()", "15()", "15()");
    forward("StopSoundShare", [](auto &a, int *e) { return a.PlaySDK_StopSoundShare(port, e); },
            "PlayM4_StopSoundShare(3)", "43(3)", "43(3)");

    // Hik keeps the play state: before the first block the result is 1 whatever the vendor
    // says.
    forward("Fast", [](auto &a, int *e) { return a.PlaySDK_Fast(port, e); },
            "PlayM4_Fast(3)", "8(3)", "8(3)");
    forward("Slow", [](auto &a, int *e) { return a.PlaySDK_Slow(port, e); },
            "PlayM4_Slow(3)", "9(3)", "9(3)");
    forward("PlayOneByOne", [](auto &a, int *e) { return a.PlaySDK_PlayOneByOne(port, e); },
            "PlayM4_OneByOne(3)", "10(3)", "10(3)");
    forward("PlayOneByOneBack", [](auto &a, int *e) { return a.PlaySDK_PlayOneByOneBack(port, e); },
            "PlayM4_OneByOneBack(3)", "55(3)", "55(3)");
    forward("PlaySound", [](auto &a, int *e) { return a.PlaySDK_PlaySound(port, e); },
            "PlayM4_PlaySound(3)", "16(3)", "16(3)");
    forward("PlaySoundShare", [](auto &a, int *e) { return a.PlaySDK_PlaySoundShare(port, e); },
            "PlayM4_PlaySoundShare(3)", "42(3)", "42(3)");
    // Corrects rows added above, so it must come after them. The error stays expected: on a vendor
    // failure these Hik exports return 1 and still write 55. No row here feeds Hik a block on this
    // port, and one that did could change these results. The two prefixes also take in
    // PlayOneByOneBack and PlaySoundShare.
    for (Row &row : rows)
        if (row.kind == Hik
            && (row.name == "Fast" || row.name == "Slow" || row.name.startsWith("PlayOneByOne")
                || row.name.startsWith("PlaySound")))
            row.onFailure = 1;

    // Exports that differ by adapter.
    only(Hik, "GetVolume writes the error on 0", [](auto &a, int *e) { return a.PlaySDK_GetVolume(port, e); },
         {"PlayM4_GetVolume(3)"}, "PlayM4_GetVolume", 1, 0, true);
    // In these two adapters a volume of 0 is an ordinary answer and does not write the error,
    // unlike in Hik.
    for (int kind : {Tq, Dh})
        only(kind, "GetVolume as is", [](auto &a, int *e) { return a.PlaySDK_GetVolume(port, e); },
             {"47(3)"}, "47", 1, 0, false);
    only(Hik, "SetDisplayRegion then refresh of the region",
         [](auto &a, int *e) { return a.PlaySDK_SetDisplayRegion(port, 0, &rect, 9, 1, e); },
         {"PlayM4_SetDisplayRegion(3,0," + p(&rect) + ",9,1)", "PlayM4_RefreshPlayEx(3,0)"},
         "PlayM4_SetDisplayRegion", 1, 0, false);
    only(Tq, "SetDisplayRegion then refresh of the region",
         [](auto &a, int *e) { return a.PlaySDK_SetDisplayRegion(port, 0, &rect, 9, 1, e); },
         {"70(3,0," + p(&rect) + ",9,1)", "71(3,0)"}, "70", 1, 0, false);
    // The star stands for the adapter's own copy, whose address is not known here. The Hik and Tq
    // rows name the address of rect instead, because they pass the caller's pointer on.
    only(Dh, "SetDisplayRegion copies the rectangle and refreshes",
         [](auto &a, int *e) { return a.PlaySDK_SetDisplayRegion(port, 0, &rect, 9, 1, e); },
         {"70(3,0,*,9,1)", "38(3)"}, "70", 1, 0, false);
    for (int kind : {Tq, Dh}) {
        const QString capture = kind == Tq ? "113" : "116";
        // Picture type 1 becomes 0 for the vendor and type 2 becomes 1; an unknown type such as 7
        // falls back to 0.
        only(kind, "CapturePicture bitmap", [](auto &a, int *e) { return a.PlaySDK_CapturePicture(port, path, 1, e); },
             {capture + "(3," + p(path) + ",0)"}, capture.toStdString(), 1, 0, true);
        only(kind, "CapturePicture JPEG", [](auto &a, int *e) { return a.PlaySDK_CapturePicture(port, path, 2, e); },
             {capture + "(3," + p(path) + ",1)"}, capture.toStdString(), 1, 0, true);
        only(kind, "CapturePicture type 7 is a bitmap", [](auto &a, int *e) { return a.PlaySDK_CapturePicture(port, path, 7, e); },
             {capture + "(3," + p(path) + ",0)"}, capture.toStdString(), 1, 0, true);
        only(kind, "CloseAudioRecord", [](auto &a, int *) { return a.PlaySDK_CloseAudioRecord(0); },
             {"103()"}, "103", 1, 0, false);
        // The star is the callback the adapter supplies. Of the caller's six values the first five
        // follow it, 99 being the user value, and the last is not passed on.
        only(kind, "OpenAudioRecord", [](auto &a, int *) { return a.PlaySDK_OpenAudioRecord(16, 8000, 320, 0, 99, 0); },
             {"102(*,16,8000,320,0,99)"}, "102", 1, 0, false);
        // The fake takes all 100 bytes, so one call is expected.
        only(kind, "InputData whole", [](auto &a, int *e) { return a.PlaySDK_InputData(port, block, 100, 0, e); },
             {"18(3," + p(block) + ",100)"}, "18", 1, 0, true);
        only(kind, "QueryPlayInfo kind 2 unchanged",
             [](auto &a, int *e) { return a.PlaySDK_QueryPlayInfo(port, 2, infoBuffer, 24, &infoReturned, e); },
             {"101(3,2," + p(infoBuffer) + ",24," + p(&infoReturned) + ")"}, "101", 1, 0, true);
        // Kind 9 reaches the vendor as 0, while kind 2 in the row before is passed unchanged.
        only(kind, "QueryPlayInfo kind 9 passes 0",
             [](auto &a, int *e) { return a.PlaySDK_QueryPlayInfo(port, 9, infoBuffer, 24, &infoReturned, e); },
             {"101(3,0," + p(infoBuffer) + ",24," + p(&infoReturned) + ")"}, "101", 1, 0, true);
        only(kind, "StartRecord", [](auto &a, int *e) { return a.PlaySDK_StartRecord(port, path, 0, e); },
             {"96(3," + p(path) + ",0)"}, "96", 1, 0, true);
        only(kind, "StopRecord", [](auto &a, int *e) { return a.PlaySDK_StopRecord(port, e); },
             {"97(3)"}, "97", 1, 0, true);
        // Cleanup returns nothing, so the lambda supplies a 0 to fit the row.
        stub(kind, "Cleanup does nothing", [](auto &a, int *) { a.PlaySDK_Cleanup(); return 0; }, 0);
    }
    only(Hik, "OpenFile", [](auto &a, int *e) { return a.PlaySDK_OpenFile(port, path, e); },
         {"PlayM4_OpenFile(3," + p(path) + ")"}, "PlayM4_OpenFile", 1, 0, true);
    // Only call 3 is scripted to fail. The two calls after it are checked in the successful run,
    // the only one that compares calls.
    only(Tq, "OpenFile sets the display buffers and the setting",
         [](auto &a, int *e) { return a.PlaySDK_OpenFile(port, path, e); },
         {"3(3," + p(path) + ")", "53(3,2)", "98(3,7)"}, "3", 1, 0, true);
    only(Dh, "OpenFile", [](auto &a, int *e) { return a.PlaySDK_OpenFile(port, path, e); },
         {"3(3," + p(path) + ")"}, "3", 1, 0, true);
    // The address must be that of fileRef itself: the adapter puts no function of its own in
    // between.
    only(Hik, "SetFileRefCallBack passes the caller's callback",
         [](auto &a, int *e) { return a.PlaySDK_SetFileRefCallBack(port, fileRef, 99, e); },
         {"PlayM4_SetFileRefCallBack(3," + p(reinterpret_cast<void *>(&fileRef)) + ",99)"},
         "PlayM4_SetFileRefCallBack", 1, 0, true);
    only(Tq, "SetFileRefCallBack passes the caller's callback",
         [](auto &a, int *e) { return a.PlaySDK_SetFileRefCallBack(port, fileRef, 99, e); },
         {"56(3," + p(reinterpret_cast<void *>(&fileRef)) + ",99)"}, "56", 1, 0, true);
    stub(Dh, "SetFileRefCallBack", [](auto &a, int *e) { return a.PlaySDK_SetFileRefCallBack(port, fileRef, 99, e); }, 0);
    // This export and the three after it reach a vendor only in Tq. The other two adapters answer
    // with constants, listed below.
    only(Tq, "SetFastOpenVideo", [](auto &a, int *e) { return a.PlaySDK_SetFastOpenVideo(port, 1, e); },
         {"132(3,1)"}, "132", 1, 0, true);
    only(Tq, "SetIVSTrack", [](auto &a, int *e) { return a.PlaySDK_SetIVSTrack(port, 1, e); },
         {"131(3,1)"}, "131", 1, 0, true);
    only(Tq, "StartAVIResizeConvert", [](auto &a, int *e) { return a.PlaySDK_StartAVIResizeConvert(port, 1, 2, 3, e); },
         {"128(3,1,2,3)"}, "128", 1, 0, true);
    only(Tq, "StopAVIResizeConvert", [](auto &a, int *e) { return a.PlaySDK_StopAVIResizeConvert(port, e); },
         {"129(3)"}, "129", 1, 0, true);
    for (int kind : {Hik, Dh}) {
        stub(kind, "SetFastOpenVideo", [](auto &a, int *e) { return a.PlaySDK_SetFastOpenVideo(port, 1, e); }, 1);
        stub(kind, "SetIVSTrack", [](auto &a, int *e) { return a.PlaySDK_SetIVSTrack(port, 1, e); }, 1);
    }
    stub(Hik, "StartAVIResizeConvert", [](auto &a, int *e) { return a.PlaySDK_StartAVIResizeConvert(port, 1, 2, 3, e); }, 1);
    stub(Hik, "StopAVIResizeConvert", [](auto &a, int *e) { return a.PlaySDK_StopAVIResizeConvert(port, e); }, 1);
    // The constants differ by adapter: for the AVI conversion Dh answers 0 where Hik answers 1.
    stub(Dh, "StartAVIResizeConvert", [](auto &a, int *e) { return a.PlaySDK_StartAVIResizeConvert(port, 1, 2, 3, e); }, 0);
    stub(Dh, "StopAVIResizeConvert", [](auto &a, int *e) { return a.PlaySDK_StopAVIResizeConvert(port, e); }, 0);
    stub(Hik, "CloseAudioRecord", [](auto &a, int *) { return a.PlaySDK_CloseAudioRecord(0); }, 0);
    stub(Hik, "OpenAudioRecord", [](auto &a, int *) { return a.PlaySDK_OpenAudioRecord(16, 8000, 320, 0, 99, 0); }, 0);
    stub(Hik, "QueryPlayInfo", [](auto &a, int *e) { return a.PlaySDK_QueryPlayInfo(port, 1, infoBuffer, 24, &infoReturned, e); }, 0);
    stub(Hik, "StartRecord", [](auto &a, int *e) { return a.PlaySDK_StartRecord(port, path, 0, e); }, 0);
    stub(Hik, "StopRecord", [](auto &a, int *e) { return a.PlaySDK_StopRecord(port, e); }, 1);
    stub(Hik, "Cleanup makes no vendor call", [](auto &a, int *) { a.PlaySDK_Cleanup(); return 0; }, 0);
    // These three are answered by the adapter itself, so a vendor that fails changes nothing.
    for (int kind : {Hik, Tq, Dh}) {
        stub(kind, "Init", [](auto &a, int *) { return a.PlaySDK_Init(9); }, 1);
        // The type stays stored in the adapter for port 3. No row here calls Play, so nothing in
        // this table depends on it.
        stub(kind, "SetOpenStreamType", [](auto &a, int *e) { return a.PlaySDK_SetOpenStreamType(port, 2, e); }, 1);
        stub(kind, "RigisterDrawFun null", [](auto &a, int *e) { return a.PlaySDK_RigisterDrawFun(port, nullptr, 5, e); }, 1);
    }
}

} // namespace

class PlayShimTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exports_data();
    void exports();
    void lastError();
    void playPosition_data();
    void playPosition();
    void everyExportHasRows();
};

void PlayShimTable::initTestCase()
{
    const QString bin = QCoreApplication::applicationDirPath();
    const char *const folders[] = {"hik", "tq", "dh"};
    const char *const adapters[] = {"libHikPlayShim.so", "libTqPlayShim.so", "libDhPlayShim.so"};
    const char *const vendors[] = {"libPlayCtrl.so", "libtqplaysdk.so", "libdhplay.so"};
    for (int kind = 0; kind < 3; ++kind) {
        const QString folder = bin + "/playshim-fake/" + folders[kind] + "/";
        QVERIFY2(loaded[kind].adapter.load(folder + adapters[kind]), dlerror());
        // Every export in the adapter's table must have been found; a missing one shows here and
        // not as a null call later.
        QCOMPARE(loaded[kind].adapter.resolved, 63);
        // Opening the path the adapter uses gives the same loaded library, not a second copy, so
        // control() reaches the state the adapter's calls go through. The handle is kept open,
        // which keeps the fake pointer valid.
        void *vendor = dlopen((folder + vendors[kind]).toLocal8Bit().constData(),
                              RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(vendor, dlerror());
        // All three fakes export this one name. Looking it up through the library's own handle
        // picks the right one.
        auto control = reinterpret_cast<FakeControl *(*)()>(dlsym(vendor, "FAKEPLAY_Control"));
        QVERIFY(control);
        loaded[kind].fake = control();
    }
    // Qt Test calls exports_data after this function, so the rows exist by the time it lists them.
    buildRows();
}

void PlayShimTable::exports_data()
{
    // Only the index travels through the data table, since Row is not a type QFETCH knows.
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < rows.size(); ++i)
        QTest::newRow(qPrintable(QString("%1 %2").arg(kindNames[rows[i].kind], rows[i].name)))
            << int(i);
}

void PlayShimTable::exports()
{
    QFETCH(int, row);
    const Row &r = rows[size_t(row)];
    Loaded &l = loaded[r.kind];
    l.fake->reset();
    // Set in the successful run as well, so an error written by mistake would show up as 55.
    l.fake->lastErrors[port] = portError;
    if (!r.vendorKey.empty())
        l.fake->results[r.vendorKey] = r.scripted;
    int error = untouched;
    QCOMPARE(r.invoke(l.adapter, &error), r.onSuccess);
    const QStringList calls = l.fake->take();
    // Calls are compared in this run only; the failing run checks the result and the error.
    QVERIFY2(callsMatch(calls, r.calls), qPrintable(calls.join(' ') + " vs " + r.calls.join(' ')));
    QCOMPARE(error, untouched);

    // The reset wipes the port's error along with the scripts, so the error is set again before
    // the failing run.
    l.fake->reset();
    l.fake->lastErrors[port] = portError;
    // A stub has no key and nothing to script, so it simply runs again and must give the same
    // result.
    if (!r.vendorKey.empty())
        l.fake->results[r.vendorKey] = 0;
    error = untouched;
    QCOMPARE(r.invoke(l.adapter, &error), r.onFailure);
    QCOMPARE(error, r.errorWritten ? portError : untouched);
    // A null error pointer is never written.
    QVERIFY(r.invoke(l.adapter, nullptr) == r.onFailure);
}

void PlayShimTable::lastError()
{
    for (Loaded &l : loaded) {
        l.fake->reset();
        l.fake->lastErrors[port] = 1234;
        int error = untouched;
        // The error is the return value here, and the error pointer passed along is not written.
        QCOMPARE(l.adapter.PlaySDK_GetLastError(port, &error), 1234);
        QCOMPARE(error, untouched);
    }
}

void PlayShimTable::playPosition_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<float>("position");
    QTest::addColumn<bool>("errorWritten");
    for (int kind : {Hik, Tq, Dh}) {
        const QByteArray name = kindNames[kind];
        // A position from 0 to 1 is taken as valid. Outside that range, as with 1.5 or -0.25, the
        // value is still returned unchanged but the error is written as well. All three numbers
        // are exact as float.
        QTest::newRow(QByteArray(name + " inside").constData()) << kind << 0.5f << false;
        QTest::newRow(QByteArray(name + " 1.5 returned with the error").constData())
            << kind << 1.5f << true;
        QTest::newRow(QByteArray(name + " below 0").constData()) << kind << -0.25f << true;
    }
}

void PlayShimTable::playPosition()
{
    QFETCH(int, kind);
    QFETCH(float, position);
    QFETCH(bool, errorWritten);
    Loaded &l = loaded[kind];
    l.fake->reset();
    l.fake->lastErrors[port] = portError;
    // Hik is scripted by function name, the other two by ordinal.
    l.fake->results[kind == Hik ? "PlayM4_GetPlayPos" : "12"] = double(position);
    int error = untouched;
    QCOMPARE(l.adapter.PlaySDK_GetPlayPos(port, &error), position);
    QCOMPARE(error, errorWritten ? portError : untouched);
}

void PlayShimTable::everyExportHasRows()
{
    // The exports checked elsewhere (their own tests) are named here; every other export has
    // a row for each adapter.
    const QStringList elsewhere = {"CapturePicture", "GetPlayingTime", "InputData", "OpenStream",
                                   "Play", "RigisterDrawFun", "SetDisplayRegion",
                                   "SetGlobalAudioDataCallBack", "SetGlobalDecCallBack",
                                   "SetGlobalFileEndCallBack", "GetLastError", "GetPlayPos"};
    QStringList names;
// Dropping the first 8 characters removes the "PlaySDK_" prefix, so PlaySDK_Pause is looked up as
// "Pause".
#define PLAYSHIM_NAME(result, name, arguments) names << QString(#name).mid(8);
    // Expands the same list that declares the exports, so a newly added export fails this test
    // until it has rows or is named above.
    PLAYSDK_EXPORTS(PLAYSHIM_NAME)
#undef PLAYSHIM_NAME
    for (const QString &name : names) {
        if (elsewhere.contains(name))
            continue;
        for (int kind : {Hik, Tq, Dh}) {
            bool found = false;
            // Compares the first word of the row's name, so "ResetBuffer kind 9 passes 1" counts
            // for ResetBuffer.
            for (const Row &row : rows)
                found = found || (row.kind == kind && row.name.section(' ', 0, 0) == name);
            QVERIFY2(found, qPrintable(QString("%1 %2").arg(kindNames[kind], name)));
        }
    }
}

// Needs only a QCoreApplication, which supplies the folder the libraries are loaded from, and so
// runs without a display.
QTEST_GUILESS_MAIN(PlayShimTable)
#include "tst_playshim_table.moc"
