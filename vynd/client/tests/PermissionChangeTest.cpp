// The permission client's change handlers as a table: brand, the element's changed values,
// then what the client stored, what it sent to the connection manager and to the technology,
// and the line it logged. The handlers are fed in-process; no service is needed.

#include "vynd/client/SBraxClientPermission.h"
#include "vynd/client/tests/SharedSim.h"
#include "vynd/common/VynLog.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vyn::client::PermissionPeers;
using vyn::client::SBraxClientPermission;
using vyn::client::test::entriesOf;
using vyn::client::test::PermissionEntries;

const char* const kNoChangeLine = "[VYN][Client][Permission] Error type change Permission";

// What the handlers sent, by peer; the handlers run on the test's thread.
struct ChangePeers {
    std::vector<qlm::QlmBraxUpdatePermission> toDaemon;
    std::vector<std::pair<int, qlm::QlmBraxUpdatePermission>> toTechnology;
    std::vector<qlm::QlmBraxApplyPermission> applied;

    PermissionPeers peers()
    {
        PermissionPeers made;
        made.updateToDaemon = [this](const qlm::QlmBraxUpdatePermission& record) { toDaemon.push_back(record); };
        made.updateToTechnology = [this](uint8_t service, const qlm::QlmBraxUpdatePermission& record) {
            toTechnology.emplace_back(service, record);
        };
        made.applyToDaemon = [this](const qlm::QlmBraxApplyPermission& record) { applied.push_back(record); };
        return made;
    }
};

// The record a change produces: master switches (location, microphone) and entries.
struct ChangeRecord {
    int locationService;
    int micService;
    PermissionEntries entries;
};

// The stored switches of a projection service: location master and permission, microphone
// master and permission.
using StoredSwitches = std::tuple<int, int, int, int>;

struct ChangeRow {
    const char* what;
    bool brandOn;
    uint8_t service;    // 0 Bluetooth, 1 CarPlay, 2 CarLife, 3 HiCar
    const char* given;  // an earlier change of the same element, or nullptr
    const char* change;
    std::optional<ChangeRecord> sent;       // nothing: neither peer is told
    std::optional<StoredSwitches> stored;   // read back through an apply answer (projection services)
    const char* logLine;
};

void deliver(SBraxClientPermission& client, uint8_t service, const std::string& data)
{
    using Handler = void (SBraxClientPermission::*)(kelp::WsSubscribeClient&, const kelp::WsClientMessage&);
    static const Handler handlers[] = {&SBraxClientPermission::onBtData, &SBraxClientPermission::onCpData,
                                       &SBraxClientPermission::onClData, &SBraxClientPermission::onHcData};
    kelp::WsSubscribeClient subscription("::1", 1, false, "");
    (client.*handlers[service])(subscription, vyn::client::test::message("{\"data\": " + data + "}"));
}

// The stored values as the connection manager sees them in the answer to an apply request.
StoredSwitches storedOf(SBraxClientPermission& client, ChangePeers& peers, uint8_t service)
{
    for (const char* type : {"location", "mic"}) {
        deliver(client, service,
                std::string("{\"action\": \"applyPermission\", \"type\": \"") + type + "\", \"result\": \"grant\"}");
    }
    const std::size_t count = peers.applied.size();
    if (count < 2) {
        ADD_FAILURE() << "no apply answer";
        return {};
    }
    const qlm::QlmBraxApplyPermission& location = peers.applied[count - 2];
    const qlm::QlmBraxApplyPermission& mic = peers.applied[count - 1];
    return {location.mMasterSwitch, location.mSubSwitch, mic.mMasterSwitch, mic.mSubSwitch};
}

// The values every service starts with: master switches on, permissions not given.
#define CP_SAME R"("locationService": true, "locationPermission": false, "micPermission": false)"

