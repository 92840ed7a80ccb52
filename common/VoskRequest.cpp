// The display names of the client interface's requests and reports, for the log.
#include "common/VoskRequest.h"

#include <iterator>

namespace {

template <typename Table>
const char* nameOf(const Table& table, uint32_t value)
{
    const std::size_t count = std::size(table);
    return value < count ? table[value] : table[count - 1];
}

constexpr const char* kAppRequestNames[] = {
    "(CLI_REQ_START)",   "(CLI_REQ_STOP)",     "(CLI_REQ_ABORT)",
    "(CLI_REQ_DELETE)",  "(CLI_REQ_DELETE_FROM_BT)", "(CLI_REQ_REJECT)",
    "(CLI_REQ_PRIORITIZE)", "(CLI_REQ_SUSPEND)", "(CLI_REQ_CHECK_BT_REACHED_MAX_PAIRED)",
    "(CLI_REQ_CHECK_BT_PAIRED)", "(CLI_REQ_MAX)"};

constexpr const char* kVoskRequestNames[] = {
    "(VOSK_REQ_FIND_TECHNOLOGY)", "(VOSK_REQ_SESSION_CONNECT)", "(VOSK_REQ_IAP2_CONNECT)",
    "(VOSK_REQ_SESSION_DISCONNECT)", "(VOSK_REQ_IAP2_DISCONNECT)", "(VOSK_REQ_CONNECT_ABORT)",
    "(VOSK_REQ_CHECK_CAPABILITY)", "(VOSK_REQ_FACTORY_RESET)", "(VOSK_REQ_DEVICE_REMOVE)",
    "(VOSK_REQ_EMERGENCY_CALL)", "(VOSK_REQ_SESSION_DISABLE)", "(VOSK_REQ_SESSION_ENABLE)",
    "(VOSK_REQ_RESTART)", "(VOSK_REQ_MAX)"};

constexpr const char* kCoreInfoNames[] = {
    "(COREINFO_ACTION_COMPLETE)", "(COREINFO_ROLESWITCH_STARTED)", "(COREINFO_BT_MAC)",
    "(COREINFO_WIFI_MAC)", "(COREINFO_FRIENDLY_NAME)", "(COREINFO_CAPABILITY)",
    "(COREINFO_WAIT_FOR_USER)", "(COREINFO_USB_SERIAL)", "(COREINFO_MAX)"};

} // namespace

const char* getAppRequestName(APP_REQUEST_e request) { return nameOf(kAppRequestNames, request); }

const char* getVoskRequestName(VOSK_REQUEST_e request) { return nameOf(kVoskRequestNames, request); }

const char* getCoreInfoName(CORE_INFO_e info) { return nameOf(kCoreInfoNames, info); }
