#pragma once

// The library started against the fake controller with simulated phones of the stack-kit
// stand-in, its device database kept in memory by the test, every event recorded with a copy of
// its record, and the manual clock moved on by the test alone.

#include <stackkit/ddb.h>
#include <stackkit/kit_control.h>
#include <stackkit/phones.h>

#include <quenta/qjcallmgr.h>
#include <quenta/qjclock.h>
#include <quenta/qjdb.h>
#include <quenta/qjmgr.h>
#include <quenta/qjosal.h>
#include <quenta/quenta.h>
#include <quenta/quenta_exttest.h>

#include "bt-stack/testing/ClockSteps.h"
#include "bt-stack/testing/ControllerLine.h"
#include "bt-stack/testing/LogOutcome.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quenta::test {

using zorv::test::waitFor;

// One event as the application saw it: the record copied, the names it pointed to copied and
// given back (with the library's answer to the release), the library's clock when it came.
struct SeenEvent {
    uint32_t event;
    uint32_t service;
    uint32_t fid;
    std::vector<uint8_t> record;
    std::string name;
    uint32_t time;
    QJSTATUS_t nameRelease = QJSTATUS_OK;

    template <typename Record>
    Record as() const
    {
        Record out{};
        std::memcpy(&out, record.data(), std::min(sizeof out, record.size()));
        return out;
    }
};

// The application's storage of the device database, in memory.
struct MemoryStorage {
    // Guards the stored records and counts; the database's worker reads and writes, the case's thread checks.
    std::mutex mutex;
    std::map<std::pair<uint32_t, std::string>, std::vector<uint8_t>> records;
    std::map<uint32_t, int> writes;
    std::map<uint32_t, int> deletes;

    static std::string key(uint32_t kind, const void* record)
    {
        if (kind == QJDB_RECORD_HEADER) {
            return "";
        }
        const auto* device = static_cast<const QJDB_DeviceRecord_t*>(record);
        return std::string(reinterpret_cast<const char*>(device->bdAddr.addr), 7);
    }

    static size_t size(uint32_t kind)
    {
        return kind == QJDB_RECORD_HEADER   ? sizeof(QJDB_HeaderRecord_t)
               : kind == QJDB_RECORD_DEVICE ? sizeof(QJDB_DeviceRecord_t)
                                            : sizeof(QJDB_CoreRecord_t);
    }

    void put(uint32_t kind, const void* record)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto* bytes = static_cast<const uint8_t*>(record);
        records[{kind, key(kind, record)}] = std::vector<uint8_t>(bytes, bytes + size(kind));
    }

    bool has(uint32_t kind, const bdAddr& address)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return records.count({kind, std::string(reinterpret_cast<const char*>(address.addr), 7)}) != 0;
    }

    int writesOf(uint32_t kind)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return writes[kind];
    }

    int deletesOf(uint32_t kind)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return deletes[kind];
    }
};

inline MemoryStorage& storage()
{
    static MemoryStorage s;
    return s;
}

inline Boolean readStored(uint32_t kind, void* record)
{
    MemoryStorage& s = storage();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto found = s.records.find({kind, MemoryStorage::key(kind, record)});
    if (found == s.records.end()) {
        return FALSE;
    }
    std::memcpy(record, found->second.data(), found->second.size());
    return TRUE;
}

inline Boolean writeStored(uint32_t kind, const void* record, Boolean deleteRecord)
{
    MemoryStorage& s = storage();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto key = std::make_pair(kind, MemoryStorage::key(kind, record));
    if (deleteRecord) {
        s.records.erase(key);
        ++s.deletes[kind];
    } else {
        const auto* bytes = static_cast<const uint8_t*>(record);
        s.records[key] = std::vector<uint8_t>(bytes, bytes + MemoryStorage::size(kind));
        ++s.writes[kind];
    }
    return TRUE;
}

inline Boolean enumerateStored(uint32_t index, bdAddr* key)
{
    MemoryStorage& s = storage();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<std::string> keys;
    for (const auto& entry : s.records) {
        if (entry.first.first != QJDB_RECORD_HEADER &&
            std::find(keys.begin(), keys.end(), entry.first.second) == keys.end()) {
            keys.push_back(entry.first.second);
        }
    }
    if (index >= keys.size()) {
        return FALSE;
    }
    std::memcpy(key->addr, keys[index].data(), 7);
    return TRUE;
}

