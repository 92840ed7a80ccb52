// The serial-port service end to end, in the library started on the fake controller, against
// phones of the stack kit that play RFCOMM ports: server and client ports, their security records
// and the authorization of a phone's open, frame sizes, sending in frames, credits both ways,
// refused and lost connections, and the refusals of the API.

#include "bt-stack/quenta/spp/tests/SerialPortLibrary.h"

#include <stackkit/sdp_control.h>
#include <stackkit/security.h>
#include <stackkit/security_control.h>

#include <iostream>
#include <numeric>
#include <string>

namespace quenta::test {
namespace {

// The two addresses differ only in their first byte, so that byte alone tells the phones apart
// when a case compares an event's address with memcmp.
const bdAddr kPhoneA = {{0xA1, 0x00, 0x00, 0x00, 0x5A, 0x00, 0x20}};
const bdAddr kPhoneB = {{0xB1, 0x00, 0x00, 0x00, 0x5A, 0x00, 0x20}};
// The channel that connectTo opens unless told otherwise. The case of failing connects adds 10 to
// it and so reaches 14, a channel at which no case sets up a server.
constexpr uint8_t kPhoneChannel = 4;

// All cases share one started library. A case therefore starts from what SetUp resets and leaves
// behind only what TearDown has not undone: links, services and undelivered events would otherwise
// reach the next case.
class SerialPort : public ::testing::Test {
protected:
    // Starting once for the suite means that library state, such as the answers it remembers for a
    // phone, lives on from case to case.
    static void SetUpTestSuite() { SerialPortLibrary::get().start(); }
    static void TearDownTestSuite() { SerialPortLibrary::get().stop(); }

    void SetUp() override
    {
        // Many cases wait for absolute counts, such as the first disconnected event, so events
        // recorded by an earlier case must not be counted.
        lib().forget();
        // Ports with the default security mode ask before they take a phone's open. Allowing is
        // the starting point, and it also undoes the Refuse or Ignore that a previous case may
        // have set.
        lib().answerAuthorization(SerialPortLibrary::Authorization::Allow);
        // The second value is the number of credits the phone gives a port. The lost-link case
        // counts on it: with 7 credits held, exactly seven of its nine buffers leave. Cases that
        // need other values set them before they connect.
        STACKKIT_RfSetPhoneDefaults(RF_MAX_FRAME_SIZE, 7);
        for (const bdAddr& phone : {kPhoneA, kPhoneB}) {
            STACKKIT_Phone p{};
            STACKKIT_DefaultPhone(&p, phone.addr);
            STACKKIT_AddPhone(&p);
        }
    }

    void TearDown() override
    {
        // The log is printed only for a failed case, and only if the variable exists in the
        // environment; its value does not matter, so an empty one also turns the output on.
        if (HasFailure() && getenv("SPP_TEST_LOG") != nullptr) {
            std::cerr << lib().logText();
        }
        // The links go before the services, because a connected service answers a deletion with
        // BUSY. A phone that was never linked passes the wait at once.
        for (const bdAddr& phone : {kPhoneA, kPhoneB}) {
            STACKKIT_PhoneDrop(phone.addr, 0x13);
            EXPECT_TRUE(waitFor([&] { return !linkUp(phone); }));
        }
        // One deletion at a time, each once its deleted event is delivered, as an application that
        // waits for the library's answer does: a burst of 255 deletions fills the library's event
        // queue, which drops what does not fit, and a dropped deleted event leaves the service in
        // the manager's records and its stop refused.
        for (const QUENTA_ServiceId& id : created_) {
            // The count is taken before the call, since the deleted event may arrive before the
            // wait for it begins.
            const size_t before = lib().count(QUENTA_EVENT_SERVICE_DELETED);
            QJSTATUS_t status = QJSTATUS_BUSY;
            // BUSY means that the port is still winding down its connection, so the call is
            // repeated until it gives another status. The last status is kept for the check below:
            // only an accepted deletion brings an event, and waiting after a refused one would run
            // into the timeout.
            EXPECT_TRUE(waitFor([&] { return (status = QUENTA_ServiceDelete(id)) != QJSTATUS_BUSY; }));
            if (status == QJSTATUS_OK) {
                EXPECT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_DELETED, before + 1));
            }
        }
        // The events of the dropped links and deleted ports are delivered before the next case.
        EXPECT_TRUE(waitFor([] { return librarySettled(); }));
        // Each case passes through here, so each one also checks that the library logged no failed
        // assertion while it ran.
        EXPECT_THAT(lib().logView(), zorv::test::LoggedTimes("Assert failed", 0u));
    }

    static SerialPortLibrary& lib() { return SerialPortLibrary::get(); }

    // The library repeats an answer it gave a phone for a service for 10 s; the earlier cases'
    // answers are let expire, before any link is up.
    static void forgetEarlierAnswers() { QJCLOCK_Advance(10001); }

    static bool linkUp(const bdAddr& phone)
    {
        STACKKIT_PhoneState state{};
        STACKKIT_GetPhoneState(phone.addr, &state);
        return state.linkUp != FALSE;
    }

    // The settings come from the library itself and only the role is replaced. The checks
    // elsewhere for frames of 500 bytes and five receive credits rest on these defaults.
    static QJSPP_ServiceSettings defaults(uint32_t role = QJSPP_ROLE_SERVER | QJSPP_ROLE_CLIENT)
    {
        QJSPP_ServiceSettings s{};
        EXPECT_EQ(QUENTA_GetDefaultServiceSettings(&s, QUENTA_SERVICE_SERIAL_PORT), QJSTATUS_OK);
        s.role = role;
        return s;
    }

