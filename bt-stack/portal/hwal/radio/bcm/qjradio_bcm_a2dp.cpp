// The A2DP streaming hint: the controller is told when streaming starts and stops on a link.

#include <stackkit/me.h>

#include <quenta/qjlog.h>
#include <quenta/qjradio.h>
#include <quenta/qjutils.h>

#include "portal/hwal/radio/bcm/bcm_internal.h"

#include <atomic>

namespace quenta::a2dp {

using namespace quenta::radio;
namespace {

// Opening a stream stores the configuration's hint; an audio start or stop on a link then sends
// one four-byte vendor command built from the link's handle, the new state and that stored hint.
// The open therefore has to come before the audio connection for its hint to count.
constexpr uint16_t kOpA2dpHint = 0xFD1A;

std::atomic<uint16_t> a2dpHint{0};

QJSTATUS_t a2dp_send_hci_command(const uint8_t params[4])
{
    // Until the kit is up nothing is sent, and sendHint only logs the error.
    if (ME_GetStackInitState() != 1) {
        return QJSTATUS_ERROR;
    }
    return QJUTILS_ConvertBlueSdkStatus(sendKitCommand(kOpA2dpHint, params, 4, nullptr, nullptr));
}

void sendHint(const char* function, uint16_t hciHandle, uint8_t started)
{
    QJLOG_Log(QJLOG_LEVEL_DEBUG, kModule, __FILE__, function, __LINE__, "%s hciHandle 0x%04x", function, hciHandle);
    // Handle 0x0123 starting with hint 0 gives 23 01 01 01; a nonzero hint makes the last byte 0.
    const uint8_t params[4] = {static_cast<uint8_t>(hciHandle & 0xFF), static_cast<uint8_t>(hciHandle >> 8), started,
                               static_cast<uint8_t>(a2dpHint.load() == 0 ? 1 : 0)};
    const QJSTATUS_t status = a2dp_send_hci_command(params);
    if (status != QJSTATUS_OK) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModule, __FILE__, function, __LINE__, "Error in a2dp_send_hci_command %d",
                  static_cast<int>(status));
    }
}

} // namespace


extern "C" {

QJ_API void QJRADIO_A2dpOpened(const sbcConfig* config)
{
    // A null config leaves the hint of the previous open in force.
    if (config != nullptr) {
        a2dpHint = config->hint;
    }
}

QJ_API void QJRADIO_A2dpClosed(void) {}

QJ_API void QJRADIO_A2dpAudioConnected(uint16_t hciHandle)
{
    sendHint(__func__, hciHandle, 1);
}

QJ_API void QJRADIO_A2dpAudioDisconnected(uint16_t hciHandle)
{
    sendHint(__func__, hciHandle, 0);
}

} // extern "C"

} // namespace quenta::a2dp
