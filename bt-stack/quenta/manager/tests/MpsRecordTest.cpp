// The multi-profile SDP record: published at the start as a phone reads it, its scenario mask
// following the services that come and go, gone at the stop; the multi-device entry points answer
// without acting.

#include <stackkit/kit_control.h>
#include <stackkit/sdp_control.h>

#include <quenta/qjmgrmps.h>

#include "bt-stack/testing/PhoneFixture.h"

#include <vector>

namespace quenta::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

constexpr uint64_t kHandsFree = QJMGRMPS_MASK_HANDS_FREE;
constexpr uint64_t kPhonebook = QJMGRMPS_MASK_PHONEBOOK;

class MpsRecord : public PhoneFixture {
protected:
    // The head unit's record of the multi-profile class, as its SDP database holds it.
    Bytes record()
    {
        for (U32 i = 0; i < STACKKIT_LocalSdpRecordCount(); ++i) {
            Bytes bytes(512);
            bytes.resize(STACKKIT_LocalSdpRecord(i, bytes.data(), static_cast<U16>(bytes.size())));
            const Bytes mpsClass{0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x11, 0x3B};
            if (std::search(bytes.begin(), bytes.end(), mpsClass.begin(), mpsClass.end()) != bytes.end()) {
                return bytes;
            }
        }
        return {};
    }

    static Bytes withScenarios(uint64_t scenarios)
    {
        Bytes out{0x09, 0x02, 0x00, 0x0B};
        for (int i = 0; i < 8; ++i) {
            out.push_back(static_cast<uint8_t>(scenarios >> (56 - 8 * i)));
        }
        return out;
    }
};

QJMGRMPS_Service_t service(uint8_t id, uint32_t type, bool a2dpAndAvrcp = false)
{
    return QJMGRMPS_Service_t{QUENTA_ServiceId{id, type}, static_cast<Boolean>(a2dpAndAvrcp ? TRUE : FALSE)};
}

TEST_F(MpsRecord, TheRecordIsPublishedWithNoScenarioAndGoesAtTheStop)
{
    start();
    const Bytes bytes = record();
    ASSERT_FALSE(bytes.empty());
    // Its handle, then its attributes in order; no multi-device attribute 0x0201.
    const Bytes expected = {0x35, 0x2F, 0x09, 0x00, 0x00, 0x0A, bytes[6], bytes[7], bytes[8], bytes[9],
                            0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x11, 0x3B,
                            0x09, 0x00, 0x09, 0x35, 0x08, 0x35, 0x06, 0x19, 0x11, 0x3A, 0x09, 0x01, 0x00,
                            0x09, 0x02, 0x00, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0,
                            0x09, 0x02, 0x02, 0x09, 0x00, 0x06};
    EXPECT_EQ(bytes, expected);
    // A phone looking for the multi-profile class finds it.
    const Bytes query{0x35, 0x03, 0x19, 0x11, 0x3B, 0x02, 0x00, 0x35, 0x05, 0x0A, 0x00, 0x00, 0xFF, 0xFF, 0x00};
    Bytes answer(600);
    answer.resize(STACKKIT_LocalSdpQuery(query.data(), static_cast<U16>(query.size()), answer.data(),
                                         static_cast<U16>(answer.size())));
    ASSERT_GT(answer.size(), 10u);
    EXPECT_EQ(answer[0], 0x07);
    EXPECT_TRUE(std::search(answer.begin(), answer.end(), expected.begin() + 2, expected.end()) != answer.end());
    stop();
    EXPECT_TRUE(record().empty());
    EXPECT_EQ(STACKKIT_CallCount("SDP_RemoveRecord"), 1u);
}