    // Creates one service and returns once the library has reported it. The id is known only from
    // the created event, and the newest event is taken as the answer, so creations must not
    // overlap here.
    QUENTA_ServiceId create(const QJSPP_ServiceSettings& settings, uint64_t context = 0x5150)
    {
        const size_t before = lib().count(QUENTA_EVENT_SERVICE_CREATED);
        EXPECT_EQ(QUENTA_ServiceCreateEx(QUENTA_SERVICE_SERIAL_PORT, &settings, context), QJSTATUS_OK);
        EXPECT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_CREATED, before + 1));
        const auto c = lib().events(QUENTA_EVENT_SERVICE_CREATED).back().as<QJSPP_Created>();
        EXPECT_EQ(c.context, context);
        // TearDown deletes what is listed here. A case that deletes its services itself clears the
        // list afterwards.
        created_.push_back(c.id);
        return c.id;
    }

    // A failed ASSERT in a helper leaves only the helper: the case is marked as failed but runs on
    // with the link down.
    static void link(const bdAddr& phone)
    {
        STACKKIT_PhoneConnect(phone.addr);
        ASSERT_TRUE(waitFor([&] { return linkUp(phone); }));
    }

    // The server channel number the kit gave the newest server part.
    static uint8_t serverChannel()
    {
        // The scan does not stop at the first hit, so with channels 1 and 2 registered it returns
        // 2, the highest. Zero means that no server channel is registered.
        uint8_t found = 0;
        for (uint8_t n = 1; n <= 30; ++n) {
            if (STACKKIT_RfServerRegistered(n)) {
                found = n;
            }
        }
        return found;
    }

    // The phone opens the port's server channel; the port reports it connected.
    U32 phoneOpens(const bdAddr& phone, uint8_t channel)
    {
        // Counted before the open, so that a connected event that comes before the wait starts is
        // not missed. An open that is expected to fail must call STACKKIT_RfPhoneOpen directly,
        // because this helper fails the case when no connected event comes.
        const size_t before = lib().count(QUENTA_EVENT_SERVICE_CONNECTED);
        const U32 port = STACKKIT_RfPhoneOpen(phone.addr, channel);
        EXPECT_NE(port, 0u);
        EXPECT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_CONNECTED, before + 1));
        return port;
    }

    // The client part connects to the phone's channel.
    U32 connectTo(const QUENTA_ServiceId& id, const bdAddr& phone, uint8_t channel = kPhoneChannel)
    {
        // The last argument is the phone's answer to an open: 0 accepts, and the case of failing
        // connects passes a close reason there instead.
        STACKKIT_RfSetPhoneServer(phone.addr, channel, 0);
        const size_t before = lib().count(QUENTA_EVENT_SERVICE_CONNECTED);
        // With a channel given, the port opens it directly. With a null channel it first asks the
        // phone's SDP server.
        EXPECT_EQ(QJSPP_ServiceConnect(id, &phone, &channel), QJSTATUS_OK);
        EXPECT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_CONNECTED, before + 1));
        return STACKKIT_RfPhoneLastPort(phone.addr);
    }

    static STACKKIT_RfPortState portState(U32 port)
    {
        // An unknown port fails the check, but the case goes on with a zeroed state.
        STACKKIT_RfPortState s{};
        EXPECT_TRUE(STACKKIT_RfPhonePort(port, &s));
        return s;
    }

    static std::string received(U32 port)
    {
        // The first call, without a buffer, asks how many bytes there are, and the second copies
        // them. The result holds all that the port has received so far, so callers can poll it
        // until a long text is complete.
        std::string bytes(STACKKIT_RfPhoneReceived(port, nullptr, 0), '\0');
        STACKKIT_RfPhoneReceived(port, reinterpret_cast<U8*>(bytes.data()), static_cast<U32>(bytes.size()));
        return bytes;
    }

    static std::vector<U16> packets(U32 port)
    {
        // Again one call for the count and one for the values: the length of each frame the head
        // unit sent on this port, in order.
        std::vector<U16> lengths(STACKKIT_RfSentPackets(port, nullptr, 0));
        STACKKIT_RfSentPackets(port, lengths.data(), static_cast<U32>(lengths.size()));
        return lengths;
    }

    static std::string dataOf(const PortEvent& e)
    {
        // The event carries the address of the port's receive buffer, the same one that
        // QUENTA_ServiceDataRelease takes. The cases copy the text out before they release the
        // buffer.
        const auto d = e.as<QJSPP_Data>();
        return std::string(reinterpret_cast<const char*>(d.data), d.length);
    }

    // Moves the manual clock on in steps of 10 ms until `done`, at most `limitMs`.
    template <typename Done>
    static bool stepUntil(Done done, uint32_t limitMs = 5000)
    {
        // Each round first gives the library's threads up to 20 ms to act and only then moves the
        // clock, so a timer does not run far ahead of the work it started. The default limit of
        // 5000 gives 501 rounds, which is about ten seconds of waiting if the condition never
        // holds.
        for (uint32_t passed = 0; passed <= limitMs; passed += 10) {
            if (waitFor(done, std::chrono::milliseconds(20))) {
                return true;
            }
            QJCLOCK_Advance(10);
        }
        // Looks once more, because the last advance of the clock may have been the one that was
        // needed.
        return done();
    }

    // A Serial Port record on the phone's SDP server with its RFCOMM channel.
    static void phoneRecord(const bdAddr& phone, uint8_t channel)
    {
        const U8 record[] = {0x35, 0x19, 0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x11, 0x01, 0x09, 0x00, 0x04,
                             0x35, 0x0C, 0x35, 0x03, 0x19, 0x01, 0x00, 0x35, 0x05, 0x19, 0x00, 0x03, 0x08, channel};
        // The record only tells the head unit which channel to open. The phone must also have a
        // server on that channel, or the connect that follows the query would be refused as
        // unsupported.
        ASSERT_TRUE(STACKKIT_PhoneAddSdpRecord(phone.addr, record, sizeof record));
        STACKKIT_RfSetPhoneServer(phone.addr, channel, 0);
    }

    // The parameters of the phone's SDP requests (without the PDU header and continuation state).
    static std::vector<Bytes> sdpRequests(const bdAddr& phone)
    {
        std::vector<Bytes> found;
        for (U32 i = 0; i < STACKKIT_PhoneSdpRequestCount(phone.addr); ++i) {
            Bytes pdu(512);
            pdu.resize(STACKKIT_PhoneSdpRequest(phone.addr, i, pdu.data(), static_cast<U16>(pdu.size())));
            // Cuts five bytes in front (PDU ID, transaction ID and parameter length) and the
            // single continuation byte at the end. Without the transaction ID, which changes
            // between requests, the rest can be compared with fixed bytes. The cut needs a request
            // of at least six bytes.
            found.emplace_back(pdu.begin() + 5, pdu.end() - 1);
        }
        return found;
    }

    // The head unit's SDP records, each with its handle first, but for the multi-profile record
    // that the library publishes at its start.
    static std::vector<Bytes> localRecords()
    {
        const Bytes multiProfileClass = {0x35, 0x03, 0x19, 0x11, 0x3B};
        std::vector<Bytes> found;
        for (U32 i = 0; i < STACKKIT_LocalSdpRecordCount(); ++i) {
            Bytes record(1024);
            record.resize(STACKKIT_LocalSdpRecord(i, record.data(), static_cast<U16>(record.size())));
            // Used as a plain condition here: the result converts to bool, and the message that a
            // mismatch builds is thrown away.
            if (!contains(record, multiProfileClass)) {
                found.push_back(record);
            }
        }
        return found;
    }

    // Whether the record holds the bytes; a failure shows both.
    static ::testing::AssertionResult contains(const Bytes& bytes, const Bytes& part)
    {
        // The bytes must stand in the record as one unbroken run, so a check can cover an
        // attribute with its value and ignore what surrounds it.
        if (std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end()) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the record " << hex(bytes) << " does not hold " << hex(part);
    }
    // Writes two digits and a space per byte and cuts the last space, so the bytes 0x35 and 0x0A
    // become "35 0a".
    static std::string hex(const Bytes& bytes)
    {
        static const char kDigits[] = "0123456789abcdef";
        std::string text;
        for (const auto byte : bytes) {
            text += kDigits[byte >> 4];
            text += kDigits[byte & 0x0F];
            text += ' ';
        }
        return text.empty() ? "(empty)" : text.substr(0, text.size() - 1);
    }

    // The services this case has created and not yet deleted, in the order of their creation.
    std::vector<QUENTA_ServiceId> created_;
};

TEST_F(SerialPort, TheClientPartFindsThePhonesChannelBySdp)
{
    const struct {
        const char* name;
        std::vector<uint8_t> pattern; // empty: the standard query
        Bytes request;
    } cases[] = {
        {"standard",
         {},
         {0x35, 0x09, 0x19, 0x01, 0x00, 0x19, 0x00, 0x03, 0x19, 0x11, 0x01, 0x00, 0x64, 0x35, 0x03, 0x09, 0x00, 0x04}},
        {"pattern", {0x19, 0x11, 0x01, 0x00}, {0x35, 0x03, 0x19, 0x11, 0x01, 0x00, 0x64, 0x35, 0x03, 0x09, 0x00, 0x04}},
    };
    link(kPhoneA);
    phoneRecord(kPhoneA, 9);
    for (const auto& c : cases) {
        QJSPP_ServiceSettings s = defaults(QJSPP_ROLE_CLIENT);
        // The settings hold a pointer to this pattern, and the pattern holds one to the row's
        // bytes. Both live to the end of the round, past the query and the disconnect.
        const QJSPP_SearchPattern pattern{static_cast<uint8_t>(c.pattern.size()), c.pattern.data()};
        if (!c.pattern.empty()) {
            // Without this the pointer keeps its default, and the port sends its standard query.
            s.searchPattern = &pattern;
        }
        const QUENTA_ServiceId id = create(s);
        const size_t before = lib().count(QUENTA_EVENT_SERVICE_CONNECTED);
        const U32 requests = STACKKIT_PhoneSdpRequestCount(kPhoneA.addr);
        // The null channel makes the port look for the channel by SDP. OK only says that the
        // request was taken; its outcome comes as an event.
        ASSERT_EQ(QJSPP_ServiceConnect(id, &kPhoneA, nullptr), QJSTATUS_OK) << c.name;
        // The query needs the manual clock to move, so a plain wait would not be enough.
        ASSERT_TRUE(stepUntil([&] { return lib().count(QUENTA_EVENT_SERVICE_CONNECTED) > before; })) << c.name;
        // In these cases 12 comes with the events that answer QJSPP_ServiceConnect, successful or
        // not, while events that the phone sets off carry 65535.
        EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_CONNECTED).back().fid, 12u) << c.name;
        EXPECT_EQ(portState(STACKKIT_RfPhoneLastPort(kPhoneA.addr)).serverChannel, 9) << c.name;
        // Exactly one more request than before the connect: the port must not ask twice.
        ASSERT_EQ(sdpRequests(kPhoneA).size(), requests + 1) << c.name;
        EXPECT_EQ(sdpRequests(kPhoneA).back(), c.request) << c.name;
        ASSERT_EQ(QJSPP_ServiceDisconnect(id), QJSTATUS_OK);
        QJSPP_ConnInfo info{};
        // The next round uses the same phone, so it begins only once this port has let go of its
        // connection.
        EXPECT_TRUE(waitFor([&] { return QUENTA_ServiceConnInfo(id, &info) == QJSTATUS_NO_CONNECTION; }));
    }
}

