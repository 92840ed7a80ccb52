// The remote service check against a simulated phone's SDP server: the request bytes on the
// wire, more records than one search counts, the application's patterns, the Device ID record,
// a link kept for the next check, a second check while one runs, malformed and failed answers,
// and a link that goes or a phone that stops answering.

#include <stackkit/sdp_control.h>

#include <quenta/quenta_servicecheck.h>

#include "bt-stack/testing/PhoneFixture.h"

#include <quenta/qjosal_heap.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace quenta::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes seq(const Bytes& content)
{
    Bytes out{0x35, static_cast<uint8_t>(content.size())};
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Bytes attribute(uint16_t id, const Bytes& value)
{
    return cat({{0x09, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)}, value});
}

Bytes uuid16(uint16_t uuid)
{
    return {0x19, static_cast<uint8_t>(uuid >> 8), static_cast<uint8_t>(uuid)};
}

Bytes text(const std::string& s)
{
    Bytes out(s.size() + 2);
    out[0] = 0x25;
    out[1] = static_cast<uint8_t>(s.size());
    std::copy(s.begin(), s.end(), out.begin() + 2);
    return out;
}

// A record of an RFCOMM service: its class, channel, profile version and name.
Bytes rfcommRecord(uint16_t service, uint8_t channel, uint16_t version, const std::string& name)
{
    return seq(cat({attribute(0x0001, seq(uuid16(service))),
                    attribute(0x0004, seq(cat({seq(uuid16(0x0100)), seq(cat({uuid16(0x0003), {0x08, channel}}))}))),
                    attribute(0x0009, seq(seq(cat({uuid16(service), {0x09, static_cast<uint8_t>(version >> 8),
                                                                      static_cast<uint8_t>(version)}})))),
                    attribute(0x0100, text(name))}));
}

// A record of an L2CAP service with its PSM.
Bytes l2capRecord(uint16_t service, uint16_t psm)
{
    return seq(cat({attribute(0x0001, seq(uuid16(service))),
                    attribute(0x0004, seq(cat({seq(cat({uuid16(0x0100), {0x09, static_cast<uint8_t>(psm >> 8),
                                                                         static_cast<uint8_t>(psm)}})),
                                               seq(uuid16(0x0017))})))}));
}

