/*
 * Ties the voice-talk module to its engine under module id ENGINE_MODULE_VOICE_TALK.
 */
#include "CVoiceTalkProcessor.h"

namespace engine {

CVoiceTalkProcessor::CVoiceTalkProcessor(CoreEngine &engine) : CEngineModule(engine, ENGINE_MODULE_VOICE_TALK)
{
}

} // namespace engine
