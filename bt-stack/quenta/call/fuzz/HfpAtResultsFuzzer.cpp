// Feeds arbitrary AT result lines from a phone to the call service: the library runs once against
// the fake controller, one channel is connected to the scripted audio gateway with the forwarding
// of the phone's results on, and each input makes the phone send one line: an unsolicited result,
// the answer to one of the application's call requests (the gateway answers the request's command
// with the input's line, then OK), or its list of character sets, which the channel reads at its
// connection's set-up (the channel connects again for it). The channel stays connected from one
// input to the next otherwise, so that an input costs a few stack passes. A request refused on a
// connected channel, one never ended, or a connection whose set-up never ends, is a fault as much
// as a crash is.
//
// Input: one byte choosing the line's kind (0 unsolicited, 1 to 8 the answer to call request 0 to
// 7, 9 the character sets), then the line's bytes.

#include "bt-stack/quenta/call/tests/CallLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace quenta::test;

const uint8_t kGateway[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00};
constexpr uint8_t kKinds = 10;
constexpr uint8_t kCharsets = 9;

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

CallLibrary& lib()
{
    return CallLibrary::get();
}

// An input's work is a few stack passes of some microseconds: the harness looks far more often
// than the tests' waits do.
constexpr std::chrono::microseconds kPoll{50};

template <typename Predicate>
bool until(Predicate predicate)
{
    return zorv::test::waitFor(predicate, zorv::test::kEventLimit, kPoll);
}

template <typename Predicate>
bool stepUntil(Predicate predicate, uint64_t limitMs, uint64_t stepMs = 10)
{
    return stepClockUntil(predicate, limitMs, stepMs, kPoll);
}

void settle(uint32_t ms, uint64_t stepMs = 10)
{
    stepUntil([] { return false; }, ms, stepMs);
    if (!until(librarySettled)) {
        fault("the library did not settle");
    }
}

class HfpHarness {
public:
    void begin()
    {
        lib().start();
        if (QJCALL_Init(1023) != QJSTATUS_OK) {
            fault("the call service did not start");
        }
        QJCALL_ServiceSettings settings{};
        QJCALL_GetDefaultServiceSettings(&settings);
        settings.forwardAtData = 1;
        QUENTA_ServiceId id{255, 0};
        if (QJCALL_ServiceCreate(&settings, &id, 0x1234) != QJSTATUS_OK) {
            fault("the call channel was not created");
        }
        id_ = id.id;
        connect();
    }

    void run(const uint8_t* data, size_t size)
    {
        if (size < 1) {
            return;
        }
        const uint8_t kind = data[0] % kKinds;
        const auto* text = reinterpret_cast<const char*>(data + 1);
        const auto length = static_cast<U16>(std::min<size_t>(size - 1, 0xFFFF));
        // Each input starts with empty records, so that neither the events nor the gateway's lines
        // grow over a run.
        lib().forget();
        STACKKIT_AgForgetReceived();
        if (kind == 0) {
            STACKKIT_AgResult(text, length);
            settle(20);
        } else if (kind == kCharsets) {
            STACKKIT_AgSetCharsets(std::string(text, length).c_str());
            reconnect();
        } else {
            request(static_cast<uint32_t>(kind - 1), text, length);
        }
        // A line may make the library drop the link (that is no fault): the next input finds the
        // channel connected again.
        if (!lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty()) {
            settle(20);
            connect();
        }
    }

private:
    void connect()
    {
        lib().forget();
        STACKKIT_AgForgetReceived();
        if (QJCALL_ServiceConnect(id_, kGateway) != QJSTATUS_OK ||
            !until([] { return !lib().events(QUENTA_EVENT_SERVICE_CONNECTED).empty(); })) {
            fault("the call channel did not connect");
        }
        // The set-up's last question is the character sets; the selection that follows it, when the
        // phone named one the channel writes, is let run out. Its steps are hundreds of
        // milliseconds apart: the clock moves in steps of that size.
        if (!stepUntil([] { return agGot("AT+CSCS=?"); }, 30000, 100)) {
            fault("the connection's set-up did not reach the character sets");
        }
        settle(100, 100);
    }

    void reconnect()
    {
        if (QJCALL_ServiceDisconnect(id_) != QJSTATUS_OK ||
            !stepUntil([] { return !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }, 30000)) {
            fault("the call channel did not disconnect");
        }
        settle(20);
        connect();
    }

    // The gateway answers the request's question with the input's line and ends it with OK; the
    // request must end then.
    void request(uint32_t type, const char* text, U16 length)
    {
        static const char* const kQuestions[] = {"AT+COPS?", "AT+CNUM", "AT+CGMR", "AT+CGMM",
                                                 "AT+CGMI",  "AT+CGSN", "AT+CREG?", "AT+CEER"};
        STACKKIT_AgAnswerNext(kQuestions[type], text, length);
        if (QJCALL_CallRequest(id_, type, nullptr) != QJSTATUS_OK) {
            fault("a call request was refused on a connected channel");
        }
        if (!stepUntil([] {
                return !lib().results(QJCALL_FID_CALL_REQUEST).empty() ||
                       !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty();
            }, 30000)) {
            fault("a call request answered OK never ended");
        }
        settle(0);
    }

    uint8_t id_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static HfpHarness* harness = [] {
        auto* h = new HfpHarness;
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
