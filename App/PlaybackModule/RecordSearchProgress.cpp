#include "RecordSearchProgress.h"

void RecordSearchProgress::begin(int channels, int64_t nowMs)
{
    m_pending = channels;
    m_running = true;
    m_lastReplyMs = nowMs;
}

void RecordSearchProgress::page(int64_t nowMs)
{
    m_lastReplyMs = nowMs;
}

bool RecordSearchProgress::finish(int64_t nowMs)
{
    m_lastReplyMs = nowMs;
    --m_pending;
    if (m_pending > 0)
        return false;
    m_pending = 0;
    m_running = false;
    return true;
}

bool RecordSearchProgress::stalled(int64_t nowMs)
{
    if (!m_running || nowMs - m_lastReplyMs < kStallMs)
        return false;
    m_running = false;
    m_pending = 0;
    return true;
}