inline size_t recordSize(uint32_t event)
{
    switch (event) {
    case QUENTA_EVENT_FUNCTION_COMPLETE:
        return sizeof(QUENTA_FunctionComplete_t);
    case QUENTA_EVENT_REMOTE_FEATURES:
        return sizeof(QUENTA_RemoteFeatures_t);
    case QUENTA_EVENT_CONNECTED:
    case QUENTA_EVENT_LINK_KEY_INVALID:
        return sizeof(bdAddr);
    case QUENTA_EVENT_DISCONNECTED:
        return sizeof(QUENTA_Disconnected_t);
    case QUENTA_EVENT_INQUIRY_STATE:
        return 2;
    case QUENTA_EVENT_INQUIRY_ADDRESS:
        return sizeof(QUENTA_InquiryAddress_t);
    case QUENTA_EVENT_INQUIRY_RESULT:
        return sizeof(QUENTA_InquiryResult_t);
    case QUENTA_EVENT_INQUIRY_COMPLETE:
        return sizeof(QUENTA_InquiryComplete_t);
    case QUENTA_EVENT_PAIRING_REQUEST:
        return sizeof(QUENTA_PairingRequest_t);
    case QUENTA_EVENT_PAIRING_COMPLETE:
        return sizeof(QUENTA_PairingComplete_t);
    case QUENTA_EVENT_RSSI:
    case QUENTA_EVENT_TX_POWER:
    case QUENTA_EVENT_LINK_QUALITY:
        return sizeof(QUENTA_LinkValue_t);
    case QUENTA_EVENT_ENCRYPTION_CHANGED:
        return sizeof(QUENTA_EncryptionChanged_t);
    case QUENTA_EVENT_EXT_TEST_RESULT:
        return sizeof(QUENTA_ExtTestResult_t);
    case QUENTA_EVENT_AUTHORIZATION_REQUEST:
        return sizeof(QUENTA_IdsAddr_t);
    case QUENTA_EVENT_SERVICE_FOUND:
        return sizeof(QUENTA_ServiceFound_t);
    case QUENTA_EVENT_SERVICE_CHECK_COMPLETE:
        return sizeof(QUENTA_ServiceCheckComplete_t);
    case QUENTA_EVENT_AUDIO_CONNECTED:
    case QUENTA_EVENT_AUDIO_DISCONNECTED:
        return sizeof(QJCALL_ServiceDevice); // id, address record, pad
    default:
        return 0;
    }
}

struct Recorder {
    // Guards the records below; the library's event and log threads record, the case's thread reads.
    std::mutex mutex;
    std::vector<SeenEvent> events;
    std::vector<std::string> log;
    // The service instances announced and not yet deleted, whatever a case cleared.
    std::vector<QUENTA_ServiceId> liveServices;
    // What the application does on the event lane as an event comes, after it was recorded (set
    // by a case before the events it acts on, cleared at the case's end).
    std::function<void(const SeenEvent&)> reaction;
};

inline Recorder& recorder()
{
    static Recorder r;
    return r;
}

// Keeps the live service instances from their created and deleted events; a case's own event
// callback calls it for the events it keeps from onEvent.
inline void trackService(uint32_t event, const void* param)
{
    if ((event != QUENTA_EVENT_SERVICE_CREATED && event != QUENTA_EVENT_SERVICE_DELETED) || param == nullptr) {
        return;
    }
    const QUENTA_ServiceId id = *static_cast<const QUENTA_ServiceId*>(param);
    std::lock_guard<std::mutex> lock(recorder().mutex);
    auto& live = recorder().liveServices;
    live.erase(std::remove_if(live.begin(), live.end(),
                              [&](const QUENTA_ServiceId& o) { return o.id == id.id && o.service == id.service; }),
               live.end());
    if (event == QUENTA_EVENT_SERVICE_CREATED) {
        live.push_back(id);
    }
}

inline void onEvent(uint32_t event, uint32_t service, uint32_t fid, void* param)
{
    SeenEvent seen{event, service, fid, {}, "", QJOSAL_Time(), QJSTATUS_OK};
    if (param != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(param);
        seen.record.assign(bytes, bytes + recordSize(event));
        char* name = nullptr;
        if (event == QUENTA_EVENT_PAIRING_REQUEST) {
            name = static_cast<QUENTA_PairingRequest_t*>(param)->name;
        } else if (event == QUENTA_EVENT_PAIRING_COMPLETE) {
            name = static_cast<QUENTA_PairingComplete_t*>(param)->name;
        }
        if (name != nullptr) {
            seen.name = name;
            seen.nameRelease = QUENTA_DataRelease(name);
        }
    }
    trackService(event, param);
    std::function<void(const SeenEvent&)> reaction;
    {
        std::lock_guard<std::mutex> lock(recorder().mutex);
        recorder().events.push_back(seen);
        reaction = recorder().reaction;
    }
    if (reaction) {
        reaction(seen);
    }
}