TEST_F(SerialPort, APhoneWithoutASerialPortRecordIsNotConnected)
{
    const QUENTA_ServiceId id = create(defaults(QJSPP_ROLE_CLIENT));
    // Phone B must stay without a record. The cases that add one add it to phone A.
    link(kPhoneB);
    ASSERT_EQ(QJSPP_ServiceConnect(id, &kPhoneB, nullptr), QJSTATUS_OK);
    ASSERT_TRUE(stepUntil([] { return lib().count(QUENTA_EVENT_SERVICE_DISCONNECTED) == 1; }));
    const auto down = lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0];
    EXPECT_EQ(down.fid, 12u);
    // The same status as for a phone that has a link but no server on the given channel, so an
    // application sees both as a service the phone does not offer.
    EXPECT_EQ(down.as<QJSPP_Disconnected>().status, QJSTATUS_NOT_SUPPORTED);
    // Waited for, because the log line may be written after the event is delivered.
    EXPECT_TRUE(waitFor([] { return lib().logCount("SDP Query failed, disconnecting...") == 1; }));
}

TEST_F(SerialPort, ADisconnectDuringTheSdpQueryWaitsForItsEnd)
{
    const QUENTA_ServiceId id = create(defaults(QJSPP_ROLE_CLIENT));
    link(kPhoneA);
    phoneRecord(kPhoneA, 9);
    // The phone holds its answer back. The case does not move the manual clock until stepUntil
    // below, so the checks in between see the port with its query still open.
    STACKKIT_PhoneSetSdpDelay(kPhoneA.addr, 500);
    const U32 opens = STACKKIT_CallCount("RF_OpenClientChannel");
    const U32 queries = STACKKIT_CallCount("SDP_Query");
    ASSERT_EQ(QJSPP_ServiceConnect(id, &kPhoneA, nullptr), QJSTATUS_OK);
    // The disconnect must fall into the running query, so the case goes on only after the query
    // has been sent.
    ASSERT_TRUE(waitFor([&] { return STACKKIT_CallCount("SDP_Query") > queries; }));
    EXPECT_EQ(QJSPP_ServiceDisconnect(id), QJSTATUS_OK);
    // While the first disconnect is pending, both a second one and a deletion are turned away with
    // BUSY. On an open port the second disconnect would get NO_ACTION instead.
    EXPECT_EQ(QJSPP_ServiceDisconnect(id), QJSTATUS_BUSY);
    EXPECT_EQ(QUENTA_ServiceDelete(id), QJSTATUS_BUSY);
    ASSERT_TRUE(waitFor([] { return lib().logCount("wait for SDP to complete") >= 1; }));
    // Accepting the disconnect does not end the connect yet: no event may come before the query
    // has finished.
    EXPECT_EQ(lib().count(QUENTA_EVENT_SERVICE_DISCONNECTED), 0u);
    ASSERT_TRUE(stepUntil([] { return lib().count(QUENTA_EVENT_SERVICE_DISCONNECTED) == 1; }));
    const auto down = lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0];
    // One event answers both calls. It carries the number of the connect, 12, and not the 13 of a
    // plain disconnect, and its status is OK because the application itself asked for the end.
    EXPECT_EQ(down.fid, 12u);
    EXPECT_EQ(down.as<QJSPP_Disconnected>().status, QJSTATUS_OK);
    EXPECT_TRUE(waitFor([] { return lib().logCount("Disconnect request during SDP query, disconnect now.") == 1; }));
    // An unchanged count shows that the port did not go on to open a channel after the query had
    // ended.
    EXPECT_EQ(STACKKIT_CallCount("RF_OpenClientChannel"), opens);
}

TEST_F(SerialPort, ServerPartsWithTheSameRecordShareItWhileOneCanTakeAConnection)
{
    // Both services get the server and the client part, so that each can later be kept busy by a
    // connection of its own making.
    const QUENTA_ServiceId first = create(defaults());
    const QUENTA_ServiceId second = create(defaults());
    EXPECT_TRUE(waitFor([&] {
        return lib().logCount("New service is going to be merged with service id " + std::to_string(first.id)) == 1;
    }));
    const uint8_t channel = serverChannel();
    ASSERT_EQ(localRecords().size(), 1u);
    // The channel is taken from the kit instead of being written as a number, so the comparison
    // follows whatever channel the shared server part was given.
    const Bytes standard = {0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x11, 0x01, 0x09, 0x00, 0x04, 0x35, 0x0C,
                            0x35, 0x03, 0x19, 0x01, 0x00, 0x35, 0x05, 0x19, 0x00, 0x03, 0x08, channel,
                            0x09, 0x00, 0x05, 0x35, 0x03, 0x19, 0x10, 0x02, 0x09, 0x00, 0x06, 0x35, 0x09,
                            0x09, 0x65, 0x6E, 0x09, 0x00, 0x6A, 0x09, 0x01, 0x00, 0x09, 0x00, 0x09, 0x35,
                            0x08, 0x35, 0x06, 0x19, 0x11, 0x01, 0x09, 0x01, 0x02, 0x09, 0x01, 0x00, 0x25,
                            0x0B, 'S', 'P', 'P', ' ', 'S', 'e', 'r', 'v', 'i', 'c', 'e'};
    EXPECT_TRUE(contains(localRecords()[0], standard));

    link(kPhoneA);
    link(kPhoneB);
    connectTo(first, kPhoneA);
    // The first port is busy, but the second can still take a phone, so the shared record must
    // stay.
    EXPECT_EQ(localRecords().size(), 1u);
    connectTo(second, kPhoneB);
    // Both server parts are busy with outgoing connections: the record is gone.
    EXPECT_TRUE(waitFor([] { return localRecords().empty(); }));
    EXPECT_FALSE(STACKKIT_RfServerOffered(channel));
    ASSERT_EQ(QJSPP_ServiceDisconnect(first), QJSTATUS_OK);
    // One free port is enough to bring back the record and the offer of the same channel.
    EXPECT_TRUE(waitFor([] { return localRecords().size() == 1; }));
    EXPECT_TRUE(STACKKIT_RfServerOffered(channel));
    // Deleting the last sharer takes the record with it.
    ASSERT_EQ(QJSPP_ServiceDisconnect(second), QJSTATUS_OK);
    // Two events, one from each port's disconnect. Counting both makes sure that neither
    // connection is still open when the deletions start.
    ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_DISCONNECTED, 2));
    ASSERT_TRUE(waitFor([&] { return QUENTA_ServiceDelete(first) == QJSTATUS_OK; }));
    // The second service still needs the record. This and the check after the next deletion do not
    // wait, so the records must be right as soon as the deletion has returned OK.
    EXPECT_EQ(localRecords().size(), 1u);
    ASSERT_TRUE(waitFor([&] { return QUENTA_ServiceDelete(second) == QJSTATUS_OK; }));
    EXPECT_EQ(localRecords().size(), 0u);
    EXPECT_FALSE(STACKKIT_RfServerRegistered(channel));
    created_.clear();
}