TEST_F(MpsRecord, APhonesQueryOfTheHeadUnitFollowsTheProtocol)
{
    start();
    const auto ask = [](const Bytes& parms) {
        Bytes answer(600);
        answer.resize(STACKKIT_LocalSdpQuery(parms.data(), static_cast<U16>(parms.size()), answer.data(),
                                             static_cast<U16>(answer.size())));
        return answer;
    };
    const Bytes pattern{0x35, 0x03, 0x19, 0x11, 0x3B};
    const Bytes everything{0x35, 0x05, 0x0A, 0x00, 0x00, 0xFF, 0xFF};
    // In parts of at most 7 bytes, each asked for with the continuation state of the last.
    const Bytes whole = [&] {
        Bytes parms = concat({pattern, {0x02, 0x00}, everything, {0x00}});
        return ask(parms);
    }();
    ASSERT_EQ(whole[0], 0x07);
    const Bytes lists(whole.begin() + 7, whole.end() - 1);
    Bytes joined;
    Bytes continuation{0x00};
    for (int part = 0; part < 100; ++part) {
        const Bytes answer = ask(concat({pattern, {0x00, 0x07}, everything, continuation}));
        ASSERT_EQ(answer[0], 0x07);
        const size_t count = static_cast<size_t>(answer[5] << 8 | answer[6]);
        ASSERT_LE(count, 7u);
        joined.insert(joined.end(), answer.begin() + 7, answer.begin() + 7 + static_cast<long>(count));
        continuation.assign(answer.begin() + 7 + static_cast<long>(count), answer.end());
        if (continuation == Bytes{0x00}) {
            break;
        }
        ASSERT_EQ(continuation.size(), 3u);
    }
    EXPECT_EQ(joined, lists);
    struct Case {
        const char* name;
        Bytes parms;
        uint16_t error;
    };
    const Case cases[] = {
        {"a pattern that is no sequence", concat({{0x19, 0x11, 0x3B, 0x02, 0x00}, everything, {0x00}}), 0x0003},
        {"a maximum byte count below 7", concat({pattern, {0x00, 0x06}, everything, {0x00}}), 0x0003},
        {"an attribute list of text", concat({pattern, {0x02, 0x00, 0x35, 0x03, 0x25, 0x01, 0x41, 0x00}}), 0x0003},
        {"bytes after the continuation state", concat({pattern, {0x02, 0x00}, everything, {0x00, 0x00}}), 0x0003},
        {"a continuation state of another server", concat({pattern, {0x02, 0x00}, everything, {0x01, 0x07}}), 0x0005},
        {"a continuation beyond the answer", concat({pattern, {0x02, 0x00}, everything, {0x02, 0x40, 0x00}}), 0x0005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes answer = ask(c.parms);
        ASSERT_EQ(answer.size(), 7u);
        EXPECT_EQ(answer[0], 0x01);
        EXPECT_EQ(answer[5] << 8 | answer[6], c.error);
    }
}

TEST_F(MpsRecord, TheScenarioMaskFollowsTheServicesThatExist)
{
    start();
    const auto media = service(1, QUENTA_SERVICE_MEDIA_AUDIO, true);
    const auto plainMedia = service(2, QUENTA_SERVICE_MEDIA_AUDIO, false);
    const auto media2 = service(3, QUENTA_SERVICE_MEDIA_AUDIO, true);
    const auto call = service(4, QUENTA_SERVICE_CALL);
    const auto call2 = service(5, QUENTA_SERVICE_CALL);
    const auto pim = service(6, QUENTA_SERVICE_PIM);
    const auto message = service(7, QUENTA_SERVICE_MESSAGE);
    struct Step {
        const char* name;
        std::vector<QJMGRMPS_Service_t> services; // after the change
        QJMGRMPS_Service_t changed;
        bool add;
        bool updated;
        uint64_t scenarios;
    };
    const Step steps[] = {
        {"a media service alone", {media}, media, true, false, 0},
        {"the first hands-free service beside it", {media, call}, call, true, true, kHandsFree},
        {"a second hands-free service", {media, call, call2}, call2, true, false, kHandsFree},
        {"a phonebook service beside the media service", {media, call, call2, pim}, pim, true, true,
         kHandsFree | kPhonebook},
        {"another type", {media, call, call2, pim, message}, message, true, false, kHandsFree | kPhonebook},
        {"one of two hands-free services goes", {media, call2, pim, message}, call, false, false,
         kHandsFree | kPhonebook},
        {"the last hands-free service goes", {media, pim, message}, call2, false, true, kPhonebook},
        {"a hands-free service comes back", {media, pim, message, call}, call, true, true, kHandsFree | kPhonebook},
        {"a second full media service", {media, pim, message, call, media2}, media2, true, false,
         kHandsFree | kPhonebook},
        {"one of the two full media services goes", {pim, message, call, media2}, media, false, false,
         kHandsFree | kPhonebook},
        {"the last media service goes", {pim, message, call}, media2, false, true, 0},
        {"a media service without remote control", {pim, message, call, plainMedia}, plainMedia, true, false, 0},
        {"the phonebook service goes and comes beside it", {message, call, plainMedia}, pim, false, false, 0},
        {"a phonebook service beside media without remote control", {message, call, plainMedia, pim}, pim, true, true,
         kPhonebook},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const U32 unlocks = STACKKIT_CallCount("SDP_UnlockRecord updated");
        EXPECT_EQ(QJMGRMPS_UpdateScenarios(s.services.data(), static_cast<uint32_t>(s.services.size()),
                                           s.changed.serviceId, s.add ? TRUE : FALSE),
                  s.updated ? TRUE : FALSE);
        EXPECT_EQ(QJMGRMPS_Scenarios(), s.scenarios);
        const Bytes bytes = record();
        const Bytes scenarios = withScenarios(s.scenarios);
        EXPECT_TRUE(std::search(bytes.begin(), bytes.end(), scenarios.begin(), scenarios.end()) != bytes.end());
        EXPECT_EQ(STACKKIT_CallCount("SDP_UnlockRecord updated") - unlocks, s.updated ? 1u : 0u);
    }
    EXPECT_EQ(STACKKIT_CallCount("SDP_LockRecord"), STACKKIT_CallCount("SDP_UnlockRecord updated"));
}

TEST_F(MpsRecord, TheRegistryPathAndTheMultiDeviceEntryPointsChangeNothingOnTheirOwn)
{
    start();
    // No service has been created: a new hands-free service finds no media service beside it.
    EXPECT_EQ(QJMGRMPS_MDHandling_CheckForMpsRecordUpdate(QUENTA_ServiceId{1, QUENTA_SERVICE_CALL}, TRUE), FALSE);
    EXPECT_EQ(QJMGRMPS_Scenarios(), 0u);
    const bdAddr device = address(0x31);
    QJMGRMPS_MdHandlingStopStream(nullptr);
    QJMGRMPS_MdHandlingStartStream(nullptr);
    QJMGRMPS_MdHandlingHaltOrResumeStream(4);
    EXPECT_EQ(QJMGRMPS_MDHandling_CheckAudioState(&device), FALSE);
    EXPECT_EQ(QJMGRMPS_mdhandling_checkAudioStateId(QUENTA_ServiceId{1, QUENTA_SERVICE_MEDIA_AUDIO}), FALSE);
    // The record is published once, also when the settings step comes again.
    QJMGRMPS_MdHandlingAddSdpRecord(FALSE);
    EXPECT_EQ(STACKKIT_CallCount("SDP_AddRecord"), 1u);
    EXPECT_EQ(STACKKIT_CallCount("SDP_LockRecord"), 0u);
}

} // namespace
} // namespace quenta::test