const ChangeRow kChangeRows[] = {
    // Brand not followed: a microphone master switch "off" is stored as on, yet it is a change
    // each time it arrives, and the record carries the switch as stored.
    {"brand off, mic master off", false, 1, nullptr,
     R"({"action": "updatePermission", "micService": false, )" CP_SAME "}", ChangeRecord{1, 1, {{1, 1, 0}}},
     StoredSwitches{1, 0, 1, 0}, "[VYN][Client][Permission] Service:1 typeChange: 2"},
    {"brand off, mic master off again", false, 1, R"({"action": "updateMicService", "micService": false, )" CP_SAME "}",
     R"({"action": "updateMicService", "micService": false, )" CP_SAME "}", ChangeRecord{1, 1, {{1, 1, 0}}},
     StoredSwitches{1, 0, 1, 0}, "[VYN][Client][Permission] Service:1 typeChange: 2"},
    {"brand off, HiCar mic master off", false, 3, nullptr,
     R"({"action": "updateMicService", "micService": false, )" CP_SAME "}", ChangeRecord{1, 1, {{3, 1, 0}}},
     StoredSwitches{1, 0, 1, 0}, "[VYN][Client][Permission] Service:3 typeChange: 2"},
    // Brand followed: the switch is taken over, and the same value again is no change.
    {"brand on, mic master off", true, 1, nullptr,
     R"({"action": "updateMicService", "micService": false, )" CP_SAME "}", ChangeRecord{1, 0, {{1, 1, 0}}},
     StoredSwitches{1, 0, 0, 0}, "[VYN][Client][Permission] Service:1 typeChange: 2"},
    {"brand on, mic master off again", true, 1, R"({"action": "updateMicService", "micService": false, )" CP_SAME "}",
     R"({"action": "updateMicService", "micService": false, )" CP_SAME "}", std::nullopt, StoredSwitches{1, 0, 0, 0},
     kNoChangeLine},
    // Values equal to the stored ones: the line, nothing sent, nothing stored.
    {"brand off, nothing changed", false, 1, nullptr, R"({"action": "updatePermission", "micService": true, )" CP_SAME "}",
     std::nullopt, StoredSwitches{1, 0, 1, 0}, kNoChangeLine},
    {"brand on, nothing changed, mic master absent", true, 2, nullptr,
     R"({"action": "updatePermission", )" CP_SAME "}", std::nullopt, StoredSwitches{1, 0, 1, 0}, kNoChangeLine},
    {"brand on, location granted again", true, 1,
     R"({"action": "updatePermission", "locationService": true, "locationPermission": true, "micPermission": false})",
     R"({"action": "updatePermission", "locationService": true, "locationPermission": true, "micPermission": false})",
     std::nullopt, StoredSwitches{1, 1, 1, 0}, kNoChangeLine},
    // The user's answer to a permission question comes with the element's unchanged switches.
    {"the user grants the microphone", false, 2, nullptr,
     R"({"action": "applyPermission", "type": "mic", "result": "grant", )" CP_SAME "}", std::nullopt,
     StoredSwitches{1, 0, 1, 0}, kNoChangeLine},
    {"a member missing", true, 1, nullptr, R"({"action": "updatePermission", "micPermission": true})", std::nullopt,
     StoredSwitches{1, 0, 1, 0}, kNoChangeLine},
    // The kinds of change.
    {"location granted", false, 1, nullptr,
     R"({"action": "updatePermission", "locationService": true, "locationPermission": true, "micPermission": false})",
     ChangeRecord{1, 1, {{1, 0, 1}}}, StoredSwitches{1, 1, 1, 0}, "[VYN][Client][Permission] Service:1 typeChange: 1"},
    {"location master off, mic granted", true, 2, nullptr,
     R"({"action": "updateLocationService", "locationService": false, "locationPermission": false,
         "micPermission": true})",
     ChangeRecord{0, 1, {{2, 0, 0}, {2, 1, 1}}}, StoredSwitches{0, 0, 1, 1}, "[VYN][Client][Permission] Service:2 typeChange: 3"},
    // Bluetooth follows the microphone only and tells no technology.
    {"Bluetooth, brand off, mic master off", false, 0, nullptr, R"({"micPermission": false, "micService": false})",
     ChangeRecord{1, 1, {{0, 1, 0}}}, std::nullopt,
     "[VYN][Client] micPermission:0, currentmicPermission:0, micMaster:0, currentMicMaster : 1"},
    {"Bluetooth, brand off, mic master off again", false, 0, R"({"micPermission": false, "micService": false})",
     R"({"micPermission": false, "micService": false})", ChangeRecord{1, 1, {{0, 1, 0}}}, std::nullopt,
     "[VYN][Client] micPermission:0, currentmicPermission:0, micMaster:0, currentMicMaster : 1"},
    {"Bluetooth, brand on, mic master off", true, 0, nullptr, R"({"micPermission": false, "micService": false})",
     ChangeRecord{1, 0, {{0, 1, 0}}}, std::nullopt,
     "[VYN][Client] micPermission:0, currentmicPermission:0, micMaster:0, currentMicMaster : 1"},
    {"Bluetooth, brand on, mic master off again", true, 0, R"({"micPermission": false, "micService": false})",
     R"({"micPermission": false, "micService": false})", std::nullopt, std::nullopt,
     "[VYN][Client] micPermission:0, currentmicPermission:0, micMaster:0, currentMicMaster : 0"},
    {"Bluetooth, mic granted, master absent", false, 0, nullptr, R"({"micPermission": true})",
     ChangeRecord{1, 1, {{0, 1, 1}}}, std::nullopt,
     "[VYN][Client] micPermission:1, currentmicPermission:0, micMaster:1, currentMicMaster : 1"},
    {"Bluetooth, nothing changed", true, 0, nullptr, R"({"micPermission": false, "micService": true})", std::nullopt,
     std::nullopt, "[VYN][Client] micPermission:0, currentmicPermission:0, micMaster:1, currentMicMaster : 1"},
};

