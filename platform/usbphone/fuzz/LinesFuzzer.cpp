// Lines from outside into the USB phone stand-in (its control commands and the scripted bus's
// requests) and the bus's answers into the daemon's back end: whatever comes, a line is answered
// or dropped, never a crash.
#include "platform/usbphone/BusLines.h"
#include "platform/usbphone/Phone.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

usbphone::Phone& phone()
{
    // The tree is written below a folder of this run; the uevents go to a socket nobody binds;
    // the dropped lines are told nowhere, as nearly every input is one.
    static const std::string root = [] {
        char folder[] = "/tmp/usbphone-fuzz-XXXXXX";
        const char* made = ::mkdtemp(folder);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    static usbphone::Phone instance({root, root + "/uevents", 1, nullptr});
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    phone().command(line.substr(0, line.find('\n')));
    usbphone::parseControlAnswer(line, 64);
    return 0;
}