TEST_F(SerialPort, ACustomRecordGetsTheServerChannelAndTheName)
{
    const U8 custom[] = {0x35, 0x19, 0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x12, 0x34, 0x09, 0x00, 0x04,
                         0x35, 0x0C, 0x35, 0x03, 0x19, 0x01, 0x00, 0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x00};
    QJSPP_ServiceSettings s = defaults(QJSPP_ROLE_SERVER);
    // The settings carry a bare pointer without a length, so the library has to find the end of
    // the record from the record's own bytes. The malformed rows below test that reading.
    s.sdpRecord = custom;
    s.serviceName = "Dash";
    create(s);
    create(defaults(QJSPP_ROLE_SERVER));
    // A record of its own: not merged with the standard one.
    EXPECT_THAT(lib().logView(), zorv::test::LoggedTimes("merged", 0u));
    // Each service publishes its own record, in the order of creation, so the custom one is at
    // index 0.
    ASSERT_EQ(localRecords().size(), 2u);
    const Bytes record = localRecords()[0];
    EXPECT_TRUE(contains(record, {0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x12, 0x34}));
    // The custom record ends in a zero byte. In the published one that byte has become 1, the
    // channel given to the first server part of this case.
    EXPECT_TRUE(contains(record, {0x19, 0x00, 0x03, 0x08, 1}));
    // The name from the settings is added with its length in front: 4 for "Dash", as 0x0B (11)
    // goes before "SPP Service" in the standard record.
    EXPECT_TRUE(contains(record, {0x09, 0x01, 0x00, 0x25, 0x04, 'D', 'a', 's', 'h'}));
    EXPECT_TRUE(contains(record, {0x09, 0x00, 0x06, 0x35, 0x09, 0x09, 0x65, 0x6E}));

    const struct {
        const char* name;
        Bytes bytes;
    } malformed[] = {
        {"one pair", {0x35, 0x05, 0x09, 0x00, 0x01, 0x08, 0x01}},
        {"element past its end", {0x35, 0x0A, 0x09, 0x00, 0x01, 0x35, 0x09, 0x19, 0x11, 0x01, 0x09, 0x00}},
        {"no sequence", {0x09, 0x00, 0x01}},
        {"nested too deep",
         {0x35, 0x12, 0x09, 0x00, 0x01, 0x35, 0x0A, 0x35, 0x08, 0x35, 0x06, 0x35, 0x04, 0x35, 0x02, 0x35, 0x00,
          0x09, 0x00, 0x02}},
    };
    for (const auto& m : malformed) {
        s.sdpRecord = m.bytes.data();
        // A malformed record is refused by the call itself, so no service comes into being and
        // there is no created event to wait for.
        EXPECT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_SERIAL_PORT, &s), QJSTATUS_INVALID_PARAMETER) << m.name;
    }
}

TEST_F(SerialPort, APhoneConnectsToTheServerPartSendsDataAndCloses)
{
    const QUENTA_ServiceId id = create(defaults(QJSPP_ROLE_SERVER), 77);
    EXPECT_EQ(id.service, QUENTA_SERVICE_SERIAL_PORT);
    const uint8_t channel = serverChannel();
    ASSERT_NE(channel, 0);
    EXPECT_TRUE(STACKKIT_RfServerOffered(channel));
    link(kPhoneA);
    const U32 port = phoneOpens(kPhoneA, channel);

    const PortEvent up = lib().events(QUENTA_EVENT_SERVICE_CONNECTED).back();
    EXPECT_EQ(up.fid, 65535u);
    EXPECT_EQ(std::memcmp(up.as<QJSPP_Connected>().remote.addr, kPhoneA.addr, 7), 0);
    QJSPP_ConnInfo info{};
    ASSERT_EQ(QUENTA_ServiceConnInfo(id, &info), QJSTATUS_OK);
    EXPECT_EQ(info.incoming, 1);
    // The port's default of 500 is the smaller side here, as the phone offers RF_MAX_FRAME_SIZE.
    // The phone's own view of the port below must show the same value.
    EXPECT_EQ(info.frameSize, 500);
    // Pins the size of the structure: a field that is added or widened so that the size changes
    // fails here.
    EXPECT_EQ(sizeof info, 36u);
    EXPECT_EQ(portState(port).frameSize, 500);

    STACKKIT_RfPhoneSend(port, reinterpret_cast<const U8*>("AT+HELLO\r"), 9);
    ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_DATA, 1));
    const PortEvent data = lib().events(QUENTA_EVENT_SERVICE_DATA)[0];
    EXPECT_EQ(data.fid, 65535u);
    EXPECT_EQ(dataOf(data), "AT+HELLO\r");
    // The buffer is named by its data pointer, so the pointer from the event must be kept until
    // the release.
    EXPECT_EQ(QUENTA_ServiceDataRelease(id, data.as<QJSPP_Data>().data), QJSTATUS_OK);
    // The phone started with five credits and spent one on its frame. The release gave it back, so
    // the count is at five again.
    EXPECT_EQ(portState(port).phoneCredits, 5);

    STACKKIT_RfPhoneClose(port);
    ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_DISCONNECTED, 1));
    const auto down = lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0];
    EXPECT_EQ(down.fid, 65535u);
    // A close by the phone is an ordinary end and has status OK; only closeReason tells that the
    // other side did it. A lost link, in contrast, gives NO_CONNECTION.
    EXPECT_EQ(down.as<QJSPP_Disconnected>().status, QJSTATUS_OK);
    EXPECT_EQ(down.as<QJSPP_Disconnected>().closeReason, RF_CLOSE_REMOTE);
    EXPECT_EQ(QUENTA_ServiceConnInfo(id, &info), QJSTATUS_NO_CONNECTION);
}

TEST_F(SerialPort, TheClientPartConnectsToThePhonesChannelAndDisconnects)
{
    const QUENTA_ServiceId id = create(defaults(QJSPP_ROLE_CLIENT));
    link(kPhoneA);
    const U32 port = connectTo(id, kPhoneA);
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_CONNECTED).back().fid, 12u);
    EXPECT_EQ(portState(port).state, STACKKIT_RF_OPEN);
    EXPECT_EQ(portState(port).serverChannel, kPhoneChannel);
    EXPECT_EQ(portState(port).phoneCredits, 5);
    QJSPP_ConnInfo info{};
    ASSERT_EQ(QUENTA_ServiceConnInfo(id, &info), QJSTATUS_OK);
    EXPECT_EQ(info.incoming, 0);
    EXPECT_EQ(info.serverChannel, kPhoneChannel);
    // The port is already connected, so the call changes nothing. It is turned away before the
    // null channel could start a query.
    EXPECT_EQ(QJSPP_ServiceConnect(id, &kPhoneA, nullptr), QJSTATUS_NO_ACTION);

    ASSERT_EQ(QJSPP_ServiceDisconnect(id), QJSTATUS_OK);
    // The first call has already begun the close, so there is nothing left to do for the second,
    // even though the disconnected event has not been waited for.
    EXPECT_EQ(QJSPP_ServiceDisconnect(id), QJSTATUS_NO_ACTION);
    ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_DISCONNECTED, 1));
    const auto down = lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0];
    // The number 13 marks an end that QJSPP_ServiceDisconnect asked for. An end set off by the
    // phone carries 65535.
    EXPECT_EQ(down.fid, 13u);
    EXPECT_EQ(down.as<QJSPP_Disconnected>().status, QJSTATUS_OK);
    EXPECT_EQ(portState(port).state, STACKKIT_RF_CLOSED);
    EXPECT_EQ(portState(port).closeReason, RF_CLOSE_LOCAL);
}