inline void onLogLine(const char* text, uint32_t length, void*, uint32_t, uint32_t, uint32_t, const char*, const char*,
                      uint32_t)
{
    std::lock_guard<std::mutex> lock(recorder().mutex);
    recorder().log.emplace_back(text, strnlen(text, length));
}

inline bdAddr address(uint8_t last)
{
    return bdAddr{{last, 0x55, 0x44, 0x33, 0x22, 0x11, 0x20}};
}

class PhoneFixture : public ::testing::Test {
protected:
    static constexpr uint64_t kClockStartMs = 5000;
    // How far a wait for the phones moves the clock at most.
    static constexpr uint64_t kWaitLimitMs = 30000;

    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> lock(recorder().mutex);
            recorder().events.clear();
            recorder().log.clear();
            recorder().liveServices.clear();
            recorder().reaction = nullptr;
        }
        {
            std::lock_guard<std::mutex> lock(storage().mutex);
            storage().records.clear();
            storage().writes.clear();
            storage().deletes.clear();
        }
        QJCLOCK_UseManual(kClockStartMs);
        STACKKIT_Reset();
        QUENTAUTILS_SetLogHandler(onLogLine);
        controller_ = std::make_unique<btcontroller::FakeController>();
        attachController(*controller_, dir_.file("quenta.hcd"));
        QUENTA_GetDefaultSettings(&settings_);
        settings_.cod = 0x80000000;
        QJDB_Register(readStored, writeStored, enumerateStored, FALSE);
    }

    void TearDown() override
    {
        if (HasFailure()) {
            // What the library logged, to see why.
            std::lock_guard<std::mutex> lock(recorder().mutex);
            const auto& log = recorder().log;
            for (size_t i = log.size() > 300 ? log.size() - 300 : 0; i < log.size(); ++i) {
                std::fprintf(stderr, "%s", log[i].c_str());
            }
        }
        {
            std::lock_guard<std::mutex> lock(recorder().mutex);
            recorder().reaction = nullptr;
        }
        stop();
        controller_.reset();
        detachController();
        QUENTAUTILS_SetLogHandler(nullptr);
        QJDB_Register(nullptr, nullptr, nullptr, FALSE);
        STACKKIT_Reset();
        QJCLOCK_UseSystem();
    }

    // Starts the library and waits for its start-up event.
    void start()
    {
        ASSERT_EQ(runAgainst<QJSTATUS_t>(*controller_, [&] { return QUENTA_Init(&settings_, nullptr, onEvent); }),
                  QJSTATUS_OK);
        // The start's own waits run on the clock too.
        ASSERT_TRUE(advanceUntil([&] { return count(QUENTA_EVENT_FUNCTION_COMPLETE, QUENTA_FID_INIT) == 1; }, 50000));
        {
            std::lock_guard<std::mutex> lock(recorder().mutex);
            recorder().events.clear();
        }
        ASSERT_TRUE(QJMGR_IsStateActive());
    }

    // Deletes the services announced so far that are not deleted yet, disconnecting first those
    // that are still connected; true when none is left.
    static bool deleteLiveServices()
    {
        std::vector<QUENTA_ServiceId> live;
        {
            std::lock_guard<std::mutex> lock(recorder().mutex);
            live = recorder().liveServices;
        }
        for (const QUENTA_ServiceId& id : live) {
            if (QUENTA_ServiceDelete(id) == QJSTATUS_BUSY) {
                QUENTA_ServiceDisconnect(id);
            }
        }
        return live.empty();
    }

    // Stops the library as an application does: the services the case left are deleted (also
    // those whose creation is still being announced), links are dropped by their phones and
    // pending work is let run first.
    void stop()
    {
        if (!QJMGR_IsStateActive()) {
            EXPECT_TRUE(advanceUntil(deleteLiveServices, kWaitLimitMs));
            QUENTA_DeInit();
            return;
        }
        QUENTA_InquiryStop();
        for (const bdAddr& phone : phones_) {
            STACKKIT_PhoneDrop(phone.addr, 0x13);
        }
        EXPECT_TRUE(advanceUntil(
            [] {
                deleteLiveServices();
                return QUENTA_DeInit() == QJSTATUS_OK;
            },
            60000));
    }

    // Adds a phone with the defaults as `configure` changes them.
    void addPhone(const bdAddr& where, const std::function<void(STACKKIT_Phone&)>& configure = {})
    {
        STACKKIT_Phone phone{};
        STACKKIT_DefaultPhone(&phone, where.addr);
        if (configure) {
            configure(phone);
        }
        STACKKIT_AddPhone(&phone);
        phones_.push_back(where);
    }

    STACKKIT_PhoneState phoneState(const bdAddr& where)
    {
        STACKKIT_PhoneState state{};
        STACKKIT_GetPhoneState(where.addr, &state);
        return state;
    }

    // Moves the library's clock on in steps until `predicate` holds; false when `limitMs` passed.
    template <typename Predicate>
    bool advanceUntil(Predicate predicate, uint64_t limitMs, uint64_t stepMs = 10)
    {
        return stepClockUntil(predicate, limitMs, stepMs);
    }

    // Moves the clock on until `predicate` holds or `limitMs` passed, then waits with the clock
    // standing at the bound: what the library's own threads do on the time already given (a
    // worker that a timer started) still comes, however late those threads run.
    template <typename Predicate>
    bool within(Predicate predicate, uint64_t limitMs)
    {
        return advanceUntil(predicate, limitMs) || waitFor(predicate);
    }

    // Waits for what the phones do after their delays, moving the clock on.
    template <typename Predicate>
    bool eventually(Predicate predicate)
    {
        return advanceUntil(predicate, kWaitLimitMs);
    }

    // Moves the clock on by exactly `ms`, in steps of 10 ms, letting the library keep up.
    void advance(uint64_t ms)
    {
        advanceUntil([] { return false; }, ms - ms % 10);
        if (ms % 10 != 0) {
            advanceUntil([] { return false; }, ms % 10, ms % 10);
        }
    }

    std::vector<SeenEvent> eventsOf(uint32_t event)
    {
        std::lock_guard<std::mutex> lock(recorder().mutex);
        std::vector<SeenEvent> found;
        for (const SeenEvent& e : recorder().events) {
            if (e.event == event) {
                found.push_back(e);
            }
        }
        return found;
    }

    size_t count(uint32_t event, uint32_t fid = 0x10000)
    {
        size_t n = 0;
        for (const SeenEvent& e : eventsOf(event)) {
            n += fid == 0x10000 || e.fid == fid ? 1 : 0;
        }
        return n;
    }

    bool waitForEvent(uint32_t event, size_t n = 1)
    {
        return advanceUntil([&] { return eventsOf(event).size() >= n; }, kWaitLimitMs);
    }

    bool logHas(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(recorder().mutex);
        for (const std::string& line : recorder().log) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // The library's time stamp of the first line with `part`; 0 when there is none (the stamp is
    // the clock's time when the line was logged, however late the log task writes it).
    uint32_t loggedAt(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(recorder().mutex);
        for (const std::string& line : recorder().log) {
            if (line.find(part) != std::string::npos) {
                const size_t open = line.find('[');
                return open == std::string::npos ? 0 : static_cast<uint32_t>(std::strtoul(line.c_str() + open + 1, nullptr, 10));
            }
        }
        return 0;
    }

    // Whether a line holding `part` comes, moving the clock on for it; the log task may write
    // the line well after the clock has passed the time it needed.
    ::testing::AssertionResult logged(const std::string& part)
    {
        const bool found = within([&] { return logHas(part); }, kWaitLimitMs);
        return logOutcome(found, part, logTexts());
    }

    // A copy of the log lines so far.
    std::vector<std::string> logTexts()
    {
        std::lock_guard<std::mutex> lock(recorder().mutex);
        return recorder().log;
    }
    LogView logView() { return LogView{logTexts()}; }

    // The application starts a pairing with `where`, or answers its request.
    QJSTATUS_t authenticate(const bdAddr& where, uint32_t method, bool accept, const char* value = nullptr)
    {
        QUENTA_Authenticate_t answer{};
        answer.device = where;
        answer.method = method;
        answer.accept = accept ? TRUE : FALSE;
        if (value != nullptr) {
            std::snprintf(answer.pinPass, sizeof answer.pinPass, "%s", value);
        }
        return QUENTA_Authenticate(&answer);
    }

    // The phone's link is up as the library sees it.
    bool linked(const bdAddr& where)
    {
        return advanceUntil([&] {
            for (const SeenEvent& e : eventsOf(QUENTA_EVENT_CONNECTED)) {
                if (std::memcmp(e.record.data(), where.addr, 7) == 0) {
                    return true;
                }
            }
            return false;
        }, kWaitLimitMs);
    }

    zorv::test::TempDir dir_;
    std::unique_ptr<btcontroller::FakeController> controller_;
    QUENTA_Settings settings_{};
    std::vector<bdAddr> phones_;
};

} // namespace quenta::test
