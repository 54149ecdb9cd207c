/*
 * Maps port numbers to the objects that play them and forwards the interface's calls to the right
 * one. An entry holds an own port, an adapter's port or neither: GetPort fills it, OpenStream may
 * exchange an adapter's port for an own one, and FreePort or Shutdown empties it. Calls copy the
 * entry under the table's lock and then work without the lock, the shared pointers keeping the
 * port alive meanwhile. A number with no port gets a fixed answer such as 0 or -1. Microphone
 * capture is independent of the ports and has its own lock.
 */
#include "KorvMPlayer.h"

#include "DecoderPlugins.h"
#include "PlayAdapters.h"

#include <QByteArray>
#include <QDebug>

#include <cstdlib>

namespace korv {

namespace {

// The answer LUMORA_KORV_FORCE sets for a slot ("2=-1,9=0"), if it names that slot.
bool forcedAnswer(int slot, int *answer)
{
    const char *text = std::getenv("LUMORA_KORV_FORCE");
    if (!text || !*text)
        return false;
    // The first pair for the slot wins, and a malformed pair ends the walk. With "2=-1,11=0", a
    // query for slot 11 reads 2 and -1, steps over the comma, then reads 11 and answers 0.
    while (*text) {
        char *end = nullptr;
        const long named = std::strtol(text, &end, 10);
        // strtol leaves end at text when it read no digits, which tells a missing number from a
        // real 0.
        if (end == text || *end != '=')
            return false;
        text = end + 1;
        const long value = std::strtol(text, &end, 10);
        if (end == text)
            return false;
        if (named == slot) {
            *answer = int(value);
            return true;
        }
        text = *end == ',' ? end + 1 : end;
        if (*end != ',')
            return false;
    }
    return false;
}

} // namespace

// One second of 16-bit audio at the highest rate taken.
constexpr int maxCaptureFrameBytes = 96000;

KorvMPlayer::KorvMPlayer() = default;

KorvMPlayer::~KorvMPlayer()
{
    // Ports still held are closed here, before the members they are kept in go away.
    Shutdown();
}

int KorvMPlayer::Initialize()
{
    // A test control: the engine must refuse to start when the player cannot.
    if (qEnvironmentVariableIntValue("LUMORA_KORV_FAIL_INIT") == 1) {
        qDebug("----KorvMPlayer::Initialize---- refused by LUMORA_KORV_FAIL_INIT");
        return 0;
    }
    // No decoder library is loaded at this point, so a missing one does not make the start fail.
    m_initialised = true;
    return 1;
}

int KorvMPlayer::Shutdown()
{
    m_initialised = false;
    freeAllPorts();
    CloseAudioCapture();
    return 1;
}

void KorvMPlayer::freeAllPorts()
{
    // The whole table is exchanged for an empty one under the lock, and the ports are closed after
    // its release. Closing waits for a port's worker; if that worker called into the player, it
    // would need this same mutex.
    std::array<Held, KORV_MAX_PORTS> ports;
    {
        std::lock_guard<std::mutex> lock(m_portsMutex);
        ports.swap(m_ports);
    }
    for (const Held &held : ports) {
        if (held.own)
            held.own->close();
        if (held.adapter)
            held.adapter->close();
    }
}

// The copy holds a reference, so the port object outlives the call even when another thread frees
// the number meanwhile; the call may then reach a port that is already closed. A number outside 0
// to 255 gives an empty Held, just like a free one.
KorvMPlayer::Held KorvMPlayer::port(int number) const
{
    if (number < 0 || number >= KORV_MAX_PORTS)
        return Held();
    std::lock_guard<std::mutex> lock(m_portsMutex);
    return m_ports[size_t(number)];
}

PortStats KorvMPlayer::portStats(int number) const
{
    const Held held = port(number);
    if (held.adapter) {
        PortStats stats;
        stats.acceptedBytes = held.adapter->acceptedBytes();
        stats.refusedFeeds = held.adapter->refusedFeeds();
        stats.dropped = held.adapter->dropped();
        // For an adapter's port, the pictures drawn stand in for the pictures shown.
        stats.shown = held.adapter->drawn();
        return stats;
    }
    return held.own ? held.own->stats() : PortStats();
}

int KorvMPlayer::setShownNotice(int number, KorvShownCallback callback, void *user)
{
    const Held held = port(number);
    // An adapter says itself what its notice covers; an own port has one fixed answer, which also
    // comes back when a null callback stops the notice.
    if (held.adapter)
        return held.adapter->setShownNotice(callback, user);
    if (!held.own)
        return KORV_NOTICE_NONE;
    held.own->setShownNotice(callback, user);
    return KORV_NOTICE_SHOWN;
}

// Gives the adapter's name, "own", or an empty string for a number without a port.
QString KorvMPlayer::portRoute(int number) const
{
    const Held held = port(number);
    if (held.adapter)
        return QString::fromLatin1(held.adapter->adapterName());
    return held.own ? QStringLiteral("own") : QString();
}

int KorvMPlayer::GetPort(int streamType, int, int, int)
{
    int answer = 0;
    // Comes before any work, so a forced number has no port behind it: with "2=5" the caller gets
    // 5 while entry 5 stays as it was.
    if (forcedAnswer(2, &answer))
        return answer;
    bool missing = false;
    // Three outcomes: an adapter, a null with missing set (refused below), or a null without it,
    // which means the player decodes the type itself.
    PlayAdapter *adapter = PlayAdapter::forStreamType(streamType, &missing);
    // A type whose adapter is not installed is not played at all: decoding it here instead
    // would hide the broken install.
    if (missing)
        return -1;
    // One lock spans the search and the filling, so two callers cannot be given the same number.
    // The lowest free number is taken first.
    std::lock_guard<std::mutex> lock(m_portsMutex);
    for (int number = 0; number < KORV_MAX_PORTS; ++number) {
        Held &slot = m_ports[size_t(number)];
        if (slot.own || slot.adapter)
            continue;
        if (!adapter) {
            slot.own = std::make_shared<PlayerPort>(number, streamType, pluginDecoders());
            return number;
        }
        auto routed = std::make_shared<AdapterPort>(*adapter, number);
        // Checked before the port is enrolled or stored, so a failed one leaves its entry free.
        if (!routed->valid())
            return -1;
        routed->enrol();
        slot.adapter = std::move(routed);
        return number;
    }
    qDebug("----KorvMPlayer::GetPort---- all %d ports are taken", KORV_MAX_PORTS);
    return -1;
}

int KorvMPlayer::FreePort(int number)
{
    Held held;
    if (number >= 0 && number < KORV_MAX_PORTS) {
        std::lock_guard<std::mutex> lock(m_portsMutex);
        // Taking the entry out under the lock lets a single caller win: a second FreePort of the
        // same number finds it empty and answers 0.
        std::swap(held, m_ports[size_t(number)]);
    }
    if (!held.own && !held.adapter)
        return 0;
    // Outside the table's lock: closing waits for the port's worker.
    if (held.own)
        held.own->close();
    if (held.adapter)
        held.adapter->close();
    return 1;
}

int KorvMPlayer::OpenStream(int number, int mode, int bufferSize, int flag)
{
    int answer = 0;
    if (forcedAnswer(4, &answer))
        return answer;
    Held held = port(number);
    // GetPort learns only the stream type, so the mode given here is the first chance to see that
    // an adapter's port is wanted for talk.
    if (held.adapter && mode == KORV_STREAM_TALK)
        held = talkPort(number, held);
    if (held.adapter)
        return held.adapter->openStream(mode, bufferSize);
    return held.own ? held.own->openStream(mode, bufferSize, flag) : 0;
}

// A talk port carries raw PCM both ways, which is the player's own: the adapter's port is
// given back and an own port takes the number.
KorvMPlayer::Held KorvMPlayer::talkPort(int number, const Held &held)
{
    Held talk;
    // The new port takes over the number and stream type only. Settings made on the adapter's port
    // before this, such as a draw callback, are not carried over.
    talk.own = std::make_shared<PlayerPort>(number, held.adapter->streamType(), pluginDecoders());
    {
        std::lock_guard<std::mutex> lock(m_portsMutex);
        Held &slot = m_ports[size_t(number)];
        // The entry may have been freed or replaced since the caller looked it up. Then whatever
        // stands there now is used, possibly nothing, and the fresh port is dropped.
        if (slot.adapter != held.adapter)
            return slot;
        slot = talk;
    }
    // Closed after the lock is released and the table already leads to the new port, so later
    // look-ups no longer reach this one.
    held.adapter->close();
    return talk;
}

// The number stays taken; it returns to GetPort through FreePort or Shutdown.
int KorvMPlayer::CloseStream(int number)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->closeStream()
           : held.own ? held.own->closeStream() : 0;
}