// The request PDU of a search or attribute request with its parameters (the continuation state
// is the empty one of a first request).
Bytes requestPdu(uint8_t id, const Bytes& pdu, const Bytes& params)
{
    const size_t length = params.size() + 1;
    Bytes out{id, pdu[1], pdu[2], static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    out.insert(out.end(), params.begin(), params.end());
    out.push_back(0x00);
    return out;
}

const Bytes kGeneralSearch{0x35, 0x03, 0x19, 0x01, 0x00, 0x02, 0x00, 0x35,
                           0x06, 0x09, 0x00, 0x00, 0x09, 0x00, 0x01};

Bytes detailsOf(uint32_t handle)
{
    return {static_cast<uint8_t>(handle >> 24), static_cast<uint8_t>(handle >> 16), static_cast<uint8_t>(handle >> 8),
            static_cast<uint8_t>(handle), 0x02, 0x00, 0x35, 0x0F, 0x09, 0x00, 0x01, 0x09, 0x00, 0x04,
            0x09, 0x00, 0x09, 0x09, 0x01, 0x00, 0x09, 0x03, 0x11};
}

constexpr uint32_t kFirstHandle = 0x00010000;

// What a SERVICE_FOUND event said, its blocks read and given back.
struct Found {
    uint32_t service;
    uint32_t profile;
    std::string name;
    uint16_t protocolValue;
    uint8_t major;
    uint8_t minor;
    Bytes pattern;
    Bytes extInfo;
    bool deviceId = false;
    QUENTA_DeviceIdInfo_t did{};
    std::string didDescription;
};

struct Complete {
    uint32_t status;
    uint32_t services;
    uint8_t records;
    Bytes patterns;
    bool hasPatterns;
};

class ServiceCheck : public PhoneFixture {
protected:
    const bdAddr phone_ = address(0x0C);

    void addRecords(const std::vector<Bytes>& records)
    {
        for (const Bytes& record : records) {
            ASSERT_TRUE(STACKKIT_PhoneAddSdpRecord(phone_.addr, record.data(), static_cast<U16>(record.size())));
        }
    }

    QJSTATUS_t check(uint32_t interest, bool extensive, bool final, const Bytes* patterns = nullptr)
    {
        QUENTA_ServiceSearchPattern_t pattern{};
        if (patterns != nullptr) {
            pattern.length = static_cast<uint8_t>(patterns->size());
            pattern.pPattern = patterns->data();
        }
        return QUENTA_ServiceCheck(&phone_, interest, patterns != nullptr ? &pattern : nullptr, extensive ? TRUE : FALSE,
                                   final ? TRUE : FALSE);
    }

    bool completed(size_t n = 1) { return waitForEvent(QUENTA_EVENT_SERVICE_CHECK_COMPLETE, n); }

    std::vector<Bytes> requests()
    {
        std::vector<Bytes> out;
        for (U32 i = 0; i < STACKKIT_PhoneSdpRequestCount(phone_.addr); ++i) {
            Bytes pdu(2048);
            pdu.resize(STACKKIT_PhoneSdpRequest(phone_.addr, i, pdu.data(), static_cast<U16>(pdu.size())));
            out.push_back(pdu);
        }
        return out;
    }

    static Bytes patternBytes(const QUENTA_ServicePatterns_t* block)
    {
        Bytes out(block->pData, block->pData + block->length);
        EXPECT_EQ(block->pCursor, block->pData);
        QUENTA_DataRelease(const_cast<QUENTA_ServicePatterns_t*>(block));
        return out;
    }

    std::vector<Found> found()
    {
        std::vector<Found> out;
        for (const SeenEvent& e : eventsOf(QUENTA_EVENT_SERVICE_FOUND)) {
            EXPECT_EQ(e.fid, QUENTA_FID_SERVICE_CHECK);
            const auto f = e.as<QUENTA_ServiceFound_t>();
            EXPECT_EQ(std::memcmp(f.device.addr, phone_.addr, 7), 0);
            Found seen{};
            seen.service = f.service;
            seen.profile = f.profile;
            seen.name = f.serviceName;
            seen.protocolValue = f.protocolValue;
            seen.major = f.profileVersion[0];
            seen.minor = f.profileVersion[1];
            if (f.pattern != nullptr) {
                seen.pattern = patternBytes(f.pattern);
            }
            if (f.extInfo != nullptr) {
                seen.extInfo.assign(f.extInfo->uuid, f.extInfo->uuid + sizeof f.extInfo->uuid);
                QUENTA_DataRelease(f.extInfo);
            }
            if (f.deviceIdInfo != nullptr) {
                seen.deviceId = true;
                seen.did = *f.deviceIdInfo;
                seen.didDescription = f.deviceIdInfo->serviceDescription;
                QUENTA_DataRelease(f.deviceIdInfo);
            }
            out.push_back(seen);
        }
        // Each block is given back once.
        std::lock_guard<std::mutex> lock(recorder().mutex);
        auto& events = recorder().events;
        events.erase(std::remove_if(events.begin(), events.end(),
                                    [](const SeenEvent& e) { return e.event == QUENTA_EVENT_SERVICE_FOUND; }),
                     events.end());
        return out;
    }

    Complete complete(size_t index = 0)
    {
        const auto c = eventsOf(QUENTA_EVENT_SERVICE_CHECK_COMPLETE).at(index).as<QUENTA_ServiceCheckComplete_t>();
        Complete out{c.status, c.services, c.records, {}, c.patterns != nullptr};
        if (c.patterns != nullptr) {
            out.patterns = patternBytes(c.patterns);
        }
        return out;
    }

    void startWithPhone(const std::vector<Bytes>& records)
    {
        addPhone(phone_);
        start();
        addRecords(records);
    }
};

TEST_F(ServiceCheck, EachRequestGoesOnTheWireWithItsExactBytes)
{
    const Bytes patterns{0x19, 0x11, 0x1F, 0x00, 0x1A, 0x00, 0x00, 0x11, 0x0A};
    struct Case {
        const char* name;
        uint32_t interest;
        bool extensive;
        const Bytes* patterns;
        std::vector<std::pair<uint8_t, Bytes>> expected; // PDU id and parameters
    };
    const Case cases[] = {
        {"general search", 0xFFFFFFFF, false, nullptr, {{0x06, kGeneralSearch}}},
        {"general search with details and the Device ID",
         0xFFFFFFFF,
         true,
         nullptr,
         {{0x06, kGeneralSearch},
          {0x04, detailsOf(kFirstHandle)},
          {0x06, {0x35, 0x03, 0x19, 0x12, 0x00, 0xFF, 0xFF, 0x35, 0x05, 0x0A, 0x00, 0x00, 0xFF, 0xFF}}}},
        {"one search per pattern",
         0,
         false,
         &patterns,
         {{0x06, {0x35, 0x03, 0x19, 0x11, 0x1F, 0x02, 0x00, 0x35, 0x03, 0x09, 0x00, 0x00}},
          {0x06, {0x35, 0x05, 0x1A, 0x00, 0x00, 0x11, 0x0A, 0x02, 0x00, 0x35, 0x03, 0x09, 0x00, 0x00}}}},
    };
    startWithPhone({rfcommRecord(0x111F, 3, 0x0107, "Voice Gateway")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = requests().size();
        const size_t done = eventsOf(QUENTA_EVENT_SERVICE_CHECK_COMPLETE).size();
        ASSERT_EQ(check(c.interest, c.extensive, true, c.patterns), QJSTATUS_OK);
        ASSERT_TRUE(completed(done + 1));
        EXPECT_EQ(complete(done).status, QJSTATUS_OK);
        const std::vector<Bytes> sent = requests();
        ASSERT_EQ(sent.size() - before, c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const Bytes& pdu = sent[before + i];
            EXPECT_EQ(pdu, requestPdu(c.expected[i].first, pdu, c.expected[i].second)) << "request " << i;
        }
        found();
    }
}

TEST_F(ServiceCheck, FoundRecordsAreReportedWithTheirDetails)
{
    startWithPhone({rfcommRecord(0x111F, 3, 0x0107, "Voice Gateway"), l2capRecord(0x110C, 0x0017),
                    rfcommRecord(0x1132, 5, 0x0104, "A message access server with a name of more than forty bytes")});
    ASSERT_EQ(check(0xFFFFFFFF, true, true), QJSTATUS_OK);
    ASSERT_TRUE(completed());
    const std::vector<Found> seen = found();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].service, QUENTA_SERVICE_CALL_GW);
    EXPECT_EQ(seen[0].profile, 0x111Fu);
    EXPECT_EQ(seen[0].name, "Voice Gateway");
    EXPECT_EQ(seen[0].protocolValue, 3);
    EXPECT_EQ(seen[0].major, 0x01);
    EXPECT_EQ(seen[0].minor, 0x07);
    // A profile without a service type: its UUID element comes along.
    EXPECT_EQ(seen[1].service, QUENTA_SERVICE_UNKNOWN);
    EXPECT_EQ(seen[1].profile, 0x110Cu);
    EXPECT_EQ(seen[1].protocolValue, 0x0017);
    EXPECT_EQ(seen[1].extInfo, (Bytes{0x19, 0x11, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(seen[2].service, QUENTA_SERVICE_MESSAGE_SERVER);
    EXPECT_EQ(seen[2].name, "A message access server with a name of m");
    EXPECT_EQ(seen[2].name.size(), 40u);
    const Complete c = complete();
    EXPECT_EQ(c.status, QJSTATUS_OK);
    EXPECT_EQ(c.services, QUENTA_SERVICE_CALL_GW | QUENTA_SERVICE_MESSAGE_SERVER);
    // The unknown profile is not counted.
    EXPECT_EQ(c.records, 2);
    EXPECT_FALSE(c.hasPatterns);
    // The link the check opened goes again.
    EXPECT_TRUE(eventually([&] { return !phoneState(phone_).linkUp; }));
}

TEST_F(ServiceCheck, OnlyThirtyRecordsOfOneSearchAreCountedAndQueried)
{
    addPhone(phone_);
    start();
    for (int i = 0; i < 35; ++i) {
        addRecords({rfcommRecord(0x1101, static_cast<uint8_t>(i + 1), 0x0102, "Port " + std::to_string(i))});
    }
    addRecords({rfcommRecord(0x111F, 40, 0x0107, "Voice Gateway")});
    ASSERT_EQ(check(0xFFFFFFFF, true, true), QJSTATUS_OK);
    ASSERT_TRUE(completed());
    const Complete c = complete();
    EXPECT_EQ(c.status, QJSTATUS_OK);
    EXPECT_EQ(c.records, 30);
    // The records past the thirtieth still show in the services found.
    EXPECT_EQ(c.services, QUENTA_SERVICE_SERIAL_PORT | QUENTA_SERVICE_CALL_GW);
    const std::vector<Found> seen = found();
    ASSERT_EQ(seen.size(), 30u);
    EXPECT_EQ(seen[29].protocolValue, 30);
    // The answer of 36 records came in parts of at most 512 bytes.
    const std::vector<Bytes> sent = requests();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[1].size(), sent[0].size() + 2) << "the second request carries a continuation state";
    EXPECT_EQ(sent[1][sent[1].size() - 3], 0x02);
    size_t details = 0;
    for (const Bytes& pdu : sent) {
        details += pdu[0] == 0x04 ? 1 : 0;
    }
    EXPECT_EQ(details, 30u);
}

TEST_F(ServiceCheck, ARecordsDetailsLongerThanOneAnswerAreReadOnToTheEnd)
{
    // A protocol list of 100 protocols and a name of 200 bytes: more than 512 bytes of details.
    Bytes protocols = cat({seq(uuid16(0x0100)), seq(cat({uuid16(0x0003), {0x08, 9}}))});
    for (int i = 0; i < 100; ++i) {
        protocols = cat({protocols, seq(uuid16(static_cast<uint16_t>(0x0020 + i)))});
    }
    Bytes longProtocols{0x36, static_cast<uint8_t>(protocols.size() >> 8), static_cast<uint8_t>(protocols.size())};
    longProtocols.insert(longProtocols.end(), protocols.begin(), protocols.end());
    const std::string name(200, 'n');
    const Bytes record = cat({attribute(0x0001, seq(uuid16(0x1101))), attribute(0x0004, longProtocols),
                              attribute(0x0100, text(name))});
    Bytes list{0x36, static_cast<uint8_t>(record.size() >> 8), static_cast<uint8_t>(record.size())};
    list.insert(list.end(), record.begin(), record.end());
    startWithPhone({list});
    ASSERT_EQ(check(0xFFFFFFFF, true, true), QJSTATUS_OK);
    ASSERT_TRUE(completed());
    EXPECT_EQ(complete().status, QJSTATUS_OK);
    const std::vector<Found> seen = found();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].service, QUENTA_SERVICE_SERIAL_PORT);
    EXPECT_EQ(seen[0].protocolValue, 9);
    EXPECT_EQ(seen[0].name, name.substr(0, 40));
    size_t details = 0;
    for (const Bytes& pdu : requests()) {
        details += pdu[0] == 0x04 ? 1 : 0;
    }
    EXPECT_EQ(details, 2u) << "the details came in two answers";
}