#undef CP_SAME

TEST(PermissionChangeHandlers, StoreSendAndLogPerBrandAndValue)
{
    zorv::test::TempDir dir;
    const std::string brandOn = dir.path() + "/brand_id";
    std::ofstream(brandOn) << "0x8\n";
    for (const ChangeRow& row : kChangeRows) {
        SCOPED_TRACE(row.what);
        ChangePeers peers;
        SBraxClientPermission client(peers.peers(), row.brandOn ? brandOn : dir.path() + "/missing",
                                     std::chrono::milliseconds(0));
        EXPECT_EQ(row.brandOn, client.brandTZQ());
        if (row.given != nullptr) {
            deliver(client, row.service, row.given);
        }
        peers.toDaemon.clear();
        peers.toTechnology.clear();
        plumex::LogCapture log;

        deliver(client, row.service, row.change);

        EXPECT_THAT(log, zorv::test::Logged(row.logLine));
        // The line belongs to the projection services' "nothing changed" alone, an ordinary state:
        // the service publishes its element whole with every action.
        EXPECT_EQ(row.sent || row.service == 0 ? -1 : vyn::kLogInfo, log.levelOf(kNoChangeLine));
        if (row.sent) {
            // Checked row by row: a wrong row must not hide the ones after it.
            EXPECT_EQ(1u, peers.toDaemon.size());
            if (peers.toDaemon.empty()) {
                continue;
            }
            const qlm::QlmBraxUpdatePermission& record = peers.toDaemon[0];
            EXPECT_EQ(row.sent->locationService, record.mLocationService);
            EXPECT_EQ(row.sent->micService, record.mMicService);
            EXPECT_EQ(row.sent->entries, entriesOf(record));
            if (row.service == 0) {
                EXPECT_TRUE(peers.toTechnology.empty());
            } else {
                EXPECT_EQ(1u, peers.toTechnology.size());
                if (!peers.toTechnology.empty()) {
                    EXPECT_EQ(row.service, peers.toTechnology[0].first);
                    EXPECT_EQ(0, std::memcmp(&record, &peers.toTechnology[0].second, sizeof record));
                }
            }
        } else {
            EXPECT_TRUE(peers.toDaemon.empty());
            EXPECT_TRUE(peers.toTechnology.empty());
        }
        if (row.stored) {
            EXPECT_EQ(*row.stored, storedOf(client, peers, row.service));
        }
    }
}

// The element's state that a subscription first hands over names no action: nothing is told,
// nothing stored, and no warning or error is written for it.
TEST(PermissionChangeHandlers, AStateWithoutAnActionChangesNothing)
{
    zorv::test::TempDir dir;
    for (uint8_t service : {1, 2, 3}) {
        SCOPED_TRACE(static_cast<int>(service));
        ChangePeers peers;
        SBraxClientPermission client(peers.peers(), dir.path() + "/missing", std::chrono::milliseconds(0));
        plumex::LogCapture log;

        deliver(client, service, R"({"locationService": true, "locationPermission": true, "micPermission": true})");

        EXPECT_TRUE(peers.toDaemon.empty());
        EXPECT_TRUE(peers.toTechnology.empty());
        EXPECT_EQ(vyn::kLogDebug,
                  log.levelOf("[VYN][Client][Permission] Service:" + std::to_string(service) + " state without an action"));
        for (const plumex::LogLine& line : log.lines()) {
            EXPECT_LT(line.level, vyn::kLogError) << line.text;
        }
        EXPECT_EQ((StoredSwitches{1, 0, 1, 0}), storedOf(client, peers, service));
    }
}

} // namespace
