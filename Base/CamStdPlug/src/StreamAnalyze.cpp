/*
 * Turns one stream's raw H.264 bytes into whole access units and passes them through a frame
 * builder to the registry's listener. InputData buffers a delivery and CutUnits splits it at start
 * codes, merging short NAL units; ProcessUnit adds each unit to the frame being collected, and
 * sends that frame off first when the new unit begins the next access unit. EmitFrame describes
 * the frame to the builder, whose results come back through OnVideoFrame. EmitFrame leaves the
 * collected bytes in place, so StartAfresh has to follow it. Nothing here locks, so calls for one
 * stream must not overlap.
 */
#include "StreamAnalyze.h"

#include "KorvData.h"
#include "Logger.h"
#include "StreamAnalyzeMap.h"
#include "VideoHeaders.h"

#include <cstring>

namespace {

void BuilderLog(const char *text)
{
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    bt::log("%s", text);
}

// The frame builder reports through the base library's log.
struct BuilderLogAtLoad
{
    // Runs while static objects are set up, so no parser has to install the log function itself.
    BuilderLogAtLoad() { tqstream2::stream_build::SetLogFunction(&BuilderLog); }
} g_builderLogAtLoad;

// In H.264 these are SEI, sequence and picture parameter sets and the access unit delimiter. Once
// a slice has been collected, one of them marks the start of the next access unit.
bool IsParameterOrDelimiter(int nalType)
{
    return nalType >= 6 && nalType <= 9;
}

// Expects a pointer at a start code already found: 00 00 01 has its 1 at index 2, 00 00 00 01 has
// a zero there.
size_t StartCodeLength(const uint8_t *nal)
{
    return nal[2] == 0x01 ? 3 : 4;
}

} // namespace

// The builder gets this object as its listener. The registry is a plain pointer asked for its
// listener on each frame, so it must outlive the parser.
CStreamAnalyze::CStreamAnalyze(int handle, CStreamAnalyzeMap *registry)
    : m_handle(handle), m_registry(registry), m_builder(0, this, 1, 0, false, true)
{
}

void CStreamAnalyze::DropInput(const char *why)
{
    PLUG_LOG(4, "stream %d: %s, %u bytes dropped", m_handle, why, unsigned(m_input.size()));
    // The cutting offsets point into m_input and have to be cleared with it. Cutting resumes at
    // the next start code; the frame already collected in m_frame stays.
    m_input.clear();
    m_scanned = 0;
    m_nalStart = 0;
    m_inNal = false;
    m_unit.count = 0;
}

void CStreamAnalyze::InputData(const uint8_t *data, size_t length)
{
    m_frameRate = 25;
    if (length == 0)
        return;
    // With 5 MiB waiting, a 4 MiB delivery passes the 8 MiB bound: the waiting bytes go and the
    // new ones are still cut. A delivery that is too large by itself goes as well.
    if (m_input.size() + length > MaxBufferedBytes) {
        DropInput("a NAL unit passes the input bound");
        if (length > MaxBufferedBytes) {
            PLUG_LOG(4, "stream %d: a delivery of %u bytes dropped", m_handle,
                     unsigned(length));
            return;
        }
    }
    if (!m_input.append(data, length))
        return;
    CutUnits();
}

void CStreamAnalyze::ProcessMergedUnit(const uint8_t *bytes, size_t end)
{
    // Rebases the offsets from m_input to the unit: NAL units at 100 and 130 ending at 500 become
    // 0 and 30, with 400 as the closing entry. Each length is then the difference of two
    // neighbours, and the closing entry is why offsets has one slot more than Capacity.
    const size_t unitStart = m_unit.offsets[0];
    UnitNals nals;
    nals.count = m_unit.count;
    for (int i = 0; i < m_unit.count; ++i)
        nals.offsets[i] = m_unit.offsets[i] - unitStart;
    nals.offsets[nals.count] = end - unitStart;
    ProcessUnit(bytes + unitStart, nals, end - unitStart);
    m_unit.count = 0;
}