TEST_F(ServiceCheck, AnInterestCountsOnlyItsServicesButReportsAllThatWereSeen)
{
    startWithPhone({rfcommRecord(0x111F, 3, 0x0107, "Voice Gateway"), rfcommRecord(0x1132, 5, 0x0104, "MAS")});
    ASSERT_EQ(check(QUENTA_SERVICE_MESSAGE_SERVER, true, true), QJSTATUS_OK);
    ASSERT_TRUE(completed());
    const std::vector<Found> seen = found();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].service, QUENTA_SERVICE_MESSAGE_SERVER);
    EXPECT_EQ(complete().records, 1);
    EXPECT_EQ(complete().services, QUENTA_SERVICE_CALL_GW | QUENTA_SERVICE_MESSAGE_SERVER);
    // No Device ID query without interest in every record.
    EXPECT_EQ(STACKKIT_CallCount("DID_StartQuery"), 0u);
    ASSERT_EQ(check(0, false, true), QJSTATUS_OK);
    ASSERT_TRUE(completed(2));
    EXPECT_EQ(complete(1).records, 0);
    EXPECT_EQ(complete(1).services, QUENTA_SERVICE_CALL_GW | QUENTA_SERVICE_MESSAGE_SERVER);
}

// The heap that runs out: the check refuses patterns it cannot copy, before it asks the phone
// anything; a later check runs as ever.
TEST_F(ServiceCheck, PatternsThatCannotBeCopiedAreRefusedWithNoMemory)
{
    startWithPhone({rfcommRecord(0x111F, 3, 0x0107, "Voice Gateway")});
    const Bytes patterns{0x19, 0x11, 0x1F};
    ASSERT_TRUE(waitFor([] { return librarySettled(); }));
    QJOSAL_FailAllocationAfter(0);
    EXPECT_EQ(check(0, false, true, &patterns), QJSTATUS_NO_MEMORY);
    QJOSAL_FailAllocationAfter(-1);
    EXPECT_TRUE(waitFor([&] { return logHas("No memory for the service search patterns"); }));
    EXPECT_EQ(STACKKIT_CallCount("CMGR_CreateDataLinkEx"), 0u);

    ASSERT_EQ(check(0, false, true, &patterns), QJSTATUS_OK);
    ASSERT_TRUE(completed());
    const Complete done = complete(); // gives the patterns back
    EXPECT_EQ(done.status, QJSTATUS_OK);
    EXPECT_EQ(done.records, 1);
}