TEST_F(SerialPort, AConnectThatCannotCompleteEndsWithTheReasonsStatus)
{
    const struct {
        const char* name;
        bool linked;
        int phoneAnswer; // -1: the phone has no such server channel
        uint32_t status;
    } cases[] = {
        {"no link", false, 0, QJSTATUS_NO_CONNECTION},
        {"phone refuses", true, RF_CLOSE_REFUSED, QJSTATUS_ERROR},
        {"no server channel", true, -1, QJSTATUS_NOT_SUPPORTED},
        {"phone does not answer", true, RF_CLOSE_TIMEOUT, QJSTATUS_REMOTE_TIMEOUT},
    };
    // One service serves every row, which also shows that a failed connect leaves the port free
    // for the next attempt.
    const QUENTA_ServiceId id = create(defaults(QJSPP_ROLE_CLIENT));
    for (const auto& c : cases) {
        // Each row waits for its first disconnected event and checks that no connected event came,
        // so both counts must start at zero.
        lib().forget();
        if (c.linked) {
            link(kPhoneB);
        }
        // The row with -1 gets channel 14, which has no server. The others use channel 4, whose
        // answer is set anew for each row.
        const uint8_t channel = static_cast<uint8_t>(kPhoneChannel + (c.phoneAnswer < 0 ? 10 : 0));
        if (c.phoneAnswer >= 0) {
            STACKKIT_RfSetPhoneServer(kPhoneB.addr, channel, static_cast<U16>(c.phoneAnswer));
        }
        // Even a connect without a link is accepted here. The reason for the failure comes only
        // with the event.
        ASSERT_EQ(QJSPP_ServiceConnect(id, &kPhoneB, &channel), QJSTATUS_OK) << c.name;
        ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_DISCONNECTED, 1)) << c.name;
        const auto down = lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0];
        EXPECT_EQ(down.fid, 12u) << c.name;
        EXPECT_EQ(down.as<QJSPP_Disconnected>().status, c.status) << c.name;
        EXPECT_EQ(lib().count(QUENTA_EVENT_SERVICE_CONNECTED), 0u) << c.name;
    }
}

TEST_F(SerialPort, TheFrameSizeIsHeldToWhatRfcommAllowsAndToThePhones)
{
    const struct {
        uint16_t asked;
        uint16_t phone;
        // The agreed size is the smaller of the two, but not below 23, the least that RFCOMM
        // allows: 10 asked becomes 23, 5000 against the phone's 1000 becomes 1000, and 500 against
        // 127 becomes 127.
        uint16_t agreed;
    } cases[] = {{10, 1000, 23}, {5000, 1000, 1000}, {500, 1000, 500}, {500, 127, 127}};
    link(kPhoneA);
    for (const auto& c : cases) {
        // Set before the connect, because the frame size is agreed when the port is opened.
        STACKKIT_RfSetPhoneDefaults(c.phone, 7);
        QJSPP_ServiceSettings s = defaults(QJSPP_ROLE_CLIENT);
        s.maxFrameSize = c.asked;
        const QUENTA_ServiceId id = create(s);
        connectTo(id, kPhoneA);
        QJSPP_ConnInfo info{};
        ASSERT_EQ(QUENTA_ServiceConnInfo(id, &info), QJSTATUS_OK);
        EXPECT_EQ(info.frameSize, c.agreed) << c.asked << " " << c.phone;
        EXPECT_EQ(QJSPP_ServiceDisconnect(id), QJSTATUS_OK);
        EXPECT_TRUE(waitFor([&] { return QUENTA_ServiceConnInfo(id, &info) == QJSTATUS_NO_CONNECTION; }));
    }
}

TEST_F(SerialPort, ABufferLongerThanAFrameGoesOutInFramesWithOneDataSentEvent)
{
    const QUENTA_ServiceId id = create(defaults(QJSPP_ROLE_CLIENT));
    link(kPhoneA);
    const U32 port = connectTo(id, kPhoneA);
    std::vector<uint8_t> buffer(1200);
    // The values wrap after 255. As 500 is not a multiple of 256, the second frame starts at 244
    // and not at 0, so frames that arrive in the wrong order would show in the comparison at the
    // end.
    std::iota(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(QUENTA_ServiceDataSend(id, static_cast<uint16_t>(buffer.size()), buffer.data()), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([&] { return packets(port).size() == 3; }));
    EXPECT_EQ(packets(port), (std::vector<U16>{500, 500, 200}));
    ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_DATA_SENT, 1));
    const auto sent = lib().events(QUENTA_EVENT_SERVICE_DATA_SENT);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fid, 15u);
    // The event hands back the application's own pointer and the full length, not those of a
    // frame. That tells the application which buffer is done, and until then it should leave the
    // buffer alone.
    EXPECT_EQ(sent[0].as<QJSPP_DataSent>().buffer, buffer.data());
    EXPECT_EQ(sent[0].as<QJSPP_DataSent>().length, 1200);
    EXPECT_EQ(sent[0].as<QJSPP_DataSent>().delivered, 1);
    EXPECT_EQ(received(port), std::string(buffer.begin(), buffer.end()));
}

TEST_F(SerialPort, ThePhonesCreditsHoldTheHeadUnitsDataBack)
{
    const QUENTA_ServiceId id = create(defaults(QJSPP_ROLE_CLIENT));
    // Frames of 100 bytes and a single credit, so the 250 bytes below need three frames, of which
    // only one can leave at first.
    STACKKIT_RfSetPhoneDefaults(100, 1);
    link(kPhoneA);
    const U32 port = connectTo(id, kPhoneA);
    // Stops the phone from returning credits by itself. From here on only the explicit grant lets
    // more frames out.
    STACKKIT_RfPhoneHoldCredits(port, TRUE);
    std::vector<uint8_t> buffer(250, 0x42);
    ASSERT_EQ(QUENTA_ServiceDataSend(id, 250, buffer.data()), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([&] { return portState(port).receivedFrames == 1; }));
    // The first 100 bytes have left but 150 are still waiting, so the buffer is not done and must
    // not be reported.
    EXPECT_EQ(lib().count(QUENTA_EVENT_SERVICE_DATA_SENT), 0u);
    // Two credits are just enough for the remaining frames of 100 and 50 bytes.
    STACKKIT_RfPhoneGrantCredits(port, 2);
    ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_DATA_SENT, 1));
    EXPECT_EQ(portState(port).receivedBytes, 250u);
    EXPECT_EQ(packets(port), (std::vector<U16>{100, 100, 50}));
}

TEST_F(SerialPort, ReleasingAReceivedBufferGivesThePhoneItsCreditsBack)
{
    QJSPP_ServiceSettings s = defaults(QJSPP_ROLE_SERVER);
    s.rxCredit = 3;
    const QUENTA_ServiceId id = create(s);
    link(kPhoneA);
    const U32 port = phoneOpens(kPhoneA, serverChannel());
    const std::string text = "one|two|three|four";
    // Sends each word as a frame of its own, starting at 0, 4, 8 and 14. No bar follows the last
    // word, so find gives npos, which min turns into the length 18; the next start is then 19 and
    // the loop ends.
    for (size_t at = 0, next = 0; at < text.size(); at = next + 1) {
        next = std::min(text.find('|', at), text.size());
        STACKKIT_RfPhoneSend(port, reinterpret_cast<const U8*>(text.data() + at), static_cast<U32>(next - at));
    }
    // Three credits let three of the four words through.
    ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_DATA, 3));
    // The fourth waits at the phone for a credit.
    EXPECT_EQ(portState(port).phoneCredits, 0);
    const auto data = lib().events(QUENTA_EVENT_SERVICE_DATA);
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(dataOf(data[0]) + dataOf(data[1]) + dataOf(data[2]), "onetwothree");
    // Releasing the third frees all three and returns three credits.
    const U32 advanced = STACKKIT_CallCount("RF_AdvanceCredit");
    EXPECT_EQ(QUENTA_ServiceDataRelease(id, data[2].as<QJSPP_Data>().data), QJSTATUS_OK);
    ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_DATA, 4));
    EXPECT_EQ(dataOf(lib().events(QUENTA_EVENT_SERVICE_DATA)[3]), "four");
    // Three credits came back and "four" used one at once, which leaves two.
    EXPECT_TRUE(waitFor([&] { return portState(port).phoneCredits == 2; }));
    // The three credits are returned in one call, not one call for each buffer.
    EXPECT_EQ(STACKKIT_CallCount("RF_AdvanceCredit"), advanced + 1);
    // A buffer the port no longer holds empties the queue and is refused.
    int notHeld = 0;
    EXPECT_EQ(QUENTA_ServiceDataRelease(id, &notHeld), QJSTATUS_NO_CONNECTION);
    // Although refused, the call has also dropped the buffer with "four", and its credit brings
    // the count from two to three.
    EXPECT_TRUE(waitFor([&] { return portState(port).phoneCredits == 3; }));
}

