#pragma once

// One stream's parser: raw H.264 bytes in, TQAV frames out in three pieces (header, access
// unit, trailer). Bytes are cut at start codes, so any split of a stream gives the same frames;
// a frame leaves when the next one begins, or when the source says its access unit ended.

#include "BaseTool.h"

#include "tqstream2/stream_build.h"

class CStreamAnalyzeMap;

class CStreamAnalyze : public tqstream2::build_listener, public BQ_IAddRefAble
{
public:
    // Input and frame buffers stop here: the frame reader's bound.
    static constexpr size_t MaxBufferedBytes = 8 * 1024 * 1024;
    // Units shorter than this are merged with the following NAL units.
    static constexpr size_t MinUnitBytes = 256;

    CStreamAnalyze(int handle, CStreamAnalyzeMap *registry);

    void InputData(const uint8_t *data, size_t length);
    // What came is a whole access unit's end: the frame leaves now.
    void EndAccessUnit();
    void Reset() { m_inputFormat = 0; }

    int OnVideoFrame(const tqstream2::FrameInfo &frame, intptr_t context) override;
    int OnAudioFrame(const tqstream2::FrameInfo &frame, intptr_t context) override;

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t Sequence() const { return m_sequence; }
    uint64_t Clock() const { return m_clock; }

private:
    struct UnitNals
    {
        static constexpr int Capacity = 96;
        size_t offsets[Capacity + 1];
        int count = 0;
    };

    void CutUnits();
    // The NAL units collected in m_unit, up to end, as one unit.
    void ProcessMergedUnit(const uint8_t *bytes, size_t end);
    void ProcessUnit(const uint8_t *unit, const UnitNals &nals, size_t length);
    bool AppendWidened(const uint8_t *unit, const UnitNals &nals, size_t length);
    void EmitFrame();
    void EmitAtNextFrameStart(const uint8_t *bytes, size_t size);
    void StartAfresh();
    int Log2MaxFrameNum() const;
    void DropInput(const char *why);

    int m_handle;
    CStreamAnalyzeMap *m_registry;
    int32_t m_inputFormat = 0;
    bt::byte_buffer m_input;
    bt::byte_buffer m_frame;
    uint8_t m_frameKey = 0;
    int32_t m_frameNum = -1;
    bool m_frameHasSlice = false; // the collected frame holds a slice, not only parameter sets
    bt::byte_buffer m_parameterSet;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    int32_t m_frameRate = 25;
    uint32_t m_sequence = 0;
    uint64_t m_clock = 0;
    tqstream2::stream_build m_builder;

    // Cutting state, as offsets into m_input: where the searched bytes end, where the NAL
    // being read began, and the NAL units of the unit being merged.
    size_t m_scanned = 0;
    size_t m_nalStart = 0;
    bool m_inNal = false;
    UnitNals m_unit;
};