int KorvMPlayer::OpenFile(int number, const char *path, KorvFileCallback onEvent,
                          void *eventUser, KorvFileCallback onEnd, void *endUser)
{
    int answer = 0;
    if (forcedAnswer(6, &answer))
        return answer;
    const Held held = port(number);
    return held.adapter ? held.adapter->openFile(path, onEvent, eventUser, onEnd, endUser)
           : held.own ? held.own->openFile(path, onEvent, eventUser, onEnd, endUser) : 0;
}

int KorvMPlayer::CloseFile(int number)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->closeFile()
           : held.own ? held.own->closeFile() : 0;
}

// The data kind is not passed on: both sorts of port get only the bytes and their length.
int KorvMPlayer::InputData(int number, const void *data, int, int length)
{
    int answer = 0;
    if (forcedAnswer(9, &answer))
        return answer;
    // The table's lock is held for the look-up alone, so a slow feed does not hold up calls for
    // other ports.
    const Held held = port(number);
    return held.adapter ? held.adapter->inputData(data, length)
           : held.own ? held.own->inputData(data, length) : 0;
}

int KorvMPlayer::ResetSourceBuffer(int number)
{
    const Held held = port(number);
    if (held.adapter)
        return held.adapter->resetSourceBuffer();
    if (!held.own)
        return 0;
    // Nothing given before is shown any more, decoded ahead or not.
    held.own->resetInput();
    // Follows resetInput, so that pictures decoded from the old input up to then are dropped too.
    held.own->dropDecoded();
    return 1;
}

