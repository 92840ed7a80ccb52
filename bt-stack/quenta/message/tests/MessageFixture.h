#pragma once

// The message tests' fixture: the library started once per suite (MessageLibrary), two phones'
// addresses and MAS records, channels created and connected to the scripted phone, and waits that
// move the library's clock.

#include "bt-stack/quenta/message/tests/MessageLibrary.h"

#include <algorithm>
#include <iostream>
#include <iterator>

namespace quenta::test
{

inline const uint8_t kPhone[7] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x00};
inline const uint8_t kOtherPhone[7] = {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x00};
constexpr uint32_t kEventReport12 = 1u << 7;
constexpr uint32_t kExtendedReport11 = 1u << 6;
constexpr uint32_t kFiltering = 1u << 17;
constexpr uint32_t kOwnerStatus = 1u << 21;

inline std::string fixture(const char* name)
{
    std::ifstream in(std::string(QUENTA_MESSAGE_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline QUENTA_ServiceId sid(uint8_t id)
{
    return QUENTA_ServiceId{id, QUENTA_SERVICE_MESSAGE};
}

inline void addInstance(const uint8_t* phone, uint8_t id, uint8_t types, uint32_t features, const char* name = "SMS/MMS")
{
    MapSdpRecord record{};
    record.masInstanceId = id;
    std::snprintf(record.serviceName, sizeof record.serviceName, "%s", name);
    record.profileVersion = 0x0104;
    record.supportedMessageTypes = types;
    record.supportedFeatures = features;
    STACKKIT_MapAddInstance(phone, &record);
}

class MessageFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MessageLibrary::get().start(); }
    static void TearDownTestSuite() { MessageLibrary::get().stop(); }

    void SetUp() override
    {
        lib().forget();
        lib().hold(false);
        STACKKIT_MapReset();
    }

    void TearDown() override
    {
        if (HasFailure() && getenv("MSG_TEST_LOG") != nullptr) {
            std::cerr << lib().logText();
        }
        while (lib().releaseOne() != QJSTATUS_NO_ACTION) {
        }
        lib().hold(false);
        for (uint8_t id = 0; id < QJMSG_NUMBER_OF_CHANNELS; ++id) {
            const size_t before = lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).size();
            if (QJMSG_ServiceDisconnect(sid(id)) == QJSTATUS_OK) {
                EXPECT_TRUE(
                    advanceUntil([&] { return lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).size() > before; }, 100));
            }
        }
        // A channel's deleted event comes on the library's event lane after its delete returns:
        // the case waits for those of its channels, as one delivered late would land among the
        // next case's events after its SetUp forgot the old ones.
        const size_t deletedBefore = lib().events(QUENTA_EVENT_SERVICE_DELETED).size();
        size_t deleted = 0;
        for (uint8_t id = 0; id < QJMSG_NUMBER_OF_CHANNELS; ++id) {
            QJSTATUS_t status = QJSTATUS_ERROR;
            advanceUntil(
                [&] {
                    status = QJMSG_ServiceDelete(sid(id));
                    return status != QJSTATUS_NOT_ALLOWED;
                },
                100, 20000);
            deleted += status == QJSTATUS_OK ? 1 : 0;
        }
        EXPECT_TRUE(
            waitFor([&] { return lib().events(QUENTA_EVENT_SERVICE_DELETED).size() >= deletedBefore + deleted; }));
        EXPECT_THAT(lib().logView(), ::testing::Not(zorv::test::Logged("Assert failed")));
    }

    static MessageLibrary& lib() { return MessageLibrary::get(); }

    uint8_t create()
    {
        QJMSG_ServiceSettings settings{};
        QUENTA_ServiceId id{255, 0};
        EXPECT_EQ(QJMSG_ServiceCreate(&settings, &id, 0x4242), QJSTATUS_OK);
        return id.id;
    }

    // Connects the channel to the phone and waits for the connected event and the set-up's end.
    void connect(uint8_t id, const uint8_t* phone = kPhone)
    {
        const size_t before = lib().events(QUENTA_EVENT_SERVICE_CONNECTED).size();
        ASSERT_EQ(QJMSG_ServiceConnect(sid(id), phone), QJSTATUS_OK);
        ASSERT_TRUE(advanceUntil([&] { return lib().events(QUENTA_EVENT_SERVICE_CONNECTED).size() > before; }));
        settle();
    }

    // Lets queued commands and the phone's answers run out, moving the clock on by `ms`.
    void settle(uint32_t ms = 200, uint32_t stepMs = 10)
    {
        stepClockUntil([] { return false; }, ms, stepMs);
        waitFor(librarySettled);
    }

    bool resultArrives(uint32_t fid, size_t count = 1)
    {
        return advanceUntil([&] { return lib().results(fid).size() >= count; });
    }

    static std::vector<std::string> requestsFrom(size_t from, const uint8_t* phone = kPhone)
    {
        const std::vector<std::string> all = phoneRequests(phone);
        return from < all.size() ? std::vector<std::string>(all.begin() + static_cast<long>(from), all.end())
                                 : std::vector<std::string>{};
    }

    static std::string concatenated(const std::vector<MsgEvent>& records, uint32_t kind)
    {
        std::string out;
        for (const MsgEvent& e : records) {
            if (e.kind == kind) {
                out += e.data;
            }
        }
        return out;
    }
};

} // namespace quenta::test