TEST_F(ServiceCheck, AGeneralCheckStoresTheServicesOfAKnownDevice)
{
    startWithPhone({rfcommRecord(0x111F, 3, 0x0107, "Voice Gateway"), rfcommRecord(0x1132, 5, 0x0104, "MAS")});
    ASSERT_EQ(QJDB_RecordCreate(&phone_), 1);
    const auto services = [&] {
        const auto* record = static_cast<const QJDB_DeviceRecord_t*>(QJDB_ReadRecord(QJDB_RECORD_DEVICE, &phone_));
        return record != nullptr ? record->services : 0xDEADu;
    };
    ASSERT_EQ(check(0, false, true), QJSTATUS_OK);
    ASSERT_TRUE(completed());
    EXPECT_EQ(services(), QUENTA_SERVICE_CALL_GW | QUENTA_SERVICE_MESSAGE_SERVER);
    // A check that failed leaves the stored mask alone.
    STACKKIT_PhoneClearSdpRecords(phone_.addr);
    STACKKIT_PhoneSdpNextAnswer(phone_.addr, STACKKIT_SDP_ANSWER_ERROR, nullptr, 0, 0x0003);
    ASSERT_EQ(check(0, false, true), QJSTATUS_OK);
    ASSERT_TRUE(completed(2));
    EXPECT_EQ(complete(1).status, QJSTATUS_REMOTE_FAILURE);
    EXPECT_EQ(services(), QUENTA_SERVICE_CALL_GW | QUENTA_SERVICE_MESSAGE_SERVER);
    // One that found nothing stores that.
    ASSERT_EQ(check(0, false, true), QJSTATUS_OK);
    ASSERT_TRUE(completed(3));
    EXPECT_EQ(services(), 0u);
}

