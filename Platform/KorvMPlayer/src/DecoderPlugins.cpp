/*
 * Finds the H.264 and H.265 decoder libraries at run time and wraps each decoder handle as a
 * PictureDecoder. The first request for the function table searches the folders and resolves three
 * entry points per codec; all decoders then share that table and do not change it. A decoder is
 * made through create, fed through decodeUnit, which turns the library's output into a
 * DecodedPicture, and gives its handle back in the destructor. A codec whose library is absent
 * keeps null pointers, so create answers null for it while the other codec still works.
 */
#include "DecoderPlugins.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace korv {

namespace {

// Largest width and height asked of the H.265 decoder; the H.264 one takes its limits from its own
// header's constants.
constexpr int maxSide = 8192;

QString ownFolder()
{
    // The address of this very function makes dladdr name the file that holds this code, not the
    // program that loaded it.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ownFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

// All or nothing: the first folder whose library has every name wins, and a file that fails to
// load or lacks an export only moves the search on. The returned pointer is just a sign of
// success; callers read the functions from out.
QFunctionPointer resolveIn(const QStringList &folders, const char *library,
                           const char *const *names, QFunctionPointer *out, int count)
{
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(library));
        if (!QFileInfo::exists(path))
            continue;
        // Leaving scope does not unload a QLibrary, so the pointers resolved from it stay valid
        // after the return.
        QLibrary plugin(path);
        if (!plugin.load()) {
            qWarning("----KorvMPlayer::LoadDecoder---- %s: %s", qPrintable(path),
                     qPrintable(plugin.errorString()));
            continue;
        }
        int found = 0;
        for (int i = 0; i < count; ++i)
            found += (out[i] = plugin.resolve(names[i])) != nullptr;
        if (found == count)
            return out[0];
        qWarning("----KorvMPlayer::LoadDecoder---- %s lacks its exports", qPrintable(path));
    }
    // The last candidate may have filled some entries; clearing them keeps half a set from being
    // used.
    for (int i = 0; i < count; ++i)
        out[i] = nullptr;
    qWarning("----KorvMPlayer::LoadDecoder---- %s not found in %s", library,
             qPrintable(folders.join(':')));
    return nullptr;
}

void *decoderMalloc(uint32_t, uint32_t size)
{
    return std::malloc(size);
}

void decoderFree(uint32_t, void *memory)
{
    std::free(memory);
}

void decoderLog(uint32_t channel, int level, const char *format, ...)
{
    char text[512];
    // vsnprintf cuts a message at 511 characters and still terminates it, so a long one cannot
    // overrun the buffer.
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    qDebug("----KorvMPlayer::DecoderLog---- channel %u level %d: %s", channel, level, text);
}

} // namespace

QStringList DecoderLibraries::searchFolders()
{
    QStringList folders;
    const QString own = ownFolder();
    if (!own.isEmpty())
        folders << own;
    // An unset variable gives an empty string and adds no folder; "/a::/b" adds just /a and /b.
    const QString extra = QFile::decodeName(qgetenv("KORVMPLAYER_PLUGIN_PATH"));
    for (const QString &folder : extra.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << folder;
    return folders;
}

const DecoderLibraries &DecoderLibraries::instance()
{
    // The static is initialised once even if several threads arrive together. A failed search is
    // kept as well, so a library installed later is not seen until the process restarts.
    static const DecoderLibraries libraries = [] {
        DecoderLibraries loaded;
        const QStringList folders = searchFolders();
        const char *const names264[] = {"KV264_Create", "KV264_DecodeAU", "KV264_Delete"};
        QFunctionPointer found264[3];
        if (resolveIn(folders, "libKV264Decoder.so", names264, found264, 3)) {
            loaded.create264 = reinterpret_cast<decltype(loaded.create264)>(found264[0]);
            loaded.decode264 = reinterpret_cast<decltype(loaded.decode264)>(found264[1]);
            loaded.delete264 = reinterpret_cast<decltype(loaded.delete264)>(found264[2]);
        }
        const char *const names265[] = {"KV265_Create", "KV265_DecodeAU", "KV265_Delete"};
        QFunctionPointer found265[3];
        if (resolveIn(folders, "libKV265Decoder.so", names265, found265, 3)) {
            loaded.create265 = reinterpret_cast<decltype(loaded.create265)>(found265[0]);
            loaded.decode265 = reinterpret_cast<decltype(loaded.decode265)>(found265[1]);
            loaded.delete265 = reinterpret_cast<decltype(loaded.delete265)>(found265[2]);
        }
        return loaded;
    }();
    return libraries;
}

std::unique_ptr<VideoDecoder> VideoDecoder::create(VideoCodec codec)
{
    const DecoderLibraries &libraries = DecoderLibraries::instance();
    // Made before the handle exists: each early return below destroys it with a null m_handle,
    // which the destructor accepts.
    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder(codec));
    if (codec == VideoCodec::H264) {
        if (!libraries.has264())
            return nullptr;
        KV264_CreateParams params = {};
        params.uiMaxWidthMbs = KV264_MAX_WIDTH_MBS;
        params.uiMaxHeightMbs = KV264_MAX_HEIGHT_MBS;
        params.uiMaxRefFrames = KV264_MAX_REF_FRAMES;
        decoder->m_handle = libraries.create264(&params);
    } else {
        if (!libraries.has265())
            return nullptr;
        KV265_CreateParams params = {};
        params.iMaxWidth = maxSide;
        params.iMaxHeight = maxSide;
        params.iMaxRefNum = KV265_MAX_REF_NUM;
        params.eThreadType = KV265_SINGLE_THREAD;
        params.eOutputOrder = KV265_DISPLAY_ORDER;
        params.MallocFxn = decoderMalloc;
        params.FreeFxn = decoderFree;
        params.LogFxn = decoderLog;
        KV265_HANDLE handle = nullptr;
        // The handle is taken over only on success, so whatever a failed create left there never
        // reaches delete265.
        if (libraries.create265(&handle, &params) == KV265_OK)
            decoder->m_handle = handle;
    }
    if (!decoder->m_handle)
        return nullptr;
    return decoder;
}

