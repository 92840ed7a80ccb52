// Feeds arbitrary SDP data from a phone to the remote service check: the library runs once
// against the fake controller with one simulated phone, and each input gives that phone's SDP
// server its records (its Device ID record among them, which the Device ID query reads), or the
// raw attribute bytes of its first answer, and the check's options; the check then runs through
// the manager's own entry point. A check that never ends, or blocks of its events that are not
// given back, are faults as much as a crash is.
//
// Input: one byte of options (bit 0 extensive, with the details and the Device ID; bit 1 the last
// check on the link; bit 2 the application's patterns are given), then chunks of a kind byte
// (0 a record, 1 the raw first answer, 2 the application's patterns), a 16-bit big-endian length
// and that many bytes.

#include <stackkit/sdp_control.h>

#include <quenta/qjutils.h>
#include <quenta/quenta_servicecheck.h>

#include "bt-stack/testing/PhoneFixture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using quenta::test::SeenEvent;

class ServiceCheckHarness : public quenta::test::PhoneFixture {
public:
    void TestBody() override {}

    void begin()
    {
        SetUp();
        addPhone(phone_);
        start();
        if (!QJMGR_IsStateActive()) {
            std::fprintf(stderr, "the library did not start\n");
            std::abort();
        }
    }

    void run(const uint8_t* data, size_t size)
    {
        if (size < 1) {
            return;
        }
        const uint8_t options = data[0];
        std::vector<uint8_t> patterns;
        bool hasPatterns = false;
        STACKKIT_PhoneClearSdpRecords(phone_.addr);
        for (size_t at = 1; at + 3 <= size;) {
            const uint8_t kind = data[at];
            const size_t length = std::min<size_t>(QJUTILS_LoadBE16(data + at + 1), size - at - 3);
            const uint8_t* bytes = data + at + 3;
            at += 3 + length;
            switch (kind % 3) {
            case 0:
                (void)STACKKIT_PhoneAddSdpRecord(phone_.addr, bytes, static_cast<U16>(length));
                break;
            case 1:
                STACKKIT_PhoneSdpNextAnswer(phone_.addr, STACKKIT_SDP_ANSWER_RAW, bytes, static_cast<U16>(length), 0);
                break;
            default:
                patterns.assign(bytes, bytes + std::min<size_t>(length, 255));
                hasPatterns = true;
                break;
            }
        }
        QUENTA_ServiceSearchPattern_t pattern{};
        pattern.length = static_cast<uint8_t>(patterns.size());
        pattern.pPattern = patterns.data();
        const size_t before = count(QUENTA_EVENT_SERVICE_CHECK_COMPLETE);
        const QJSTATUS_t status =
            QUENTA_ServiceCheck(&phone_, 0xFFFFFFFF, (options & 4) != 0 && hasPatterns ? &pattern : nullptr,
                                (options & 1) != 0 ? TRUE : FALSE, (options & 2) != 0 ? TRUE : FALSE);
        if (status == QJSTATUS_OK &&
            !advanceUntil([&] { return count(QUENTA_EVENT_SERVICE_CHECK_COMPLETE) > before; }, 60000)) {
            std::fprintf(stderr, "the service check never ended\n");
            std::abort();
        }
        // A scripted answer the check did not ask for is not left for the next input.
        STACKKIT_PhoneSdpNextAnswer(phone_.addr, 0, nullptr, 0, 0);
        releaseBlocks();
    }

private:
    static void release(void* block)
    {
        if (block != nullptr && QUENTA_DataRelease(block) != QJSTATUS_OK) {
            std::fprintf(stderr, "a block of an event was not the library's to take back\n");
            std::abort();
        }
    }

    // Gives back the blocks the events carried, as an application does, and forgets the events.
    static void releaseBlocks()
    {
        std::vector<SeenEvent> events;
        {
            std::lock_guard<std::mutex> lock(quenta::test::recorder().mutex);
            events.swap(quenta::test::recorder().events);
            quenta::test::recorder().log.clear();
        }
        for (const SeenEvent& e : events) {
            if (e.event == QUENTA_EVENT_SERVICE_FOUND) {
                const auto f = e.as<QUENTA_ServiceFound_t>();
                release(const_cast<QUENTA_ServicePatterns_t*>(f.pattern));
                release(f.extInfo);
                release(f.deviceIdInfo);
            } else if (e.event == QUENTA_EVENT_SERVICE_CHECK_COMPLETE) {
                release(const_cast<QUENTA_ServicePatterns_t*>(e.as<QUENTA_ServiceCheckComplete_t>().patterns));
            }
        }
    }

    const bdAddr phone_ = quenta::test::address(0x0C);
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ServiceCheckHarness* harness = [] {
        auto* h = new ServiceCheckHarness;
        h->begin();
        return h;
    }();
    harness->run(data, size);
    return 0;
}