void CStreamAnalyze::EndAccessUnit()
{
    if (m_inNal) {
        // The NAL unit being read, with the short ones merged before it, ends here.
        if (m_unit.count == 0)
            m_unit.offsets[0] = m_nalStart;
        m_unit.offsets[m_unit.count++] = m_nalStart;
        ProcessMergedUnit(m_input.data(), m_input.size());
    }
    m_input.clear();
    m_scanned = 0;
    m_nalStart = 0;
    m_inNal = false;
    m_unit.count = 0;
    // Processing the last unit may already have sent the frame before it, so this sends the one
    // that unit belongs to. Parameter sets without a slice stay collected for the slice to come.
    if (m_frameHasSlice) {
        EmitFrame();
        StartAfresh();
    }
}

void CStreamAnalyze::CutUnits()
{
    const uint8_t *bytes = m_input.data();
    const size_t size = m_input.size();
    // A match is checked two bytes back, hence the minimum of 2. Bytes searched in earlier calls
    // are skipped, and a start code split between deliveries is still found because its zeros are
    // kept in the buffer.
    size_t search = m_scanned < 2 ? 2 : m_scanned;
    while (search < size) {
        const void *one = std::memchr(bytes + search, 0x01, size - search);
        if (!one)
            break;
        const size_t j = size_t(static_cast<const uint8_t *>(one) - bytes);
        search = j + 1;
        if (bytes[j - 1] != 0 || bytes[j - 2] != 0)
            continue;
        size_t start = j - 2;
        // A zero in front widens the start code to 4 bytes, unless it lies within the first four
        // bytes of the current NAL unit, where it is part of that unit's own start code or header.
        if (start >= 1 && bytes[start - 1] == 0 && (!m_inNal || start - 1 > m_nalStart + 3))
            start -= 1;
        if (m_inNal && start <= m_nalStart + StartCodeLength(bytes + m_nalStart))
            continue; // a start code right after another holds no NAL unit
        if (m_inNal) {
            if (m_unit.count == 0)
                m_unit.offsets[0] = m_nalStart;
            m_unit.offsets[m_unit.count++] = m_nalStart;
            const size_t unitStart = m_unit.offsets[0];
            // Parameter sets of 30 and 8 bytes stay below 256 and wait; a 5000-byte slice after
            // them completes one unit of three NAL units. A full offset table also forces the unit
            // out, which keeps the next write to it in range.
            if (start - unitStart >= MinUnitBytes || m_unit.count == UnitNals::Capacity)
                ProcessMergedUnit(bytes, start);
        }
        m_nalStart = start;
        m_inNal = true;
        search = j + 2;
    }
    m_scanned = size;
    EmitAtNextFrameStart(bytes, size);

    // Keep only what is still needed: the merged unit or the NAL unit being read, or, before
    // any start code, the last bytes that may begin one.
    size_t keep = 0;
    if (m_unit.count > 0)
        keep = m_unit.offsets[0];
    else if (m_inNal)
        keep = m_nalStart;
    else
        keep = size > 3 ? size - 3 : 0;
    if (keep == 0)
        return;
    m_input.consume(keep);
    // Dropping bytes from the front shifts the rest, so every stored offset moves back by the same
    // amount.
    m_scanned -= keep;
    m_nalStart = m_nalStart >= keep ? m_nalStart - keep : 0;
    for (int i = 0; i < m_unit.count; ++i)
        m_unit.offsets[i] -= keep;
    if (m_input.size() == 0)
        m_input.clear();
    else
        m_input.compact();
}