int KorvMPlayer::Play(int number, int window, int)
{
    int answer = 0;
    if (forcedAnswer(11, &answer))
        return answer;
    const Held held = port(number);
    return held.adapter ? held.adapter->play(window)
           : held.own ? held.own->play(window) : 0;
}

int KorvMPlayer::Stop(int number)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->stop()
           : held.own ? held.own->stop() : 0;
}

// For a number without a port, 0 is answered and the level is left unwritten; Slow does the same.
int KorvMPlayer::Fast(int number, int *level)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->fast(level)
           : held.own ? held.own->fast(level) : 0;
}

int KorvMPlayer::Slow(int number, int *level)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->slow(level)
           : held.own ? held.own->slow(level) : 0;
}

int KorvMPlayer::Pause(int number, unsigned char pause)
{
    const Held held = port(number);
    // Any non-zero byte counts as a request to pause.
    return held.adapter ? held.adapter->pause(pause != 0)
           : held.own ? held.own->pause(pause != 0) : 0;
}

int KorvMPlayer::SetPosition(int number, float position)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->setPosition(position)
           : held.own ? held.own->setPosition(position) : 0;
}

float KorvMPlayer::GetPosition(int number)
{
    const Held held = port(number);
    // A number without a port answers -1, which keeps it apart from a position of 0.
    return held.adapter ? held.adapter->position()
           : held.own ? held.own->position() : -1.0f;
}

int KorvMPlayer::OneByOne(int number)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->oneByOne()
           : held.own ? held.own->oneByOne() : 0;
}

// Shares one switch with StopSound: both call soundOn and differ only in the value.
int KorvMPlayer::PlaySound(int number)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->soundOn(true)
           : held.own ? held.own->soundOn(true) : 0;
}

int KorvMPlayer::StopSound(int number)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->soundOn(false)
           : held.own ? held.own->soundOn(false) : 0;
}

// An adapter's port answers 0 here until OpenStream in talk mode has exchanged it for an own one,
// so that call has to come first.
int KorvMPlayer::StartTalkAudio(int number)
{
    const Held held = port(number);
    // Talk audio is raw PCM, which only the player's own ports carry.
    return held.own ? held.own->startTalkAudio() : 0;
}

int KorvMPlayer::StopTalkAudio(int number)
{
    const Held held = port(number);
    // Talk audio is raw PCM, which only the player's own ports carry.
    return held.own ? held.own->stopTalkAudio() : 0;
}

int KorvMPlayer::Capture(int number, const char *path, int format)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->capture(path, format)
           : held.own ? held.own->capture(path, format) : 0;
}

// With no port behind the number the four outputs keep their old values, so the answer must be
// checked before they are read.
int KorvMPlayer::GetColor(int number, int *brightness, int *contrast, int *saturation,
                          int *hue)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->getColor(brightness, contrast, saturation, hue)
           : held.own ? held.own->getColor(brightness, contrast, saturation, hue) : 0;
}