TEST_F(ServiceCheck, PatternsReportWhichOfThemFoundRecords)
{
    startWithPhone({rfcommRecord(0x111F, 3, 0x0107, "Voice Gateway")});
    struct Case {
        const char* name;
        Bytes patterns;
        bool extensive;
        uint32_t status;
        uint8_t records;
        Bytes completePatterns; // empty: no block
        Bytes foundPattern;
    };
    const Case cases[] = {
        {"only the second of two matches", {0x19, 0x11, 0x0A, 0x00, 0x19, 0x11, 0x1F}, true, QJSTATUS_OK, 1,
         {0x19, 0x11, 0x1F, 0x00}, {0x19, 0x11, 0x1F, 0x00}},
        {"a pattern of two UUIDs, both in the record", {0x19, 0x11, 0x1F, 0x19, 0x00, 0x03}, false, QJSTATUS_OK, 1,
         {0x19, 0x11, 0x1F, 0x19, 0x00, 0x03, 0x00}, {}},
        {"none matches", {0x19, 0x11, 0x0A}, false, QJSTATUS_OK, 0, {}, {}},
        {"a first element of no UUID's size", {0x08, 0x11, 0x19, 0x11, 0x1F}, false, QJSTATUS_INVALID_PARAMETER, 0, {},
         {}},
        {"a good pattern, then a bad one", {0x19, 0x11, 0x1F, 0x00, 0x08, 0x00}, false, QJSTATUS_INVALID_PARAMETER, 1,
         {0x19, 0x11, 0x1F, 0x00}, {}},
    };
    const int writesBefore = storage().writesOf(QJDB_RECORD_DEVICE);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(check(0, c.extensive, true, &c.patterns), QJSTATUS_OK);
        ASSERT_TRUE(completed(i + 1));
        const Complete done = complete(i);
        EXPECT_EQ(done.status, c.status);
        EXPECT_EQ(done.records, c.records);
        EXPECT_EQ(done.hasPatterns, !c.completePatterns.empty());
        EXPECT_EQ(done.patterns, c.completePatterns);
        const std::vector<Found> seen = found();
        if (c.foundPattern.empty()) {
            EXPECT_TRUE(seen.empty());
        } else {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].pattern, c.foundPattern);
        }
        // The link is released after each, the bad pattern's too.
        EXPECT_TRUE(waitForEvent(QUENTA_EVENT_DISCONNECTED, i + 1));
    }
    // Pattern searches do not write the device's service mask.
    EXPECT_EQ(storage().writesOf(QJDB_RECORD_DEVICE), writesBefore);
}

