/*
 * Gives the playback module its module id and a constant answer for each operation. No method
 * reads its arguments, keeps state or writes through a pointer, so outputs hold whatever the
 * caller put there and the return value must be tested first.
 */
#include "CPlaybackProcessor.h"

namespace engine {

// Until playback channels and file players exist every look-up finds nothing, which each
// operation answers with its failure value.

CPlaybackProcessor::CPlaybackProcessor(CoreEngine &engine)
    : CEngineModule(engine, ENGINE_MODULE_PLAYBACK)
{
}

int CPlaybackProcessor::OpenSound(int) { return -1; }
int CPlaybackProcessor::CloseSound(int) { return -1; }
int CPlaybackProcessor::SetVolume(int, int) { return -1; }
int CPlaybackProcessor::GetVolume(int, int *) { return -1; }
int CPlaybackProcessor::GetSoundOwner(int, int *, char *, int *) { return -1; }
int CPlaybackProcessor::GetVideoSize(int, int *, int *, int *) { return -1; }
int CPlaybackProcessor::GetStreamFlux(int, int *, int *) { return -1; }
int CPlaybackProcessor::PlaybackFast(int) { return -1; }
int CPlaybackProcessor::PlaybackSlow(int) { return -1; }
int CPlaybackProcessor::PlaybackNormal(int) { return -1; }
int CPlaybackProcessor::PlaybackStep(int, int) { return -1; }
// The rate and the error share one return value, so a caller must rule out -1 before using it as a
// frame rate.
int CPlaybackProcessor::GetPlaybackFrameRate(int) { return -1; }
int CPlaybackProcessor::OpenLocalFile(int, const char *, int) { return -1; }
int CPlaybackProcessor::CloseLocalFile(int) { return -1; }
int CPlaybackProcessor::LocalFilePause(int) { return -1; }
int CPlaybackProcessor::LocalFileFast(int) { return -1; }
int CPlaybackProcessor::LocalFileSlow(int) { return -1; }
int CPlaybackProcessor::LocalFileNormal(int) { return -1; }
int CPlaybackProcessor::LocalFileStep(int, int) { return -1; }
// Failure has to be false here, because -1 converted to bool would be true.
bool CPlaybackProcessor::SeekLocalFile(int, float) { return false; }
// A negative position marks failure, which keeps 0.0 free to mean the start of the file.
float CPlaybackProcessor::GetLocalFilePos(int) { return -1.0f; }
int CPlaybackProcessor::GetLocalFileTotalTime(int) { return -1; }
int CPlaybackProcessor::GetLocalFilePlayedTime(int) { return -1; }
int CPlaybackProcessor::SetLocalFileParam(int, int) { return -1; }
// None of the six outputs is written on this path.
int CPlaybackProcessor::GetPlayState(int, int, int *, int *, int *, int *, int *, int *)
{
    return -1;
}
int CPlaybackProcessor::RaiseFileEnd(int) { return -1; }
int CPlaybackProcessor::RaiseFileEvent(int) { return -1; }

} // namespace engine