TEST_F(SerialPort, FramesThatBreakTheFlowControlAreDropped)
{
    QJSPP_ServiceSettings s = defaults(QJSPP_ROLE_SERVER);
    s.rxCredit = 1;
    s.maxFrameSize = 100;
    create(s);
    link(kPhoneA);
    const U32 port = phoneOpens(kPhoneA, serverChannel());
    // Longer than the frame size: dropped, and the credit it used given back.
    const std::vector<U8> tooLong(101, 0x55);
    // Unlike STACKKIT_RfPhoneSend, which keeps data at the phone until there is a credit, this
    // puts out one frame as it is, even if it is too long or has no credit.
    STACKKIT_RfPhoneSendFrame(port, tooLong.data(), static_cast<U16>(tooLong.size()));
    ASSERT_TRUE(waitFor([&] { return lib().logCount("Dropped 101 bytes received") == 1; }));
    EXPECT_TRUE(waitFor([&] { return portState(port).phoneCredits == 1; }));
    // The last credit used, a frame without one is dropped.
    STACKKIT_RfPhoneSend(port, reinterpret_cast<const U8*>("ok"), 2);
    // The buffer is deliberately not released in this case: the port keeps the only credit, so the
    // next frame comes without one.
    ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_DATA, 1));
    STACKKIT_RfPhoneSendFrame(port, reinterpret_cast<const U8*>("no"), 2);
    ASSERT_TRUE(waitFor([&] { return lib().logCount("without a credit") == 1; }));
    EXPECT_EQ(lib().count(QUENTA_EVENT_SERVICE_DATA), 1u);
}

TEST_F(SerialPort, ASecondIncomingConnectionIsRefusedAndItsCloseOnlyLogged)
{
    // Without authorization the port itself turns the second phone away.
    QJSPP_ServiceSettings settings = defaults(QJSPP_ROLE_SERVER);
    // Leaves authorization out of the mode. With it, the second open would be refused before it
    // reached the port, as the authorization case below shows.
    settings.securityMode = BSL_AUTHENTICATION_IN | BSL_AUTHENTICATION_OUT;
    const QUENTA_ServiceId id = create(settings);
    const uint8_t channel = serverChannel();
    link(kPhoneA);
    link(kPhoneB);
    const U32 first = phoneOpens(kPhoneA, channel);
    // Opened directly, since phoneOpens would wait for a connected event that must not come here.
    const U32 second = STACKKIT_RfPhoneOpen(kPhoneB.addr, channel);
    ASSERT_TRUE(waitFor([&] { return portState(second).state == STACKKIT_RF_CLOSED; }));
    EXPECT_EQ(portState(second).closeReason, RF_CLOSE_REFUSED);
    ASSERT_TRUE(waitFor([] { return lib().logCount("Rejected channel captured") == 1; }));
    EXPECT_TRUE(waitFor([] { return lib().logCount("Rejecting channel - already connected or incorrect") == 1; }));
    // The application has one connection on this service and would take a disconnected event for
    // the end of it. The refusal of another phone must therefore bring no event.
    EXPECT_EQ(lib().count(QUENTA_EVENT_SERVICE_DISCONNECTED), 0u);
    EXPECT_EQ(portState(first).state, STACKKIT_RF_OPEN);
    QJSPP_ConnInfo info{};
    ASSERT_EQ(QUENTA_ServiceConnInfo(id, &info), QJSTATUS_OK);
    EXPECT_EQ(std::memcmp(info.remote.addr, kPhoneA.addr, 6), 0);
}

TEST_F(SerialPort, EachPartRegistersASecurityRecordForItsLife)
{
    struct Case {
        const char* name;
        uint32_t role;
        uint32_t securityMode;
        U16 level;
        U8 keyLength;
    };
    const Case cases[] = {
        {"server, the default mode", QJSPP_ROLE_SERVER, 0, 0x0202, 7},
        {"client, secure connections", QJSPP_ROLE_CLIENT, 0x0808, 0x0808, 16},
        {"both parts", QJSPP_ROLE_SERVER | QJSPP_ROLE_CLIENT, 0x0101, 0x0101, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJSPP_ServiceSettings settings = defaults(c.role);
        settings.securityMode = c.securityMode;
        const QUENTA_ServiceId id = create(settings);
        BtSecurityRecord records[4]{};
        const U32 n = STACKKIT_SecurityRecords(records, 4);
        const bool server = (c.role & QJSPP_ROLE_SERVER) != 0;
        const bool client = (c.role & QJSPP_ROLE_CLIENT) != 0;
        // One record for each part. The count is right only because the previous round has waited
        // until its own records were gone.
        ASSERT_EQ(n, (server ? 1u : 0u) + (client ? 1u : 0u));
        for (U32 i = 0; i < n; ++i) {
            EXPECT_EQ(records[i].protocol, SEC_PROTOCOL_RFCOMM);
            EXPECT_EQ(records[i].level, c.level);
            EXPECT_EQ(records[i].minKeyLength, c.keyLength);
            EXPECT_EQ(records[i].service, QUENTA_SERVICE_SERIAL_PORT);
            EXPECT_EQ(records[i].serviceInstance, id.id);
        }
        // The client part's record comes first; the server part's protects its server channel.
        EXPECT_EQ(records[n - 1].channel, server ? serverChannel() : 0);
        // The service was never connected, so the deletion must succeed at the first call, without
        // the retry used elsewhere.
        ASSERT_EQ(QUENTA_ServiceDelete(id), QJSTATUS_OK);
        ASSERT_TRUE(waitFor([] { return STACKKIT_SecurityRecords(nullptr, 0) == 0; }));
        created_.clear();
    }
    // A mode that needs what the controller lacks is refused before anything is registered.
    STACKKIT_SetSecurity(0, 16);
    QJSPP_ServiceSettings secure = defaults();
    secure.securityMode = 0x0808;
    EXPECT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_SERIAL_PORT, &secure), QJSTATUS_ERROR);
    STACKKIT_SetSecurity(1, 16);
    EXPECT_EQ(STACKKIT_SecurityRecords(nullptr, 0), 0u);
}

