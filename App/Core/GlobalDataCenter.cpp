/*
 * Answers settings from an INI file and plays alarm sounds through SDL, one at a time. The sound's
 * state is in file-level variables because SDL calls back a plain function: playSound loads a WAV,
 * fills them while the device is closed, then opens and unpauses it, and audioCallback advances
 * g_position on the audio thread. releaseSound closes the device and frees the buffer before the
 * next sound, after a failed opening and at destruction. The constructor writes missing sound keys
 * and starts SDL.
 */
#include "GlobalDataCenter.h"

#include "ConfigKeys.h"

#include "lumora/Clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <SDL.h>

#include <cstring>

namespace {

GlobalDataCenter *g_instance = nullptr;
// Copied when the object is constructed, so it must be set before the first instance(); a later
// change waits for the next object.
QString g_applicationDirectoryOverride;

// One sound at a time per process. The audio thread reads these without a lock: the device is
// closed, which stops the callback, before any of them changes.
SDL_AudioSpec g_spec;
Uint8 *g_buffer = nullptr;
// Length and position count bytes, not samples.
Uint32 g_length = 0;
Uint32 g_position = 0;
// Monotonic time of construction or of the last sound that started.
int64_t g_lastStartMs = 0;
bool g_sdlInitialised = false;
int g_startedSounds = 0;

constexpr int64_t kSoundWindowMs = 3000;

QVariant configValue(const QString &key)
{
    QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
    return settings.value(key);
}

// A value that is no number or does not fit an int reads as 0.
int toInt(const QVariant &value)
{
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    // " 7 " gives 7, while "7.5" and "3000000000" give 0, so callers cannot tell a stored 0 from
    // an unreadable value.
    return ok ? number : 0;
}

int configInt(const QString &key)
{
    return toInt(configValue(key));
}

} // namespace

GlobalDataCenter *GlobalDataCenter::existing()
{
    return g_instance;
}

GlobalDataCenter *GlobalDataCenter::instance()
{
    // There is no lock, so first calls from two threads must not overlap.
    if (!g_instance)
        g_instance = new GlobalDataCenter;
    return g_instance;
}

void GlobalDataCenter::destroyInstance()
{
    // A later instance() makes a new object, which starts the sound window afresh.
    delete g_instance;
    g_instance = nullptr;
}

void GlobalDataCenter::setApplicationDirectory(const QString &directory)
{
    g_applicationDirectoryOverride = directory;
}

GlobalDataCenter::GlobalDataCenter()
    : m_applicationDirectory(g_applicationDirectoryOverride.isEmpty()
                                 ? QCoreApplication::applicationDirPath()
                                 : g_applicationDirectoryOverride)
{
    writeSoundDefaults();
    // SDL's own SIGINT and SIGTERM handlers would only post a quit event nobody reads; the
    // program ends on those signals itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A failure is only logged, so the settings still work on a machine without audio.
    g_sdlInitialised = SDL_Init(SDL_INIT_AUDIO) >= 0;
    if (!g_sdlInitialised)
        qDebug() << "SDL audio init error!";
    // Counts construction as a start, which keeps the first sound back for the length of the
    // window.
    g_lastStartMs = lumora::clock().monotonicMs();
}

GlobalDataCenter::~GlobalDataCenter()
{
    releaseSound();
    SDL_Quit();
    g_sdlInitialised = false;
}

void GlobalDataCenter::writeSoundDefaults()
{
    QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
    // A file that is no INI is left as it is rather than rewritten from what could be read.
    if (settings.status() != QSettings::NoError) {
        qDebug() << "config.ini is not readable; sound defaults not written";
        return;
    }
    for (const ConfigKeys::SoundKey &sound : ConfigKeys::soundKeys) {
        // Only absent keys are written. A key that is present but empty stays so, and soundPath
        // supplies its fallback when it is read.
        if (!settings.contains(sound.key))
            settings.setValue(sound.key, QString(m_applicationDirectory + sound.defaultFile));
    }
}