void CStreamAnalyze::EmitAtNextFrameStart(const uint8_t *bytes, size_t size)
{
    // The NAL unit being read will begin the next unit. As soon as its first bytes show that
    // it ends the collected access unit, the frame leaves, as processing that unit would make
    // it: one frame's wait instead of two. Parameter sets and SEI collected so far, without a
    // slice yet, begin the access unit of the slice that follows.
    // Short NAL units being merged into the next unit (a key frame's parameter sets) show
    // it by the first of them.
    if (!m_inNal || !m_frameHasSlice)
        return;
    const size_t at = m_unit.count != 0 ? m_unit.offsets[0] : m_nalStart;
    const uint8_t *nal = bytes + at;
    const size_t available = size - at;
    const size_t startCode = StartCodeLength(nal);
    // The NAL header byte has not arrived yet; the next delivery brings another try.
    if (available <= startCode)
        return;
    const int nalType = nal[startCode] & 0x1F;
    bool ends = IsParameterOrDelimiter(nalType);
    int frameNum = 0;
    // A false result means that the slice header is still incomplete, so the decision waits. If
    // the collected frame has frame_num 5 and this slice reads 6, the frame leaves now.
    if (!ends
        && videoheaders::TryReadFrameNum(nal + startCode + 1, available - startCode - 1,
                                         Log2MaxFrameNum(), &frameNum))
        ends = frameNum != m_frameNum;
    if (ends) {
        // StartAfresh clears m_frameHasSlice, so ProcessUnit does not send the frame again when it
        // gets this unit.
        EmitFrame();
        StartAfresh();
    }
}

// Returns 0 while no readable parameter set is saved. Slices then all read as frame_num 0, and
// frame_num separates no frames.
int CStreamAnalyze::Log2MaxFrameNum() const
{
    // The saved unit starts with a 4-byte start code and the NAL header.
    if (m_parameterSet.size() < 4)
        return 0;
    int log2 = 0;
    if (m_parameterSet.size() < 6
        || !videoheaders::ReadLog2MaxFrameNum(m_parameterSet.data() + 5,
                                              m_parameterSet.size() - 5, &log2))
        return 0;
    return log2;
}

bool CStreamAnalyze::AppendWidened(const uint8_t *unit, const UnitNals &nals, size_t length)
{
    // Counts one extra byte for each NAL unit, the most that widening 3-byte start codes can add.
    if (m_frame.size() + length + size_t(nals.count) > MaxBufferedBytes) {
        PLUG_LOG(4, "stream %d: an access unit passes %u bytes and is dropped", m_handle,
                 unsigned(MaxBufferedBytes));
        StartAfresh();
        return false;
    }
    static const uint8_t zero = 0;
    for (int i = 0; i < nals.count; ++i) {
        const uint8_t *nal = unit + nals.offsets[i];
        const size_t nalLength = nals.offsets[i + 1] - nals.offsets[i];
        // Every start code in a frame has 4 bytes.
        if (StartCodeLength(nal) == 3 && !m_frame.append(&zero, 1))
            return false;
        if (!m_frame.append(nal, nalLength))
            return false;
    }
    return true;
}

void CStreamAnalyze::ProcessUnit(const uint8_t *unit, const UnitNals &nals, size_t length)
{
    const size_t startCode = StartCodeLength(unit);
    const int nalType = unit[startCode] & 0x1F;
    const uint8_t *afterHeader = unit + startCode + 1;
    const size_t restLength = length - startCode - 1;
    const bool collecting = m_frame.size() > 0;

    if (IsParameterOrDelimiter(nalType)) {
        if (collecting && m_frameHasSlice) {
            EmitFrame();
            StartAfresh();
        }
        if (nalType == 7) {
            m_frameKey = 1;
            m_parameterSet.clear();
            static const uint8_t zero = 0;
            const size_t firstLength = nals.offsets[1];
            // Saved with a 4-byte start code, so that Log2MaxFrameNum finds the payload at a fixed
            // offset. If the copy fails, the set is left empty rather than partial.
            if ((startCode == 4 || m_parameterSet.append(&zero, 1))
                && !m_parameterSet.append(unit, firstLength))
                m_parameterSet.clear();
        }
        // A unit merged from short NAL units may hold the first slice as well: its frame_num
        // is the frame's; the parameter sets' bytes hold none.
        for (int i = 1; i < nals.count; ++i) {
            const uint8_t *nal = unit + nals.offsets[i];
            const size_t nalStartCode = StartCodeLength(nal);
            if (IsParameterOrDelimiter(nal[nalStartCode] & 0x1F))
                continue;
            const size_t nalLength = nals.offsets[i + 1] - nals.offsets[i];
            // Relies on the parameter set having been saved above: the width of frame_num comes
            // from the newest one.
            m_frameNum = videoheaders::ReadFrameNum(nal + nalStartCode + 1,
                                                    nalLength - nalStartCode - 1,
                                                    Log2MaxFrameNum());
            m_frameHasSlice = true;
            break;
        }
        AppendWidened(unit, nals, length);
        return;
    }

    const int frameNum = videoheaders::ReadFrameNum(afterHeader, restLength, Log2MaxFrameNum());
    // Slices of one picture share their frame_num, so a different value begins a new frame. This
    // must run before the new slice is appended.
    if (collecting && m_frameHasSlice && m_frameNum != frameNum) {
        EmitFrame();
        StartAfresh();
    }
    if (!m_frameHasSlice) {
        m_frameNum = frameNum;
        m_frameHasSlice = true;
    }
    // Comes last because a frame over the bound is reset in there, and the slice state set above
    // has to go with it.
    AppendWidened(unit, nals, length);
}