TEST_F(ServiceCheck, TheDeviceIdRecordComesAsAServiceOfItsOwn)
{
    addPhone(phone_);
    start();
    DidRecord did{};
    did.specificationId = 0x0103;
    did.vendorId = 0x004C;
    did.vendorIdSource = 1;
    did.productId = 0x7019;
    did.version = 0x0F10;
    did.primaryRecord = TRUE;
    const std::string description = "Phone firmware";
    did.serviceDescriptionLen = static_cast<U8>(description.size());
    std::memcpy(did.serviceDescription, description.data(), description.size());
    STACKKIT_PhoneSetDeviceId(phone_.addr, &did);
    // An extensive check of no interest and without patterns asks for the Device ID only.
    ASSERT_EQ(check(0, true, true), QJSTATUS_OK);
    ASSERT_TRUE(completed());
    EXPECT_EQ(complete().status, QJSTATUS_OK);
    const std::vector<Found> seen = found();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].deviceId);
    EXPECT_EQ(seen[0].service, 0u);
    EXPECT_EQ(seen[0].profile, QUENTA_PROFILE_DEVICE_ID);
    EXPECT_EQ(seen[0].did.specificationId, 0x0103);
    EXPECT_EQ(seen[0].did.vendorId, 0x004C);
    EXPECT_EQ(seen[0].did.vendorIdSource, 1);
    EXPECT_EQ(seen[0].did.productId, 0x7019);
    EXPECT_EQ(seen[0].did.version, 0x0F10);
    EXPECT_EQ(seen[0].didDescription, description);
    EXPECT_EQ(STACKKIT_PhoneSdpRequestCount(phone_.addr), 1u);
    EXPECT_TRUE(logged("Device ID vendor:0x004c/1, product:0x7019, version:0x0f10 (Phone firmware)"));

    // A phone without a Device ID record: no such event, the check still ends well.
    STACKKIT_PhoneClearSdpRecords(phone_.addr);
    ASSERT_EQ(check(0, true, true), QJSTATUS_OK);
    ASSERT_TRUE(completed(2));
    EXPECT_EQ(complete(1).status, QJSTATUS_OK);
    EXPECT_TRUE(found().empty());
}

TEST_F(ServiceCheck, ANonFinalCheckKeepsTheLinkForTheNextOne)
{
    startWithPhone({rfcommRecord(0x111F, 3, 0x0107, "Voice Gateway")});
    ASSERT_EQ(check(0xFFFFFFFF, false, false), QJSTATUS_OK);
    ASSERT_TRUE(completed());
    EXPECT_TRUE(logged("Keeping ACL for next SDP for a short period"));
    EXPECT_TRUE(phoneState(phone_).linkUp);
    EXPECT_TRUE(STACKKIT_PhoneSdpKeepAlive(phone_.addr));
    // The next check finds the link up and the SDP client kept alive.
    ASSERT_EQ(check(0xFFFFFFFF, false, true), QJSTATUS_OK);
    ASSERT_TRUE(completed(2));
    EXPECT_EQ(complete(1).status, QJSTATUS_OK);
    EXPECT_TRUE(logged("Search already connected to device"));
    EXPECT_EQ(STACKKIT_CallCount("CMGR_CreateDataLinkEx"), 1u);
    EXPECT_EQ(STACKKIT_CallCount("SDP_KeepClientAlive"), 2u) << "kept alive once, let go once";
    EXPECT_FALSE(STACKKIT_PhoneSdpKeepAlive(phone_.addr));
    EXPECT_TRUE(eventually([&] { return !phoneState(phone_).linkUp; }));
}

TEST_F(ServiceCheck, AKeptLinkIsLetGoWhenNoCheckFollows)
{
    settings_.timeout.localIdle = 1000;
    startWithPhone({rfcommRecord(0x111F, 3, 0x0107, "Voice Gateway")});
    ASSERT_EQ(check(0xFFFFFFFF, false, false), QJSTATUS_OK);
    ASSERT_TRUE(completed());
    EXPECT_TRUE(eventually([&] { return !phoneState(phone_).linkUp; }));
    EXPECT_TRUE(logged("SDP not continued by application, tell SDP OK to disconnect"));
}