bool GlobalDataCenter::isSmartEnabled() const
{
    // Only the number 1 switches it on; "true" reads as 0 and so as off.
    return configInt(ConfigKeys::enableSmart) == 1;
}

int GlobalDataCenter::alarmPicOver() const
{
    return configInt(ConfigKeys::alarmPicOver);
}

void GlobalDataCenter::logKeep(int &value) const
{
    value = configInt(ConfigKeys::logKeep);
}

void GlobalDataCenter::aspectMode(int &value) const
{
    value = configInt(ConfigKeys::aspect);
}

void GlobalDataCenter::sysLang(int &value) const
{
    value = configInt(ConfigKeys::sysLang);
}

void GlobalDataCenter::sysLayout(int &value) const
{
    value = configInt(ConfigKeys::sysLayout);
}

void GlobalDataCenter::passTip(int &value) const
{
    value = configInt(ConfigKeys::passTip);
}

void GlobalDataCenter::playProfile(int &value) const
{
    value = configInt(ConfigKeys::playProfile);
}

void GlobalDataCenter::timeFormat(int &value) const
{
    value = configInt(ConfigKeys::timeFmt);
}

void GlobalDataCenter::windowSize(int &width, int &height) const
{
    QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
    width = toInt(settings.value(ConfigKeys::width));
    height = toInt(settings.value(ConfigKeys::height));
}

void GlobalDataCenter::storePath(QString &path) const
{
    path = configValue(ConfigKeys::storePath).toString();
    // "/data" becomes "/data/". An empty value is left alone, as the slash would turn it into the
    // root folder.
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
}

QString GlobalDataCenter::dataDirectory()
{
    // Asked at each call, so the default folders follow a change of working folder.
    return QDir::currentPath();
}

void GlobalDataCenter::captureFilePath(QString &path) const
{
    path = configValue(ConfigKeys::captureFile).toString();
    // The two parts are joined without a separator, so the default must bring its own leading
    // slash. A configured path is returned as written, with no slash added.
    if (path.isEmpty())
        path = dataDirectory() + ConfigKeys::captureFileDefault;
}

void GlobalDataCenter::videoFilePath(QString &path) const
{
    path = configValue(ConfigKeys::videoFile).toString();
    if (path.isEmpty())
        path = dataDirectory() + ConfigKeys::videoFileDefault;
}

void GlobalDataCenter::downFilePath(QString &path) const
{
    path = configValue(ConfigKeys::downFile).toString();
    if (path.isEmpty())
        path = dataDirectory() + ConfigKeys::downFileDefault;
}

void GlobalDataCenter::soundPath(const QString &key, QString &path) const
{
    path = configValue(key).toString();
    if (!path.isEmpty())
        return;
    // A key outside the table leaves the path empty, which playSound ignores.
    for (const ConfigKeys::SoundKey &sound : ConfigKeys::soundKeys) {
        if (sound.key == key)
            path = m_applicationDirectory + sound.fallbackFile;
    }
}

void GlobalDataCenter::faceDetectSound(QString &path) const
{
    soundPath(ConfigKeys::faceDetectSound, path);
}

void GlobalDataCenter::lineBreakSound(QString &path) const
{
    soundPath(ConfigKeys::lineBreakSound, path);
}

void GlobalDataCenter::motionDetectSound(QString &path) const
{
    soundPath(ConfigKeys::motionDetectSound, path);
}

void GlobalDataCenter::outAlarmSound(QString &path) const
{
    soundPath(ConfigKeys::outAlarmSound, path);
}

void GlobalDataCenter::videoBlockSound(QString &path) const
{
    soundPath(ConfigKeys::videoBlockSound, path);
}

void GlobalDataCenter::videoLostSound(QString &path) const
{
    soundPath(ConfigKeys::videoLostSound, path);
}

void GlobalDataCenter::zoneBreakSound(QString &path) const
{
    soundPath(ConfigKeys::zoneBreakSound, path);
}

