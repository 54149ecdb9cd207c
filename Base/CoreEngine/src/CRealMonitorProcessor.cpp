/*
 * Gives the live-view module its module id and fixed answers to the direct operations. Nothing is
 * written through the output pointers, so callers must check the result before they use a colour,
 * volume, size or rate.
 */
#include "CRealMonitorProcessor.h"

namespace engine {

// Until live channels exist every look-up finds nothing, which each operation answers with -1.

CRealMonitorProcessor::CRealMonitorProcessor(CoreEngine &engine)
    : CEngineModule(engine, ENGINE_MODULE_LIVE_VIEW)
{
}

int CRealMonitorProcessor::SetVideoColor(const char *, int, int, int, int, int) { return -1; }
int CRealMonitorProcessor::GetVideoColor(const char *, int, int *, int *, int *, int *)
{
    return -1;
}
int CRealMonitorProcessor::OpenSound(const char *, int *, int, int *) { return -1; }
int CRealMonitorProcessor::CloseSound(const char *, int, int) { return -1; }
// As a bare condition -1 counts as true, so the result has to be compared with 0.
int CRealMonitorProcessor::HasLiveChannel(const char *, int, int) { return -1; }
int CRealMonitorProcessor::SetVolume(const char *, int, int, int) { return -1; }
int CRealMonitorProcessor::GetVolume(const char *, int, int, int *) { return -1; }
int CRealMonitorProcessor::GetVideoSize(int, int *, int *, int *) { return -1; }
int CRealMonitorProcessor::GetStreamFlux(int, const char *, int, int *, int *) { return -1; }
int CRealMonitorProcessor::GetPlayState(int, int *, int *) { return -1; }

} // namespace engine