TEST_F(ServiceCheck, ASecondCheckWhileOneRunsIsBusy)
{
    startWithPhone({rfcommRecord(0x111F, 3, 0x0107, "Voice Gateway")});
    ASSERT_EQ(check(0xFFFFFFFF, true, true), QJSTATUS_OK);
    EXPECT_EQ(check(0xFFFFFFFF, false, true), QJSTATUS_BUSY);
    ASSERT_TRUE(completed());
    EXPECT_EQ(complete().status, QJSTATUS_OK);
    EXPECT_EQ(found().size(), 1u);
    EXPECT_EQ(count(QUENTA_EVENT_SERVICE_CHECK_COMPLETE), 1u);
    // Once it ended, a check may start again.
    ASSERT_EQ(check(0xFFFFFFFF, false, true), QJSTATUS_OK);
    ASSERT_TRUE(completed(2));
}

TEST_F(ServiceCheck, AMalformedOrFailedAnswerEndsTheCheckWithARemoteFailure)
{
    const Bytes overrun{0x35, 0x08, 0x35, 0x0A, 0x09, 0x00, 0x00, 0x0A, 0x00, 0x01};
    const Bytes shortHandle = seq(seq(cat({attribute(0x0000, {0x09, 0x00, 0x01}), attribute(0x0001, seq(uuid16(0x111F)))})));
    const Bytes classNoUuid = seq(seq(cat({attribute(0x0000, {0x0A, 0x00, 0x01, 0x00, 0x00}),
                                           attribute(0x0001, seq({0x09, 0x11, 0x1F}))})));
    struct Case {
        const char* name;
        uint8_t kind;
        Bytes bytes;
        uint16_t errorCode;
    };
    const Case cases[] = {
        {"an element longer than its sequence", STACKKIT_SDP_ANSWER_RAW, overrun, 0},
        {"a handle of two bytes", STACKKIT_SDP_ANSWER_RAW, shortHandle, 0},
        {"a class list without a UUID", STACKKIT_SDP_ANSWER_RAW, classNoUuid, 0},
        {"a byte count beyond the answer", STACKKIT_SDP_ANSWER_BAD_COUNT, {}, 0},
        {"an error response", STACKKIT_SDP_ANSWER_ERROR, {}, 0x0003},
    };
    startWithPhone({rfcommRecord(0x111F, 3, 0x0107, "Voice Gateway")});
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        STACKKIT_PhoneSdpNextAnswer(phone_.addr, c.kind, c.bytes.data(), static_cast<U16>(c.bytes.size()), c.errorCode);
        ASSERT_EQ(check(0xFFFFFFFF, true, true), QJSTATUS_OK);
        ASSERT_TRUE(completed(i + 1));
        EXPECT_EQ(complete(i).status, QJSTATUS_REMOTE_FAILURE);
        EXPECT_TRUE(found().empty());
        EXPECT_TRUE(waitForEvent(QUENTA_EVENT_DISCONNECTED, i + 1));
    }
}

TEST_F(ServiceCheck, ALinkThatGoesOrAPhoneThatFallsSilentEndsTheCheck)
{
    startWithPhone({rfcommRecord(0x111F, 3, 0x0107, "Voice Gateway")});
    // The phone drops its link while its answer is on its way.
    STACKKIT_PhoneSetSdpDelay(phone_.addr, 2000);
    ASSERT_EQ(check(0xFFFFFFFF, true, true), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return STACKKIT_PhoneSdpRequestCount(phone_.addr) == 1; }));
    STACKKIT_PhoneDrop(phone_.addr, 0x13);
    ASSERT_TRUE(completed());
    EXPECT_EQ(complete().status, QJSTATUS_NO_CONNECTION);
    EXPECT_TRUE(logged("Disconnect during search"));

    // A phone that never answers: after 30 s the link is dropped, which ends the check.
    STACKKIT_PhoneSetSdpDelay(phone_.addr, 10);
    STACKKIT_PhoneSdpNextAnswer(phone_.addr, STACKKIT_SDP_ANSWER_SILENT, nullptr, 0, 0);
    ASSERT_EQ(check(0xFFFFFFFF, true, true), QJSTATUS_OK);
    ASSERT_TRUE(within([&] { return eventsOf(QUENTA_EVENT_SERVICE_CHECK_COMPLETE).size() == 2; }, 35000));
    EXPECT_EQ(complete(1).status, QJSTATUS_NO_CONNECTION);
    EXPECT_TRUE(logged("Watchdog: Service search has stalled, force disconnect link"));

    // An unreachable phone.
    addPhone(phone_, [](STACKKIT_Phone& p) { p.inRange = FALSE; });
    ASSERT_EQ(check(0xFFFFFFFF, true, true), QJSTATUS_OK);
    ASSERT_TRUE(completed(3));
    EXPECT_EQ(complete(2).status, QJSTATUS_NO_CONNECTION);
}