void GlobalDataCenter::releaseSound()
{
    // Closing stops the callback before the buffer goes.
    SDL_CloseAudio();
    if (g_buffer)
        SDL_FreeWAV(g_buffer);
    g_buffer = nullptr;
    g_length = 0;
    g_position = 0;
}

void GlobalDataCenter::playSound(const QString &path)
{
    if (path.isEmpty())
        return;
    const int64_t now = lumora::clock().monotonicMs();
    // A request 2999 ms after the last start is dropped, one at 3000 ms goes through. Dropped
    // requests do not move the window.
    if (now - g_lastStartMs < kSoundWindowMs)
        return;
    // A sound that has run out leaves the device open and playing silence, so it is still closed
    // here. The second branch frees a buffer held while the device is stopped.
    const SDL_AudioStatus status = SDL_GetAudioStatus();
    if (status == SDL_AUDIO_PLAYING || status == SDL_AUDIO_PAUSED)
        releaseSound();
    else if (g_buffer)
        releaseSound();

    SDL_RWops *file = SDL_RWFromFile(path.toUtf8().constData(), "rb");
    // Loaded into locals first, so the shared variables stay cleared if the file is no WAV.
    SDL_AudioSpec spec;
    std::memset(&spec, 0, sizeof spec);
    Uint8 *buffer = nullptr;
    Uint32 length = 0;
    // The 1 makes SDL close the file, also when loading fails.
    if (!file || !SDL_LoadWAV_RW(file, 1, &spec, &buffer, &length)) {
        qDebug() << "SDL load wave error:" << SDL_GetError();
        return;
    }
    g_spec = spec;
    // Unsigned 8-bit sound rests at the middle value, every other format at 0.
    g_spec.silence = (SDL_AUDIO_BITSIZE(spec.format) == 8 && !SDL_AUDIO_ISSIGNED(spec.format))
                         ? 0x80 : 0x00;
    g_buffer = buffer;
    g_length = length;
    g_position = 0;
    g_spec.callback = &GlobalDataCenter::audioCallback;
    g_spec.userdata = nullptr;
    // With no second spec asked for, SDL converts to the hardware's format itself, and the
    // callback can copy the WAV's bytes unchanged.
    if (SDL_OpenAudio(&g_spec, nullptr) < 0) {
        qDebug() << "SDL open audio failed:" << SDL_GetError();
        releaseSound();
        return;
    }
    // The device opens paused; the callback delivers sound only from here on.
    SDL_PauseAudio(0);
    // Reached only by a sound that started, so after a failed load or opening the next request
    // need not wait a new window.
    g_lastStartMs = now;
    ++g_startedSounds;
}

void GlobalDataCenter::audioCallback(void *, uint8_t *stream, int length)
{
    if (length <= 0)
        return;
    Uint32 n = 0;
    // For 10000 bytes asked for in blocks of 4096, the third call copies the last 1808 and fills
    // 2288 with silence; later calls give silence alone.
    if (g_buffer && g_position < g_length)
        n = std::min<Uint32>(g_length - g_position, static_cast<Uint32>(length));
    if (n > 0) {
        std::memcpy(stream, g_buffer + g_position, n);
        g_position += n;
    }
    // SDL may pass a buffer with undefined contents, so the unused part must be filled or it is
    // heard as noise.
    if (static_cast<Uint32>(length) > n)
        std::memset(stream + n, g_spec.silence, static_cast<size_t>(length) - n);
}

uint32_t GlobalDataCenter::soundLength()
{
    // The lock keeps the callback from running during the read.
    SDL_LockAudio();
    const uint32_t length = g_length;
    SDL_UnlockAudio();
    return length;
}

uint32_t GlobalDataCenter::soundPosition()
{
    SDL_LockAudio();
    const uint32_t position = g_position;
    SDL_UnlockAudio();
    return position;
}

int GlobalDataCenter::startedSoundCount()
{
    return g_startedSounds;
}
