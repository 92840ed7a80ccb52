// Feeds an arbitrary owner status from a MAP phone to the message service: the library runs once
// against the fake controller, one channel is connected to a phone's message instance that offers
// the owner status, and each input is the phone's answer to the application's request for it
// (availability, chat state, presence text, last activity); the service reads the last activity's
// date, time and zone itself. A request that never completes is a fault as much as a crash is.
//
// Input: availability, chat state, then the presence text and the last activity, split at the
// first zero byte.

#include "bt-stack/quenta/message/tests/MessageFixture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace quenta::test;

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

class MapHarness : public MessageFixture {
public:
    void TestBody() override {}

    void begin()
    {
        SetUpTestSuite();
        SetUp();
        addInstance(kPhone, 0, 0x10, 0x7F | kOwnerStatus | kFiltering);
        id_ = create();
        connect(id_);
        if (HasFailure()) {
            fault("the message channel did not connect");
        }
        lib().forget();
    }

    void run(const uint8_t* data, size_t size)
    {
        if (size < 2) {
            return;
        }
        const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
        const size_t split = rest.find('\0');
        const std::string text = rest.substr(0, split);
        const std::string lastActivity = split == std::string::npos ? std::string() : rest.substr(split + 1);
        STACKKIT_MapSetOwnerStatus(kPhone, 0, data[0], text.c_str(), lastActivity.c_str(), data[1]);
        if (QJMSG_GetOwnerStatus(sid(id_), 0, "") != QJSTATUS_OK) {
            fault("the owner status request was refused on a connected channel");
        }
        if (!resultArrives(QJMSG_FID_GET_OWNER_STATUS)) {
            fault("the owner status request was never completed");
        }
        settle(20);
        while (lib().releaseOne() != QJSTATUS_NO_ACTION) {
        }
        lib().forget();
    }

private:
    uint8_t id_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MapHarness* harness = [] {
        auto* h = new MapHarness;
        h->begin();
        // The library runs for every input and is never stopped: at the process's end it would
        // go on beside objects already gone (its reader reports the controller's line that the
        // end hangs up), so the process ends here, before any of them goes.
        std::atexit([] {
            std::fflush(nullptr);
            std::_Exit(0);
        });
        return h;
    }();
    harness->run(data, size);
    return 0;
}