int KorvMPlayer::SetColor(int number, int brightness, int contrast, int saturation, int hue)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->setColor(brightness, contrast, saturation, hue)
           : held.own ? held.own->setColor(brightness, contrast, saturation, hue) : 0;
}

int KorvMPlayer::GetVolume(int number)
{
    const Held held = port(number);
    // A missing port answers 0 as well, so 0 alone does not prove that a port is there.
    return held.adapter ? held.adapter->volume()
           : held.own ? held.own->volume() : 0;
}

int KorvMPlayer::SetVolume(int number, int volume)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->setVolume(volume)
           : held.own ? held.own->setVolume(volume) : 0;
}

// One region per own port: the region number is not needed to tell regions apart there.
int KorvMPlayer::SetDisplayRegion(int number, int region, int left, int top, int right, int bottom,
                                  unsigned char enable)
{
    const Held held = port(number);
    // The adapter also gets the region number, since it may need to tell several regions apart.
    return held.adapter ? held.adapter->setDisplayRegion(region, left, top, right, bottom,
                                                           enable != 0)
           : held.own ? held.own->setDisplayRegion(left, top, right, bottom, enable != 0) : 0;
}

// Width and height are not written when the number has no port; the answer of 0 tells the caller
// so.
int KorvMPlayer::GetPictureSize(int number, int *width, int *height)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->pictureSize(width, height)
           : held.own ? held.own->pictureSize(width, height) : 0;
}

int KorvMPlayer::GetPlayedTime(int number)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->playedSeconds()
           : held.own ? held.own->playedSeconds() : -1;
}

// Reads the port's shown time where GetPlayedTime reads its played time, and answers 0 rather than
// -1 for a number without a port.
int64_t KorvMPlayer::GetPlayedTimeEx(int number)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->shownSeconds()
           : held.own ? held.own->shownSeconds() : 0;
}

int KorvMPlayer::GetFileTotalTime(int number)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->totalSeconds()
           : held.own ? held.own->totalSeconds() : -1;
}
int KorvMPlayer::OpenAudioCapture(KorvCaptureCallback callback, int bitsPerSample,
                                  int sampleRate, int frameBytes, int, void *user)
{
    // Vendors that take no talk audio ask for nothing: there is nothing to open.
    if (bitsPerSample == 0 && sampleRate == 0 && frameBytes == 0)
        return 1;
    const int sampleBytes = bitsPerSample / 8;
    // The order of the tests matters: at 4 bits sampleBytes is 0, and the depth test ends the
    // chain before the remainder would divide by it. A frame must hold whole samples, so at 16
    // bits 640 bytes pass and 641 are refused.
    if (!callback || (bitsPerSample != 8 && bitsPerSample != 16) || sampleRate < 1000
        || sampleRate > 48000 || frameBytes <= 0 || frameBytes > maxCaptureFrameBytes
        || frameBytes % sampleBytes != 0) {
        qDebug("----KorvMPlayer::OpenAudioCapture---- %d bits, %d Hz, frames of %d bytes "
               "refused",
               bitsPerSample, sampleRate, frameBytes);
        return 0;
    }
    // Held over both the check and the opening, so two callers cannot both find the microphone
    // closed and open it.
    std::lock_guard<std::mutex> lock(m_captureMutex);
    if (m_capture.isOpen()) {
        qDebug("----KorvMPlayer::OpenAudioCapture---- the microphone is already open");
        return 0;
    }
    // The user pointer is captured as it is, without ownership: what it points to must stay alive
    // for as long as audio can arrive.
    return m_capture.open(bitsPerSample, sampleRate, frameBytes,
                          [callback, user](const char *data, int length) {
                              callback(data, length, user);
                          })
               ? 1
               : 0;
}

// Answers 1 whether or not the microphone was open, so it can be called without checking first.
int KorvMPlayer::CloseAudioCapture()
{
    std::lock_guard<std::mutex> lock(m_captureMutex);
    m_capture.close();
    return 1;
}

// The registration belongs to the port object behind the number and not to the number itself, so a
// port that later takes the same number needs its own.
int KorvMPlayer::RegisterDrawCallback(int number, KorvDrawCallback callback, void *user)
{
    const Held held = port(number);
    return held.adapter ? held.adapter->registerDraw(callback, user)
           : held.own ? held.own->registerDraw(callback, user) : 0;
}

} // namespace korv