// A check whose link goes while the phone's answer is on its way ends through more than one of
// its steps being queued; the application starts the next check the moment the first one's end
// reaches it. A step left queued for the first check ran the next check's step before its link
// was up, and the next check ended at once with "Connection failed".
TEST_F(ServiceCheck, ACheckStartedAsTheLastOneEndsRunsOnlyItsOwnSteps)
{
    constexpr size_t kRounds = 4;
    // The next check's link goes soon after its end, so that the next round finds none.
    settings_.timeout.localIdle = 100;
    startWithPhone({rfcommRecord(0x111F, 3, 0x0107, "Voice Gateway")});
    std::atomic<size_t> started{0};
    {
        std::lock_guard<std::mutex> lock(recorder().mutex);
        recorder().reaction = [&](const SeenEvent& e) {
            if (e.event == QUENTA_EVENT_SERVICE_CHECK_COMPLETE &&
                e.as<QUENTA_ServiceCheckComplete_t>().status == QJSTATUS_NO_CONNECTION) {
                started += check(0xFFFFFFFF, true, true) == QJSTATUS_OK ? 1 : 0;
            }
        };
    }
    for (size_t round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const U32 asked = STACKKIT_PhoneSdpRequestCount(phone_.addr);
        STACKKIT_PhoneSetSdpDelay(phone_.addr, 200);
        ASSERT_EQ(check(0xFFFFFFFF, true, true), QJSTATUS_OK);
        ASSERT_TRUE(eventually([&] { return STACKKIT_PhoneSdpRequestCount(phone_.addr) > asked; }));
        STACKKIT_PhoneSetSdpDelay(phone_.addr, 10);
        STACKKIT_PhoneDrop(phone_.addr, 0x13);
        ASSERT_TRUE(completed(2 * round + 2));
        ASSERT_EQ(started.load(), round + 1);
        EXPECT_EQ(complete(2 * round).status, QJSTATUS_NO_CONNECTION);
        EXPECT_EQ(complete(2 * round + 1).status, QJSTATUS_OK) << "the next check runs to its end";
        // The next check's link goes too (it was the final one) before the next round.
        ASSERT_TRUE(eventually([&] { return count(QUENTA_EVENT_DISCONNECTED) == 2 * round + 2; }));
    }
    EXPECT_FALSE(logHas("Connection failed"));
}

TEST_F(ServiceCheck, TheCheckIsRefusedBeforeTheStartAndDuringAnInquiry)
{
    EXPECT_EQ(check(0xFFFFFFFF, false, true), QJSTATUS_ERROR);
    startWithPhone({});
    ASSERT_EQ(QUENTA_InquiryStart(10, TRUE, 10, 5, FALSE, 0, 0, nullptr), QJSTATUS_OK);
    EXPECT_EQ(check(0xFFFFFFFF, false, true), QJSTATUS_NOT_ALLOWED);
    EXPECT_TRUE(logged("Service search not allowed during inquiry"));
}


TEST_F(ServiceCheck, AStopWhileACheckRunsIsRefusedAndDropsTheSearchedLink)
{
    startWithPhone({rfcommRecord(0x111F, 3, 0x0107, "Voice Gateway")});
    STACKKIT_PhoneSetSdpDelay(phone_.addr, 2000);
    ASSERT_EQ(check(0xFFFFFFFF, true, true), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return STACKKIT_PhoneSdpRequestCount(phone_.addr) == 1; }));
    EXPECT_EQ(QUENTA_DeInit(), QJSTATUS_NOT_ALLOWED);
    EXPECT_TRUE(logged("Can't QJMGR_Deinit with active ServiceSearch"));
    EXPECT_TRUE(logged("Disconnecting the ACL used for search..."));
    ASSERT_TRUE(completed()) << "the lost link ends the check";
    EXPECT_EQ(complete().status, QJSTATUS_NO_CONNECTION);
    STACKKIT_PhoneState state{};
    ASSERT_TRUE(STACKKIT_GetPhoneState(phone_.addr, &state));
    EXPECT_FALSE(state.linkUp);
    EXPECT_EQ(state.lastDisconnectReason, 0x13);
    EXPECT_TRUE(QJMGR_IsStateActive()) << "the library runs on";
}

} // namespace
} // namespace quenta::test