TEST_F(SerialPort, APhoneOpeningAPortThatAsksForAuthorizationWaitsForTheApplication)
{
    forgetEarlierAnswers();
    const QUENTA_ServiceId id = create(defaults(QJSPP_ROLE_SERVER));
    const uint8_t channel = serverChannel();
    link(kPhoneA);
    link(kPhoneB);

    // Refused: the phone's open ends without reaching the port.
    lib().answerAuthorization(SerialPortLibrary::Authorization::Refuse);
    // Called directly, because no connected event follows a refused open.
    const U32 refused = STACKKIT_RfPhoneOpen(kPhoneA.addr, channel);
    ASSERT_TRUE(waitFor([&] { return portState(refused).state == STACKKIT_RF_CLOSED; }));
    EXPECT_EQ(portState(refused).closeReason, RF_CLOSE_REFUSED);
    ASSERT_EQ(lib().count(QUENTA_EVENT_AUTHORIZATION_REQUEST), 1u);
    const auto asked = lib().events(QUENTA_EVENT_AUTHORIZATION_REQUEST)[0].as<QUENTA_IdsAddr_t>();
    EXPECT_EQ(asked.id.id, id.id);
    EXPECT_EQ(asked.id.service, QUENTA_SERVICE_SERIAL_PORT);
    EXPECT_EQ(std::memcmp(asked.addr.addr, kPhoneA.addr, 7), 0);
    // The port logs this when it takes a channel. Its absence shows that the refusal happened
    // before the port was involved.
    EXPECT_THAT(lib().logView(), zorv::test::LoggedTimes("Accepting channel", 0u));

    // Allowed by the application: the port takes the connection.
    lib().answerAuthorization(SerialPortLibrary::Authorization::Allow);
    // Phone B opens here because the library would repeat the refusal it has just remembered for
    // phone A without asking again.
    const U32 port = phoneOpens(kPhoneB, channel);
    EXPECT_EQ(lib().count(QUENTA_EVENT_AUTHORIZATION_REQUEST), 2u);
    EXPECT_EQ(portState(port).state, STACKKIT_RF_OPEN);

    // A third phone's open while the port is taken is refused by the registry without asking.
    const U32 third = STACKKIT_RfPhoneOpen(kPhoneA.addr, channel);
    ASSERT_TRUE(waitFor([&] { return portState(third).state == STACKKIT_RF_CLOSED; }));
    EXPECT_EQ(portState(third).closeReason, RF_CLOSE_REFUSED);
    EXPECT_EQ(lib().count(QUENTA_EVENT_AUTHORIZATION_REQUEST), 2u);
    // The port writes this line when it turns a phone away itself, as in the case without
    // authorization. None may appear here, since the open never gets that far.
    EXPECT_THAT(lib().logView(), zorv::test::LoggedTimes("Rejected channel captured", 0u));
}

TEST_F(SerialPort, AnOpenWaitingForTheApplicationsAnswerEndsWithItsLink)
{
    forgetEarlierAnswers();
    create(defaults(QJSPP_ROLE_SERVER));
    const uint8_t channel = serverChannel();
    link(kPhoneA);
    lib().answerAuthorization(SerialPortLibrary::Authorization::Ignore);
    const U32 waiting = STACKKIT_RfPhoneOpen(kPhoneA.addr, channel);
    // The link is dropped only after the question has reached the application, so that the open is
    // really waiting for the answer at that moment.
    ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_AUTHORIZATION_REQUEST, 1));
    STACKKIT_PhoneDrop(kPhoneA.addr, 0x13);
    ASSERT_TRUE(waitFor([&] { return portState(waiting).state == STACKKIT_RF_CLOSED; }));
    EXPECT_EQ(portState(waiting).closeReason, RF_CLOSE_LINK_LOST);
    // The open ended before the port had a connection, so the application sees no connected event.
    EXPECT_EQ(lib().count(QUENTA_EVENT_SERVICE_CONNECTED), 0u);
}

TEST_F(SerialPort, ALostLinkEndsTheConnectionAndReturnsUnsentBuffers)
{
    const QUENTA_ServiceId id = create(defaults(QJSPP_ROLE_CLIENT));
    link(kPhoneA);
    const U32 port = connectTo(id, kPhoneA);
    // The phone keeps its seven credits used up, so seven of the nine buffers, one frame each, can
    // leave and two stay queued in the port.
    STACKKIT_RfPhoneHoldCredits(port, TRUE);
    std::vector<uint8_t> buffers[9];
    // Each buffer has its own memory, which lives to the end of the case and so past the event
    // that gives it back.
    for (auto& b : buffers) {
        b.assign(10, 1);
        ASSERT_EQ(QUENTA_ServiceDataSend(id, 10, b.data()), QJSTATUS_OK);
    }
    ASSERT_TRUE(waitFor([&] { return lib().count(QUENTA_EVENT_SERVICE_DATA_SENT) == 7; }));
    STACKKIT_PhoneDrop(kPhoneA.addr, 0x08);
    ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_DISCONNECTED, 1));
    const auto down = lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0].as<QJSPP_Disconnected>();
    EXPECT_EQ(down.status, QJSTATUS_NO_CONNECTION);
    // The reason given to the drop comes through to the application unchanged, next to the close
    // reason of the channel.
    EXPECT_EQ(down.linkReason, 0x08);
    EXPECT_EQ(down.closeReason, RF_CLOSE_LINK_LOST);
    // Every buffer came back: seven delivered, two dropped.
    const auto sent = lib().events(QUENTA_EVENT_SERVICE_DATA_SENT);
    ASSERT_EQ(sent.size(), 9u);
    size_t delivered = 0;
    for (const auto& e : sent) {
        // The flag is 1 for a buffer that was sent and 0 for one that was dropped, so the sum
        // counts the sent ones.
        delivered += e.as<QJSPP_DataSent>().delivered;
    }
    EXPECT_EQ(delivered, 7u);
}

TEST_F(SerialPort, APortHoldsAtMostSixteenBuffersOfTheApplication)
{
    const QUENTA_ServiceId id = create(defaults(QJSPP_ROLE_CLIENT));
    // A phone that gives no credits: nothing can leave, so each buffer stays in the port and the
    // limit is reached after exactly 16 calls.
    STACKKIT_RfSetPhoneDefaults(RF_MAX_FRAME_SIZE, 0);
    link(kPhoneA);
    connectTo(id, kPhoneA);
    uint8_t byte = 7;
    for (int n = 0; n < 16; ++n) {
        ASSERT_EQ(QUENTA_ServiceDataSend(id, 1, &byte), QJSTATUS_OK);
    }
    EXPECT_EQ(QUENTA_ServiceDataSend(id, 1, &byte), QJSTATUS_BUSY);
    // The port is full at this point, and yet a zero length or a null buffer gets ERROR and not
    // BUSY: the arguments are checked before the room in the queue.
    EXPECT_EQ(QUENTA_ServiceDataSend(id, 0, &byte), QJSTATUS_ERROR);
    EXPECT_EQ(QUENTA_ServiceDataSend(id, 1, nullptr), QJSTATUS_ERROR);
    ASSERT_EQ(QJSPP_ServiceDisconnect(id), QJSTATUS_OK);
    // The disconnect gives all sixteen buffers back, each with its own event and marked as not
    // delivered, so the application can reuse them.
    ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_DATA_SENT, 16));
    for (const auto& e : lib().events(QUENTA_EVENT_SERVICE_DATA_SENT)) {
        EXPECT_EQ(e.as<QJSPP_DataSent>().delivered, 0);
    }
    EXPECT_EQ(QUENTA_ServiceDataSend(id, 1, &byte), QJSTATUS_NO_CONNECTION);
}

TEST_F(SerialPort, AConnectedServiceIsDeletedOnlyOnceItIsIdle)
{
    const QUENTA_ServiceId id = create(defaults());
    const uint8_t channel = serverChannel();
    link(kPhoneA);
    phoneOpens(kPhoneA, channel);
    EXPECT_EQ(QUENTA_ServiceDelete(id), QJSTATUS_BUSY);
    ASSERT_EQ(QJSPP_ServiceDisconnect(id), QJSTATUS_OK);
    ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_DISCONNECTED, 1));
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0].fid, 13u);
    // Once the disconnected event has been delivered the port must be idle. The deletion is
    // therefore tried once, without repeating it on BUSY.
    ASSERT_EQ(QUENTA_ServiceDelete(id), QJSTATUS_OK);
    ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_DELETED, 1));
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DELETED)[0].fid, 11u);
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DELETED)[0].id(), id.id);
    EXPECT_FALSE(STACKKIT_RfServerRegistered(channel));
    // The id is no longer known, which gives ERROR; BUSY is kept for services that exist and are
    // in use.
    EXPECT_EQ(QUENTA_ServiceDelete(id), QJSTATUS_ERROR);
    created_.clear();
}

