// The SCO manager's entry points for audio carried through the stack over HCI, a configuration
// this library is not built for: each says so in the log and does nothing.

#include <quenta/qjlog.h>
#include <quenta/qjscomgr.h>

namespace quenta::sco {

extern "C" {

QJ_API void QJSCOMGR_InitStackAudio(void) {}

} // extern "C"

namespace {
uint32_t wrongConfiguration()
{
    QJLOG_Log(QJLOG_LEVEL_ERROR, 74, __FILE__, __func__, __LINE__,
              "Function called in wrong configuration. Enable_Stack_And_PCMbuf as SCO_AUDIO_MODE for stack routed sco "
              "audio");
    return 0;
}
} // namespace

extern "C" {

QJ_API uint32_t QJSCOMGR_EnableStackAudio(void*)
{
    return wrongConfiguration();
}

QJ_API uint32_t QJSCOMGR_StopStackAudio(void*)
{
    return wrongConfiguration();
}

QJ_API uint32_t QJSCOMGR_WriteStackRxPacket(void*)
{
    return wrongConfiguration();
}

QJ_API uint32_t QJSCOMGR_StackPacketSent(void*)
{
    return wrongConfiguration();
}

QJ_API uint32_t QJSCOMGR_SetStackOutputVolume(void*)
{
    return wrongConfiguration();
}

} // extern "C"
} // namespace quenta::sco