void CStreamAnalyze::StartAfresh()
{
    m_frame.clear();
    m_frameKey = 0;
    m_frameNum = -1;
    m_frameHasSlice = false;
}

void CStreamAnalyze::EmitFrame()
{
    const uint8_t *bytes = m_frame.data();
    const size_t length = m_frame.size();
    if (m_frameKey) {
        uint32_t width = 0;
        uint32_t height = 0;
        if (videoheaders::FindPictureSize(bytes, length, &width, &height)) {
            m_width = width;
            m_height = height;
        }
    }
    // No size is known until a key frame has given one, so frames before that are not sent. Later
    // frames reuse the last size found.
    if (m_width == 0)
        return;
    tqstream2::FrameInfo frame;
    frame.mediaKind = tqstream2::MEDIA_H264;
    frame.frameType = m_frameKey ? tqstream2::FRAME_KEY : tqstream2::FRAME_OTHER;
    frame.frameRate = uint8_t(m_frameRate);
    frame.width = uint16_t(m_width);
    frame.height = uint16_t(m_height);
    frame.sequence = m_sequence++;
    frame.seconds = int64_t(m_clock / 1000000);
    frame.microseconds = uint32_t(m_clock);
    frame.pieceCount = 1;
    // The piece points into m_frame, which must stay unchanged until Build returns.
    frame.pieces[0] = bytes;
    frame.lengths[0] = uint32_t(length);
    // The clock counts frames, not arrival times: at 25 frames a second each one adds 40000
    // microseconds.
    m_clock += uint64_t(1000000 / m_frameRate);
    m_builder.Build(frame);
}

int CStreamAnalyze::OnVideoFrame(const tqstream2::FrameInfo &frame, intptr_t)
{
    if (frame.frameType > tqstream2::FRAME_OTHER)
        return 1;
    IH264ToKorvListen *listener = m_registry->Listener();
    if (!listener)
        return 1;
    for (uint32_t i = 0; i < frame.pieceCount && i < tqstream2::PieceSlots; ++i) {
        // The same piece is offered until the listener returns non-zero, which keeps the pieces
        // complete and in order. The feeding thread waits here meanwhile.
        while (!listener->OnVideoData(m_handle, frame.frameRate, frame.seconds,
                                      frame.microseconds, 0, frame.pieces[i],
                                      int(frame.lengths[i]))) {
        }
    }
    return 1;
}

int CStreamAnalyze::OnAudioFrame(const tqstream2::FrameInfo &frame, intptr_t)
{
    IH264ToKorvListen *listener = m_registry->Listener();
    if (!listener)
        return 1;
    const uint8_t format[4] = {frame.mediaKind, frame.frameType, frame.frameRate, 0};
    for (uint32_t i = 0; i < frame.pieceCount && i < tqstream2::PieceSlots; ++i) {
        while (!listener->OnAudioData(m_handle, format, frame.seconds, frame.microseconds, 0,
                                      frame.pieces[i], int(frame.lengths[i]))) {
        }
    }
    return 1;
}
