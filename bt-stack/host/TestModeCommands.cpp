// quenta-host's controller test functions. Functions are numbers, their parameters hexadecimal
// bytes; a device is AA:BB:CC:DD:EE:FF (most significant byte first) or "-" for none.

#include "TestModeCommands.h"

#include "CommandTable.h"

#include <quenta/quenta_exttest.h>

#include <algorithm>
#include <vector>

namespace quenta::host {
namespace testmode {
namespace {

decltype(&QUENTA_ExtTest) extTest = nullptr;

// "test <function> [device|-] [hex bytes]".
bool test(std::istringstream& words, std::ostream& out)
{
    unsigned function = 0;
    std::string device;
    if (!(words >> function)) {
        out << "test: give a function number" << std::endl;
        return true;
    }
    words >> device;
    bdAddr address{};
    const bool withDevice = parseDeviceAddress(device, address);
    // The all-zero device ("any") is written 00:00:00:00:00:00 and carries type 0.
    if (withDevice && device == "00:00:00:00:00:00") {
        address.addr[6] = 0;
    }
    const std::vector<uint8_t> params = readHexBytes(words);
    replyNamed(out, "test",
               extTest(function, withDevice ? &address : nullptr, static_cast<uint16_t>(params.size()),
                       params.empty() ? nullptr : params.data()));
    return true;
}

} // namespace
} // namespace testmode

bool bindTestModeCommands(void* library)
{
    return bindSymbolsOrReport(library, {{testmode::extTest, "QUENTA_ExtTest"}});
}

bool runTestModeCommand(const std::string& command, std::istringstream& words, std::ostream& out)
{
    return runCommand({{"test", testmode::test}}, command, words, out);
}

bool describeTestModeEvent(uint32_t event, const void* param, std::ostream& line)
{
    if (event != QUENTA_EVENT_EXT_TEST_RESULT) {
        return false;
    }
    const auto* result = static_cast<const QUENTA_ExtTestResult_t*>(param);
    line << " kind " << result->kind << " type " << static_cast<unsigned>(result->vendorEventType) << " length "
         << static_cast<unsigned>(result->dataLength) << " data";
    writeHexBytes(line, result->data, std::min<size_t>(result->dataLength, sizeof result->data));
    return true;
}

} // namespace quenta::host
