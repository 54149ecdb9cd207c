// A recording fake of one vendor play library, built once per library: FAKE_FACE 1 is
// PlayCtrl (by name), 2 tqplaysdk and 3 dhplay (by ordinal).

#include "FakeVendorPlay.h"

#include <cstring>
#include <unordered_map>

// Stands in for a vendor play library: exported calls are recorded in one FakeControl and answered
// with results the test has scripted there. The test fetches that object through this function,
// sets results and output values, and later reads the recorded calls. Callbacks handed in by the
// adapter are kept in it too, so the test can fire them. The by-name build exports one function
// per call; the ordinal builds export a single lookup that returns function addresses by number.
// In both, most functions only record and answer, and a few also fill outputs or store arguments.
FakeControl *FAKEPLAY_Control()
{
    // One object per loaded library, created on first use, so the test and the exported functions
    // share the same state.
    static FakeControl control;
    return &control;
}

namespace {

FakeControl &fake()
{
    return *FAKEPLAY_Control();
}

// Records the call under its name with its arguments, then converts the result scripted for that
// name to the export's return type. The name is the key for both, so it has to be spelled as the
// test spells it.
template <typename R, typename... A>
R recorded(const char *name, A... arguments)
{
    fake().record(fakeplay::call(QString::fromLatin1(name), arguments...));
    return R(fake().result(name));
}

// Copies colour[0] to colour[3] to brightness, contrast, saturation and hue in that order. Null
// outputs are skipped.
void writeColour(int *a, int *b, int *c, int *d)
{
    int *out[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = fake().colour[i];
}

} // namespace

#if FAKE_FACE == 1

namespace {

// Hands out the scripted picture only when the scripted result is nonzero and both pointers are
// given. At most size bytes are copied, but *written gets the full picture size: with a 100-byte
// picture and a size of 40, 40 bytes are copied and 100 is reported.
int pictureInto(const std::string &name, unsigned char *buffer, int size, int *written)
{
    const int result = int(fake().result(name));
    if (result && buffer && written) {
        const QByteArray &picture = fake().picture;
        std::memcpy(buffer, picture.constData(), size_t(std::min<int>(picture.size(), size)));
        *written = picture.size();
    }
    return result;
}

} // namespace

VENDORPLAY_API int PlayM4_GetPort(int *port)
{
    const int result = recorded<int>("PlayM4_GetPort", port);
    // A scripted result of 0 leaves *port untouched, so a test can see what the caller does with a
    // failed request.
    if (result && port)
        *port = fake().nextPort;
    return result;
}

VENDORPLAY_API int PlayM4_GetLastError(int port)
{
    // The answer is looked up by port, not by the export's name as in recorded().
    return fake().lastError(port);
}

VENDORPLAY_API int PlayM4_GetPictureSize(int port, int *width, int *height)
{
    // Only the port goes into the record, not the two output pointers, so a test can match the
    // call without knowing their addresses. The size is written whatever the scripted result is.
    fake().record(fakeplay::call(QStringLiteral("PlayM4_GetPictureSize"), port));
    if (width)
        *width = fake().width;
    if (height)
        *height = fake().height;
    return int(fake().result("PlayM4_GetPictureSize"));
}

VENDORPLAY_API int PlayM4_GetColor(int port, int region, int *brightness, int *contrast,
                                   int *saturation, int *hue)
{
    // The values are filled in even when the scripted result is 0.
    writeColour(brightness, contrast, saturation, hue);
    return recorded<int>("PlayM4_GetColor", port, region, brightness, contrast, saturation,
                         hue);
}

VENDORPLAY_API int PlayM4_GetBMP(int port, unsigned char *buffer, int size, int *written)
{
    // Records without asking for the result, because pictureInto() needs the result itself to
    // decide whether to copy.
    fake().record(fakeplay::call(QStringLiteral("PlayM4_GetBMP"), port, size));
    return pictureInto("PlayM4_GetBMP", buffer, size, written);
}

VENDORPLAY_API int PlayM4_GetJPEG(int port, unsigned char *buffer, int size, int *written)
{
    fake().record(fakeplay::call(QStringLiteral("PlayM4_GetJPEG"), port, size));
    return pictureInto("PlayM4_GetJPEG", buffer, size, written);
}

VENDORPLAY_API int PlayM4_SetDecCallBack(int port, VendorPlayDecodeCallback callback)
{
    // There is one slot for the library, not one per port, so a later registration for another
    // port replaces this one. A null callback empties the slot, and the slot changes even when the
    // scripted result is 0.
    fake().decode = callback;
    return recorded<int>("PlayM4_SetDecCallBack", port, callback);
}

VENDORPLAY_API int PlayM4_SetDisplayCallBackEx(int port, PlayM4DisplayCallback callback,
                                               intptr_t user)
{
    // The user value is only recorded here, not stored; drawing and file end below keep theirs
    // beside the callback.
    fake().display = callback;
    return recorded<int>("PlayM4_SetDisplayCallBackEx", port, callback, long(user));
}

VENDORPLAY_API int PlayM4_RegisterDrawFun(int port, VendorPlayDrawCallback callback,
                                          intptr_t user)
{
    fake().draw = callback;
    // Kept together with the callback, so that a test firing it can pass back the value the
    // adapter registered.
    fake().drawUser = user;
    return recorded<int>("PlayM4_RegisterDrawFun", port, callback, long(user));
}

VENDORPLAY_API int PlayM4_SetFileEndCallback(int port, VendorPlayPortCallback callback,
                                             intptr_t user)
{
    fake().fileEnd = callback;
    fake().fileEndUser = user;
    return recorded<int>("PlayM4_SetFileEndCallback", port, callback, long(user));
}

// From here to the end of the by-name exports, functions only record and answer: no output is
// filled and no port state is kept, so their order of use makes no difference to the results.
VENDORPLAY_API int PlayM4_FreePort(int port)
{
    return recorded<int>("PlayM4_FreePort", port);
}

VENDORPLAY_API int PlayM4_SetStreamOpenMode(int port, int mode)
{
    return recorded<int>("PlayM4_SetStreamOpenMode", port, mode);
}

VENDORPLAY_API int PlayM4_OpenStream(int port, const char *header, int headerSize, int bufferSize)
{
    return recorded<int>("PlayM4_OpenStream", port, header, headerSize, bufferSize);
}

VENDORPLAY_API int PlayM4_CloseStream(int port)
{
    return recorded<int>("PlayM4_CloseStream", port);
}

VENDORPLAY_API int PlayM4_InputData(int port, const char *data, int length)
{
    return recorded<int>("PlayM4_InputData", port, data, length);
}

VENDORPLAY_API int PlayM4_SetDisplayBuf(int port, int count)
{
    return recorded<int>("PlayM4_SetDisplayBuf", port, count);
}

VENDORPLAY_API int PlayM4_OpenFile(int port, const char *path)
{
    return recorded<int>("PlayM4_OpenFile", port, path);
}

VENDORPLAY_API int PlayM4_CloseFile(int port)
{
    return recorded<int>("PlayM4_CloseFile", port);
}

VENDORPLAY_API int PlayM4_Play(int port, int window)
{
    return recorded<int>("PlayM4_Play", port, window);
}

VENDORPLAY_API int PlayM4_Stop(int port)
{
    return recorded<int>("PlayM4_Stop", port);
}

VENDORPLAY_API int PlayM4_Pause(int port, int pause)
{
    return recorded<int>("PlayM4_Pause", port, pause);
}

VENDORPLAY_API int PlayM4_Fast(int port)
{
    return recorded<int>("PlayM4_Fast", port);
}

VENDORPLAY_API int PlayM4_Slow(int port)
{
    return recorded<int>("PlayM4_Slow", port);
}

VENDORPLAY_API int PlayM4_OneByOne(int port)
{
    return recorded<int>("PlayM4_OneByOne", port);
}

VENDORPLAY_API int PlayM4_OneByOneBack(int port)
{
    return recorded<int>("PlayM4_OneByOneBack", port);
}

VENDORPLAY_API int PlayM4_RefreshPlay(int port)
{
    return recorded<int>("PlayM4_RefreshPlay", port);
}

VENDORPLAY_API int PlayM4_RefreshPlayEx(int port, int region)
{
    return recorded<int>("PlayM4_RefreshPlayEx", port, region);
}

VENDORPLAY_API int PlayM4_SetPlayPos(int port, float position)
{
    return recorded<int>("PlayM4_SetPlayPos", port, position);
}

VENDORPLAY_API float PlayM4_GetPlayPos(int port)
{
    // The scripted result is converted to float, as recorded() takes its result type from the
    // export.
    return recorded<float>("PlayM4_GetPlayPos", port);
}

VENDORPLAY_API int PlayM4_GetFileTime(int port)
{
    return recorded<int>("PlayM4_GetFileTime", port);
}

VENDORPLAY_API int PlayM4_GetPlayedTime(int port)
{
    return recorded<int>("PlayM4_GetPlayedTime", port);
}

VENDORPLAY_API int PlayM4_GetPlayedFrames(int port)
{
    return recorded<int>("PlayM4_GetPlayedFrames", port);
}

VENDORPLAY_API int PlayM4_GetFileTotalFrames(int port)
{
    return recorded<int>("PlayM4_GetFileTotalFrames", port);
}

VENDORPLAY_API int PlayM4_GetCurrentFrameNum(int port)
{
    return recorded<int>("PlayM4_GetCurrentFrameNum", port);
}

VENDORPLAY_API int PlayM4_SetCurrentFrameNum(int port, int frame)
{
    return recorded<int>("PlayM4_SetCurrentFrameNum", port, frame);
}

VENDORPLAY_API int PlayM4_SetColor(int port, int region, int brightness, int contrast,
                                   int saturation, int hue)
{
    return recorded<int>("PlayM4_SetColor", port, region, brightness, contrast, saturation, hue);
}

VENDORPLAY_API int PlayM4_SetDisplayRegion(int port, int region, const VendorPlayRect *rect,
                                           int window, int enable)
{
    return recorded<int>("PlayM4_SetDisplayRegion", port, region, rect, window, enable);
}

VENDORPLAY_API int PlayM4_GetBufferValue(int port, int kind)
{
    return recorded<int>("PlayM4_GetBufferValue", port, kind);
}

VENDORPLAY_API int PlayM4_ResetBuffer(int port, int kind)
{
    return recorded<int>("PlayM4_ResetBuffer", port, kind);
}

VENDORPLAY_API int PlayM4_GetSourceBufferRemain(int port)
{
    return recorded<int>("PlayM4_GetSourceBufferRemain", port);
}

VENDORPLAY_API int PlayM4_ResetSourceBuffer(int port)
{
    return recorded<int>("PlayM4_ResetSourceBuffer", port);
}

VENDORPLAY_API int PlayM4_SetDecCBStream(int port, int kind)
{
    return recorded<int>("PlayM4_SetDecCBStream", port, kind);
}

VENDORPLAY_API int PlayM4_SetFileEndMsg(int port, int window, int message)
{
    return recorded<int>("PlayM4_SetFileEndMsg", port, window, message);
}

VENDORPLAY_API int PlayM4_SetFileRefCallBack(int port, VendorPlayPortCallback callback,
                                             intptr_t user)
{
    // This callback reaches the record only; no slot keeps it for a test to fire.
    return recorded<int>("PlayM4_SetFileRefCallBack", port, callback, user);
}

VENDORPLAY_API int PlayM4_PlaySound(int port)
{
    return recorded<int>("PlayM4_PlaySound", port);
}

VENDORPLAY_API int PlayM4_PlaySoundShare(int port)
{
    return recorded<int>("PlayM4_PlaySoundShare", port);
}

VENDORPLAY_API int PlayM4_StopSound()
{
    // There is no port argument, so the record holds the name alone.
    return recorded<int>("PlayM4_StopSound");
}

VENDORPLAY_API int PlayM4_StopSoundShare(int port)
{
    return recorded<int>("PlayM4_StopSoundShare", port);
}

VENDORPLAY_API unsigned short PlayM4_GetVolume(int port)
{
    return recorded<unsigned short>("PlayM4_GetVolume", port);
}

VENDORPLAY_API int PlayM4_SetVolume(int port, unsigned short volume)
{
    return recorded<int>("PlayM4_SetVolume", port, volume);
}

VENDORPLAY_API uint32_t PlayM4_GetSpecialData(int port)
{
    return recorded<uint32_t>("PlayM4_GetSpecialData", port);
}

#else

namespace {

#if FAKE_FACE == 3
// Chooses between the two libraries' numbers while compiling, so the result can serve as a
// template argument: FAKE_NUMBER(127, 118) is 118 here and 127 in the other ordinal build.
#define FAKE_NUMBER(tqNumber, dhNumber) dhNumber
#else
#define FAKE_NUMBER(tqNumber, dhNumber) tqNumber
#endif

// Records the call under its ordinal number and answers the scripted result.
template <int Ordinal, typename F>
struct Recorder;
// Takes a function pointer type apart, so that call() has exactly that signature and its address
// can be handed out as the library's function. A plain function address has no room for its
// number, so the number is a template argument and each ordinal gets a function of its own. The
// general template stays undefined, so any other kind of type fails to compile.
template <int Ordinal, typename R, typename... A>
struct Recorder<Ordinal, R (*)(A...)>
{
    static R call(A... arguments)
    {
        // The decimal number is the key for both record and result, so ordinal 89 is scripted as
        // "89".
        const std::string name = std::to_string(Ordinal);
        fake().record(fakeplay::call(QString::fromStdString(name), arguments...));
        return R(fake().result(name));
    }
};

int lastErrorOf(int port)
{
    return fake().lastError(port);
}

int getPort(int *port)
{
    // The two libraries number this call differently, so a test has to script and look for "117"
    // or "111" depending on the library.
    const int ordinal = FAKE_NUMBER(117, 111);
    const std::string name = std::to_string(ordinal);
    fake().record(fakeplay::call(QString::fromStdString(name), port));
    const int result = int(fake().result(name));
    if (result && port)
        *port = fake().nextPort;
    return result;
}

int pictureSize(int port, int *width, int *height)
{
    // Number 40 holds for both libraries. As in the by-name export, only the port is recorded.
    fake().record(fakeplay::call(QStringLiteral("40"), port));
    if (width)
        *width = fake().width;
    if (height)
        *height = fake().height;
    return int(fake().result("40"));
}

int getColour(int port, int region, int *brightness, int *contrast, int *saturation, int *hue)
{
    // Fills the outputs first, then leaves the recording and the answer to the plain recorder for
    // the same number.
    writeColour(brightness, contrast, saturation, hue);
    return Recorder<89, ordinalplay::GetColor>::call(port, region, brightness, contrast,
                                                    saturation, hue);
}

int setDecodeCallback(int port, VendorPlayDecodeCallback callback)
{
    fake().decode = callback;
    return Recorder<26, ordinalplay::SetDecCallBack>::call(port, callback);
}

int setVisibleCallback(int port, VendorPlayDecodeCallback callback, intptr_t user)
{
    // Has a slot apart from the decode callback, so both can be registered at once. The user value
    // is only recorded.
    fake().visible = callback;
    return Recorder<FAKE_NUMBER(127, 118), ordinalplay::SetVisibleDecCallBack>::call(
        port, callback, user);
}

int registerDraw(int port, VendorPlayDrawCallback callback, intptr_t user)
{
    fake().draw = callback;
    fake().drawUser = user;
    return Recorder<79, ordinalplay::RegisterDrawFun>::call(port, callback, user);
}

int setFileEnd(int port, VendorPlayPortCallback callback, intptr_t user)
{
    fake().fileEnd = callback;
    fake().fileEndUser = user;
    return Recorder<95, ordinalplay::SetFileEndCallBack>::call(port, callback, user);
}

int setDisplayRegion(int port, int region, const VendorPlayRect *rect, int window, int enable)
{
    // The rectangle is copied, as the caller's may be gone when the test looks. A null one leaves
    // lastRect as it was, so lastRectNull has to be read first.
    fake().lastRectNull = rect == nullptr;
    if (rect)
        fake().lastRect = *rect;
    return Recorder<70, ordinalplay::SetDisplayRegion>::call(port, region, rect, window, enable);
}

int queryPlayInfo(int port, int kind, char *buffer, int size, int *returned)
{
    const int result = Recorder<101, ordinalplay::QueryPlayInfo>::call(port, kind, buffer, size,
                                                                      returned);
    // The time fields are given whole or not at all, and for every kind alike. sizeof is converted
    // to int because a negative size would otherwise become a huge unsigned number and pass the
    // comparison.
    if (result && buffer && size >= int(sizeof fake().timeFields)) {
        std::memcpy(buffer, fake().timeFields, sizeof fake().timeFields);
        if (returned)
            *returned = int(sizeof fake().timeFields);
    }
    return result;
}

int openAudioRecord(VendorPlayAudioCallback callback, int bits, int rate, int frameBytes,
                    int reserved, intptr_t user)
{
    // The call has no port, so the callback and its user value belong to the library as a whole.
    fake().audio = callback;
    fake().audioUser = user;
    return Recorder<102, ordinalplay::OpenAudioRecord>::call(callback, bits, rate, frameBytes,
                                                            reserved, user);
}

// Builds the table on the first call and only reads it afterwards; C++ makes that first build
// happen once even with several threads. An ordinal that is not in the table gives null.
void *procByOrdinal(int ordinal)
{
    static const std::unordered_map<int, void *> table = [] {
        std::unordered_map<int, void *> functions;
// A number of 0 means this library does not have the role, so no entry is made and asking for
// ordinal 0 gives null. The test runs while the table is built, so such a role is still compiled,
// as a Recorder for number 0.
#define FAKE_ENTRY(role, tqNumber, dhNumber, result, arguments)                                \
    if (FAKE_NUMBER(tqNumber, dhNumber) != 0)                                                  \
        functions[FAKE_NUMBER(tqNumber, dhNumber)] = reinterpret_cast<void *>(                 \
            &Recorder<FAKE_NUMBER(tqNumber, dhNumber), ordinalplay::role>::call);
        ORDINALPLAY_FUNCTIONS(FAKE_ENTRY)
#undef FAKE_ENTRY
        const auto put = [&functions](int number, auto function) {
            functions[number] = reinterpret_cast<void *>(function);
        };
        // These have to come after the general entries, since assigning to the same number
        // replaces what was there. Number 89, for example, first points to its plain recorder and
        // then to getColour(), which calls that recorder itself. In the other order the outputs
        // would not be filled and the callbacks not stored.
        put(37, &lastErrorOf);
        put(FAKE_NUMBER(117, 111), &getPort);
        put(40, &pictureSize);
        put(89, &getColour);
        put(26, &setDecodeCallback);
        put(FAKE_NUMBER(127, 118), &setVisibleCallback);
        put(79, &registerDraw);
        put(95, &setFileEnd);
        put(101, &queryPlayInfo);
        put(70, &setDisplayRegion);
        put(102, &openAudioRecord);
        return functions;
    }();
    const auto found = table.find(ordinal);
    return found == table.end() ? nullptr : found->second;
}

} // namespace

#if FAKE_FACE == 3
// The two ordinal builds differ in the name of this export and in the numbers FAKE_NUMBER picks;
// the lookup behind it is shared.
VENDORPLAY_API void *DHPLAY_GetProcByOrdinal(int ordinal)
#else
VENDORPLAY_API void *TQPLAY_GetProcByOrdinal(int ordinal)
#endif
{
    return procByOrdinal(ordinal);
}

#endif