TEST_F(SerialPort, CallsOnUnknownOrWrongPortsAreRefused)
{
    const QUENTA_ServiceId unknown{200, QUENTA_SERVICE_SERIAL_PORT};
    const QUENTA_ServiceId wrongType{0, QUENTA_SERVICE_PIM};
    QJSPP_ConnInfo info{};
    // Connect and disconnect accept an id of the right service type even if no such port exists. A
    // wrong type is refused at once, and so is the deletion of an unknown id.
    EXPECT_EQ(QJSPP_ServiceConnect(unknown, &kPhoneA, nullptr), QJSTATUS_OK);
    EXPECT_EQ(QJSPP_ServiceConnect(wrongType, &kPhoneA, nullptr), QJSTATUS_ERROR);
    EXPECT_EQ(QJSPP_ServiceDisconnect(unknown), QJSTATUS_OK);
    EXPECT_EQ(QUENTA_ServiceDelete(unknown), QJSTATUS_ERROR);
    EXPECT_EQ(QUENTA_ServiceConnInfo(unknown, &info), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QJSPP_GetDefaultServiceSettings(nullptr), QJSTATUS_INVALID_PARAMETER);

    const QUENTA_ServiceId server = create(defaults(QJSPP_ROLE_SERVER));
    // A port without a client part cannot connect outwards, whatever the state of the link.
    EXPECT_EQ(QJSPP_ServiceConnect(server, &kPhoneA, nullptr), QJSTATUS_NOT_ALLOWED);
    QJSPP_ServiceSettings s = defaults();
    // Role 0 asks for neither part, and 4 is not accepted as a role either.
    for (uint32_t role : {0u, 4u}) {
        s.role = role;
        EXPECT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_SERIAL_PORT, &s), QJSTATUS_INVALID_PARAMETER) << role;
    }
    // Strong security on a controller without secure connections.
    STACKKIT_SetSecurity(0, 16);
    s = defaults();
    s.securityMode = 0xFFFF;
    EXPECT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_SERIAL_PORT, &s), QJSTATUS_ERROR);
    // Put back for the later cases. Only EXPECT checks stand between the two calls, so a failure
    // there cannot skip this one.
    STACKKIT_SetSecurity(1, 16);
    EXPECT_TRUE(waitFor([] { return lib().logCount("Invalid security mode, not supported by local controller") == 1; }));
}

// The application's I/O interface: what it was asked, and what it has to send.
struct Io {
    // Guards the interface's records below; the library's threads call it, the case's thread reads.
    std::mutex mutex;
    uint32_t openMode = 0;
    // Null until the library has called open. The case waits for that before it uses the function.
    QJSPP_InputReady_t inputReady = nullptr;
    void* context = nullptr;
    std::string written;
    std::string toSend;
    // The handle of the last close; 0 as long as nothing was closed.
    uint32_t closed = 0;
    size_t reads = 0;

    // The interface consists of plain function pointers that carry no object, so the callbacks
    // reach their records through this single instance. It is not reset between cases.
    static Io& get()
    {
        static Io io;
        return io;
    }
    static uint32_t open(QUENTA_ServiceId, uint32_t mode, uint32_t, QJSPP_InputReady_t ready, void* context)
    {
        std::lock_guard<std::mutex> lock(get().mutex);
        get().openMode = mode;
        get().inputReady = ready;
        get().context = context;
        // The library gives this handle back to close, and the case passes it to the input-ready
        // function. It is not 0, so it can be told from the initial value of closed.
        return 0x1234;
    }
    static void close(uint32_t handle)
    {
        std::lock_guard<std::mutex> lock(get().mutex);
        get().closed = handle;
    }
    static void write(uint32_t, void*, const uint8_t* data, uint16_t length)
    {
        std::lock_guard<std::mutex> lock(get().mutex);
        get().written.append(reinterpret_cast<const char*>(data), length);
    }
    static uint16_t read(uint32_t, void*, uint8_t* buffer, uint16_t maxLength)
    {
        std::lock_guard<std::mutex> lock(get().mutex);
        ++get().reads;
        // Hands out at most what the library has room for and keeps the rest: 1200 bytes read 500
        // at a time come as 500, 500 and 200. With nothing left to send the result is 0.
        const size_t n = std::min<size_t>(maxLength, get().toSend.size());
        std::memcpy(buffer, get().toSend.data(), n);
        get().toSend.erase(0, n);
        return static_cast<uint16_t>(n);
    }
    // Returns a copy made under the lock, so the caller can compare it while the library's threads
    // go on writing.
    template <typename T>
    T with(T Io::*field)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return this->*field;
    }
};

TEST_F(SerialPort, AnIoInterfaceTakesTheDataInPlaceOfEvents)
{
    // Static, because the settings hold only a pointer to it and the service outlives the body of
    // the case: TearDown is what deletes it.
    static const QJSPP_IoInterface io = {Io::open, Io::close, Io::write, Io::read};
    QJSPP_ServiceSettings s = defaults(QJSPP_ROLE_SERVER);
    s.ioInterface = &io;
    // The context comes back twice: as a number in the created event, which create checks, and as
    // the pointer passed to open.
    create(s, 0xC0DE);
    link(kPhoneA);
    const U32 port = phoneOpens(kPhoneA, serverChannel());
    Io& app = Io::get();
    ASSERT_TRUE(waitFor([&] { return app.with(&Io::inputReady) != nullptr; }));
    EXPECT_EQ(app.with(&Io::openMode), 3u);
    EXPECT_EQ(app.with(&Io::context), reinterpret_cast<void*>(0xC0DE));

    // Received frames go to write, each giving its credit back at once.
    const std::string text(1500, 'r');
    STACKKIT_RfPhoneSend(port, reinterpret_cast<const U8*>(text.data()), static_cast<U32>(text.size()));
    ASSERT_TRUE(waitFor([&] { return app.with(&Io::written) == text; }));
    // All five credits are back without any call to QUENTA_ServiceDataRelease: with an interface
    // there is no buffer for the application to hold.
    EXPECT_TRUE(waitFor([&] { return portState(port).phoneCredits == 5; }));
    EXPECT_EQ(lib().count(QUENTA_EVENT_SERVICE_DATA), 0u);

    // What the application has to send is read in frames once it says so.
    {
        // The block ends the lock before the input-ready function is called. That call may lead
        // the library to read, which takes the same mutex, and the mutex is not recursive.
        std::lock_guard<std::mutex> lock(app.mutex);
        app.toSend.assign(1200, 's');
    }
    // The function pointer is copied out first and the lock is free again when it is called.
    app.with(&Io::inputReady)(0x1234);
    ASSERT_TRUE(waitFor([&] { return received(port) == std::string(1200, 's'); }));
    EXPECT_EQ(packets(port), (std::vector<U16>{500, 500, 200}));
    EXPECT_EQ(lib().count(QUENTA_EVENT_SERVICE_DATA_SENT), 0u);

    STACKKIT_RfPhoneClose(port);
    EXPECT_TRUE(waitFor([&] { return app.with(&Io::closed) == 0x1234u; }));
}

TEST_F(SerialPort, TheLastOfTwoHundredFiftyFiveServicesIsTheLimit)
{
    const QJSPP_ServiceSettings s = defaults(QJSPP_ROLE_SERVER);
    // Created without the helper, which would wait for each event in turn. Here the events are
    // collected together after the loop.
    for (int n = 0; n < 255; ++n) {
        ASSERT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_SERIAL_PORT, &s), QJSTATUS_OK) << n;
    }
    ASSERT_TRUE(lib().waitCount(QUENTA_EVENT_SERVICE_CREATED, 255));
    for (const auto& e : lib().events(QUENTA_EVENT_SERVICE_CREATED)) {
        // The ids come from the events, as the create call returns only a status. TearDown needs
        // them to delete all 255 services.
        created_.push_back(e.as<QJSPP_Created>().id);
    }
    // The 256th service is refused by the call itself and brings no created event.
    EXPECT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_SERIAL_PORT, &s), QJSTATUS_ERROR);
    EXPECT_TRUE(waitFor([] { return lib().logCount("Maximum number of SPP services is reached") == 1; }));
    // Without records of their own they all share one server channel.
    EXPECT_TRUE(STACKKIT_RfServerRegistered(1));
    EXPECT_FALSE(STACKKIT_RfServerRegistered(2));
}

} // namespace
} // namespace quenta::test