VideoDecoder::~VideoDecoder()
{
    // Runs before the delete calls below, while the handle is still alive.
    reclaimLent();
    // A decoder whose library is missing, or whose create failed, has nothing to delete.
    if (!m_handle)
        return;
    const DecoderLibraries &libraries = DecoderLibraries::instance();
    if (codec() == VideoCodec::H264)
        libraries.delete264(m_handle);
    else
        libraries.delete265(m_handle);
}

DecoderFactory pluginDecoders()
{
    return [](VideoCodec codec) -> std::unique_ptr<PictureDecoder> {
        return VideoDecoder::create(codec);
    };
}

bool VideoDecoder::decodeUnit(const uint8_t *data, uint32_t length, int64_t tag,
                               DecodedPicture *picture)
{
    const DecoderLibraries &libraries = DecoderLibraries::instance();
    if (codec() == VideoCodec::H264) {
        KV264_OutArgs out = {};
        // The 64-bit tag travels as two 32-bit halves and is joined again below:
        // 0x0000000500000007 goes in as 5 and 7. A success code without a luma plane counts as no
        // picture.
        if (libraries.decode264(m_handle, data, length, uint32_t(uint64_t(tag) >> 32),
                                uint32_t(tag), &out, 0) != KV264_OK || !out.pY)
            return false;
        picture->width = int(out.uiWidth);
        picture->height = int(out.uiHeight);
        picture->planes[0] = out.pY;
        picture->planes[1] = out.pU;
        picture->planes[2] = out.pV;
        // No strides are read from this output, so rows are taken as packed, with chroma half the
        // width rounded up: 1919 gives 960.
        picture->strides[0] = picture->width;
        picture->strides[1] = picture->strides[2] = (picture->width + 1) / 2;
        picture->tag = int64_t((uint64_t(out.uiValue1) << 32) | out.uiValue2);
        return true;
    }
    KV265_InArgs in = {data, length, uint64_t(tag), 0};
    KV265_OutArgs out = {};
    // Only 8-bit pictures are passed on; one of another depth answers false, just like a unit that
    // gave no picture, and leaves the caller's picture untouched.
    if (libraries.decode265(m_handle, &in, &out) != KV265_OK
        || out.uiDecodeStatus != KV265_PICTURE_OUT || out.uiBitDepth != 8)
        return false;
    picture->width = int(out.uiWidth);
    picture->height = int(out.uiHeight);
    for (int plane = 0; plane < 3; ++plane)
        picture->planes[plane] = out.pucOutYUV[plane];
    picture->strides[0] = int(out.uiYStride);
    picture->strides[1] = picture->strides[2] = int(out.uiUVStride);
    picture->tag = int64_t(out.ui64TimeStamp);
    return true;
}

} // namespace korv
