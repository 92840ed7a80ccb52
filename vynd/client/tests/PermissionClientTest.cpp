// The permission client against the simulated permission management.

#include "vynd/client/SBraxClientPermission.h"
#include "vynd/client/tests/SharedSim.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>

namespace {

using vyn::client::PermissionPeers;
using vyn::client::SBraxClientPermission;
using vyn::client::test::entriesOf;
using vyn::client::test::sharedSim;

// What the client reported, by peer.
struct Reports {
    // Guards the lists below. The client may report from a thread of its own while a case looks,
    // so a case that reads a list while reports can still come takes it first.
    std::mutex mutex;
    std::vector<qlm::QlmBraxUpdatePermission> initDaemon;
    std::vector<std::pair<int, qlm::QlmBraxUpdatePermission>> initTechnology;
    std::vector<qlm::QlmBraxUpdatePermission> updateDaemon;
    std::vector<qlm::QlmBraxApplyPermission> applied;
    // Indexed by service number; the apply requests below show 1 as CarPlay and 2 as CarLife.
    // Service 0 stays false, yet its entries are in every initial record the cases check, so it
    // does not depend on this switch.
    std::array<bool, 4> enabled{false, true, false, false};

    // Each callback that records keeps a pointer to this object, so the Reports of a case is
    // declared before its client and outlives it.
    PermissionPeers peers()
    {
        PermissionPeers made;
        // Reads the array at the time of the call, not when the peers are made. A case can
        // therefore change the coding while the client runs. The service number is not
        // range-checked and must be below 4.
        made.isEnabled = [this](uint8_t service) { return enabled[service]; };
        made.initToDaemon = [this](const qlm::QlmBraxUpdatePermission& record) { add(initDaemon, record); };
        made.updateToDaemon = [this](const qlm::QlmBraxUpdatePermission& record) { add(updateDaemon, record); };
        made.applyToDaemon = [this](const qlm::QlmBraxApplyPermission& record) { add(applied, record); };
        made.initToTechnology = [this](uint8_t service, const qlm::QlmBraxUpdatePermission& record) {
            add(initTechnology, std::make_pair(static_cast<int>(service), record));
        };
        // Swallows the updates to a technology, because no case looks at them; the callback is
        // still set so that the client has something to call.
        made.updateToTechnology = [](uint8_t, const qlm::QlmBraxUpdatePermission&) {};
        return made;
    }

    // Takes the mutex itself, so it must not be called by a thread that already holds it:
    // std::mutex is not recursive.
    template <typename T>
    void add(std::vector<T>& list, const T& value)
    {
        std::lock_guard<std::mutex> guard(mutex);
        list.push_back(value);
    }

    // Locks for itself like add(). A case calls it before it takes its own guard, since the other
    // order would deadlock.
    std::size_t appliedCount()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return applied.size();
    }
};

TEST(PermissionClient, BrandIdentifierIsTheLastLineOfItsFile)
{
    zorv::test::TempDir dir;
    const std::string path = dir.path() + "/brand_id";
    struct Case {
        const char* content;
        bool tzq;
    };
    // The last line decides, with or without a closing newline: "0x1\n0x8" matches, while
    // "0x8\n0x2\n" does not, although 0x8 stands in it. The whole value counts, so "0x80" is no
    // match for "0x8", and an empty file gives false.
    for (const Case& test : {Case{"0x8\n", true}, Case{"0x1\n0x8", true}, Case{"0x8\n0x2\n", false},
                             Case{"", false}, Case{"0x80\n", false}}) {
        // The stream is a temporary: it truncates what the case before wrote, and closes at the
        // end of this statement, so the content is on disk before the client looks at it.
        std::ofstream(path) << test.content;
        Reports reports;
        SBraxClientPermission client(reports.peers(), path, std::chrono::milliseconds(0));
        EXPECT_EQ(test.tzq, client.brandTZQ()) << test.content;
    }
    Reports reports;
    // A missing file gives the same answer as an empty one and raises nothing.
    EXPECT_FALSE(SBraxClientPermission(reports.peers(), dir.path() + "/missing").brandTZQ());
}

TEST(PermissionClient, RegistersReadsReportsAndCarriesApplyRequests)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    plumex::LogCapture log;
    Reports reports;
    // The shared service's log holds what the other cases of the program asked before.
    const auto posted = [&](const char* action, const char* name) {
        return sim.log.count({"POST /PermissionManagement/permissions/", action, name});
    };
    // The quotes around registerPermission matter: without the leading one the fragment would also
    // match "unregisterPermission" and count the withdrawals too.
    const std::size_t carplay0 = posted("\"registerPermission\"", "\"Carplay\"");
    const std::size_t carlife0 = posted("unregisterPermission", "BaiduCarlife");
    const std::size_t hicar0 = posted("unregisterPermission", "HUAWEI HiCar");
    SBraxClientPermission client(reports.peers(), "/nonexistent/brand_id");
    // The coding is announced before the start, so that start() does not have to sit out its wait
    // for it.
    client.notifySignalDiag();
    client.start();

    // One request for each technology: the enabled one is registered, and the two disabled ones
    // are explicitly unregistered rather than passed over. The counts are compared with those
    // taken before the client existed.
    EXPECT_EQ(carplay0 + 1, posted("\"registerPermission\"", "\"Carplay\""));
    EXPECT_EQ(carlife0 + 1, posted("unregisterPermission", "BaiduCarlife"));
    EXPECT_EQ(hicar0 + 1, posted("unregisterPermission", "HUAWEI HiCar"));
    // Two are registered: service 0 and CarPlay.
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client][Permission] m_numberTechSp: 2"));

    ASSERT_EQ(1u, reports.initDaemon.size());
    const qlm::QlmBraxUpdatePermission& initial = reports.initDaemon[0];
    EXPECT_EQ(4u, initial.PermissionInfoSize);
    // Each entry is service, type, sub-switch. Two registered services with two types each (0 is
    // location, 1 is the microphone) make the four entries, all of them switched on at first.
    const std::vector<std::tuple<int, int, int>> expected{{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
    EXPECT_EQ(expected, entriesOf(initial));
    // A technology is told its own record, and only CarPlay is enabled here, so service 0 causes
    // no such report.
    ASSERT_EQ(1u, reports.initTechnology.size());
    EXPECT_EQ(1, reports.initTechnology[0].first);

    const std::string carplay = sim.permissions.findByName("Carplay");
    ASSERT_FALSE(carplay.empty());
    // The answers further down travel over this subscription, so the case waits until it stands.
    EXPECT_TRUE(sim.log.waitFor({"SUBSCRIBE /PermissionManagement/permissions/" + carplay}));
    // Type 1 becomes "mic" in the request. The count is checked without a wait, so the post has to
    // be done when the call returns.
    client.postApplyPermission(1, 1);
    EXPECT_EQ(1u, sim.log.count({"POST /PermissionManagement/permissions/" + carplay, "applyPermission", "\"mic\""}));
    // Types end at 1, so 2 is refused with a log line.
    client.postApplyPermission(1, 2);
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client][Permission] Error TYPE MAX "));

    // The user's answer arrives on the element's subscription.
    struct Answer {
        const char* result;
        uint8_t code;
    };
    std::size_t count = 0;
    // The codes are 1 for once, 0 for grant, 2 for deny, and 4 for a word the client does not
    // know. Neighbouring answers have different codes, so a report left from the round before
    // cannot pass for the new one.
    for (const Answer& answer : {Answer{"once", 1}, Answer{"grant", 0}, Answer{"deny", 2}, Answer{"later", 4}}) {
        sim.permissions.update(carplay, "action", std::string("applyPermission"));
        sim.permissions.update(carplay, "type", std::string("mic"));
        sim.permissions.update(carplay, "result", std::string(answer.result));
        // The three updates are separate changes, and one delivered early can still carry the
        // previous result. In the second round a report with code 1 may come before the one with
        // 0, so the wait asks for a new report and for the right code.
        ASSERT_TRUE(zorv::test::waitFor([&] {
            std::lock_guard<std::mutex> guard(reports.mutex);
            return reports.applied.size() > count && reports.applied.back().mResult == answer.code;
        })) << answer.result;
        // Taken before the guard on the next line, because appliedCount() locks the same mutex.
        // The next round waits for more reports than this.
        count = reports.appliedCount();
        std::lock_guard<std::mutex> guard(reports.mutex);
        EXPECT_EQ(1, reports.applied.back().mService);
        EXPECT_EQ(1, reports.applied.back().mType);
    }
}

// A daemon that comes back knows no permission and asks for none: it is told the record again,
// with the permissions as they are now, once they were read; before that there is nothing to
// tell, and the client's start tells it.
TEST(PermissionClient, ADaemonThatComesBackIsToldThePermissionsAgain)
{
    // Called for its side effect: the first use starts the simulation and sets the port map, which
    // has to be in place before a client connects.
    sharedSim();
    Reports reports;
    SBraxClientPermission client(reports.peers(), "/nonexistent/brand_id");
    // The client was not started and has read no permissions, so nothing may be reported yet.
    client.tellDaemonAgain();
    EXPECT_TRUE(reports.initDaemon.empty());

    client.notifySignalDiag();
    client.start();
    ASSERT_EQ(1u, reports.initDaemon.size());
    // The user denies CarPlay the microphone meanwhile, as CarPlay's element tells it.
    kelp::WsSubscribeClient subscription("::1", 1, false, "");
    // Hands the message straight to the handler, on this thread. The new state is therefore in
    // place when the call returns, and the daemon can be told again without a wait.
    client.onCpData(subscription, vyn::client::test::message(
                                      R"({"data": {"action": "updatePermission", "locationService": true, )"
                                      R"("locationPermission": true, "micPermission": false}})"));

    client.tellDaemonAgain();
    std::lock_guard<std::mutex> guard(reports.mutex);
    // One record from the start and one from the second telling; the denial itself must not add
    // another to this list.
    ASSERT_EQ(2u, reports.initDaemon.size());
    const qlm::QlmBraxUpdatePermission& again = reports.initDaemon[1];
    ASSERT_EQ(4u, again.PermissionInfoSize);
    // Only the last entry differs from the first record: service 1, type 1 is now 0 because
    // micPermission was false. Location keeps its 1.
    const std::vector<std::tuple<int, int, int>> expected{{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
    EXPECT_EQ(expected, entriesOf(again));
}

TEST(PermissionClient, RegistersWithoutCodingAfterTheBoundedWait)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    const std::size_t unregistrations = sim.log.count({"POST /PermissionManagement/permissions/", "unregisterPermission"});
    plumex::LogCapture log;
    Reports reports;
    reports.enabled = {false, false, false, false};
    // No diagnosis notice follows, so start() runs into its time limit; ten milliseconds keep the
    // case short.
    SBraxClientPermission client(reports.peers(), "/nonexistent/brand_id", std::chrono::milliseconds(10));
    client.start();
    // Service 0 is registered even when the coding enables nothing. The other three are the
    // unregistrations counted below.
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client][Permission] m_numberTechSp: 1"));
    EXPECT_EQ(3u, log.count("[VYN][Client][Permission] service: "));
    EXPECT_EQ(unregistrations + 3,
              sim.log.count({"POST /PermissionManagement/permissions/", "unregisterPermission"}));
}

// A permission service that lost a technology's element (it restarted and holds only "bt"):
// the apply request that finds the element gone registers the technology again and asks its new
// element; one that cannot be made at all is answered as not granted, so that the connect that
// waits for it ends.
TEST(PermissionClient, AnApplyRequestWhoseElementIsGoneRegistersAgainOrIsAnsweredNotGranted)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    Reports reports;
    SBraxClientPermission client(reports.peers(), "/nonexistent/brand_id", std::chrono::milliseconds(0),
                                 std::chrono::milliseconds(1));
    client.notifySignalDiag();
    client.start();
    const std::string before = sim.permissions.findByName("Carplay");
    ASSERT_FALSE(before.empty());
    // The element is removed only after the client follows it, so that the case starts from a
    // fully set-up client.
    ASSERT_TRUE(sim.log.waitFor({"SUBSCRIBE /PermissionManagement/permissions/" + before}));
    const std::size_t registrations = sim.log.count({"\"registerPermission\"", "\"Carplay\""});
    sim.permissions.remove(before);

    client.postApplyPermission(1, 0);
    std::string after;
    // The name is looked up afresh in each round, since the new element does not exist until the
    // client has registered again. The wait ends when the location request, type 0, has reached
    // that new element exactly once.
    ASSERT_TRUE(zorv::test::waitFor([&] {
        after = sim.permissions.findByName("Carplay");
        return !after.empty() &&
               sim.log.count({"POST /PermissionManagement/permissions/" + after, "applyPermission", "\"location\""}) == 1;
    }));
    EXPECT_NE(before, after);
    EXPECT_EQ(registrations + 1, sim.log.count({"\"registerPermission\"", "\"Carplay\""}));
    ASSERT_TRUE(sim.log.waitFor({"SUBSCRIBE /PermissionManagement/permissions/" + after}));
    {
        std::lock_guard<std::mutex> guard(reports.mutex);
        // The start reported once and the new registration once more. No answer was made up for
        // the request, as it could be carried out after all.
        EXPECT_EQ(2u, reports.initDaemon.size());
        EXPECT_TRUE(reports.applied.empty());
    }
    // The user's answer in the new element reaches the connection manager (once more when the
    // subscription's first delivery comes after it).
    sim.permissions.update(after, "type", std::string("location"));
    // The result is set before the action, so a delivery that names applyPermission already
    // carries the answer. A report made from a missing result would break the check below that
    // each CarPlay answer is 0.
    sim.permissions.update(after, "result", std::string("grant"));
    sim.permissions.update(after, "action", std::string("applyPermission"));
    ASSERT_TRUE(zorv::test::waitFor([&] { return reports.appliedCount() >= 1; }));

    // CarLife is not registered: its request cannot be made at all.
    client.postApplyPermission(2, 1);
    // Does not lock: the caller must hold the mutex, and keep it while it uses the pointer,
    // because a further report can move the elements of the vector.
    const auto carlifeAnswer = [&]() -> const qlm::QlmBraxApplyPermission* {
        for (const qlm::QlmBraxApplyPermission& answer : reports.applied) {
            if (answer.mService == 2) {
                return &answer;
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(zorv::test::waitFor([&] {
        std::lock_guard<std::mutex> guard(reports.mutex);
        return carlifeAnswer() != nullptr;
    }));
    // Held to the end of the case. It is declared after the client and so released before the
    // client is destroyed, which lets a report still waiting in add() finish.
    std::lock_guard<std::mutex> guard(reports.mutex);
    for (const qlm::QlmBraxApplyPermission& answer : reports.applied) {
        // The request that could not be made comes back with code 4, the same as an unknown
        // answer, and CarPlay's with 0 for granted.
        EXPECT_EQ(answer.mService == 2 ? 4 : 0, answer.mResult) << int(answer.mService);
    }
    // The made-up answer repeats the type that was asked for, so that the waiting side can match
    // it to its request.
    EXPECT_EQ(1, carlifeAnswer()->mType);
}

// A head unit whose gateway tells the coding later than start-up waits: the technologies the
// coding enables are registered then, reported again and followed, so that their pop-ups work.
TEST(PermissionClient, ACodingThatComesAfterTheWaitRegistersItsTechnologiesThen)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    plumex::LogCapture log;
    Reports reports;
    reports.enabled = {false, false, false, false};
    const std::size_t carlifeRegistrations = sim.log.count({"\"registerPermission\"", "\"BaiduCarlife\""});
    {
        // With a wait of zero, start() goes on at once without the coding and registers service 0
        // alone, which gives a record of two entries.
        SBraxClientPermission client(reports.peers(), "/nonexistent/brand_id", std::chrono::milliseconds(0));
        client.start();
        EXPECT_THAT(log, zorv::test::Logged("[VYN][Client][Permission] m_numberTechSp: 1"));
        ASSERT_EQ(1u, reports.initDaemon.size());
        EXPECT_EQ(2u, reports.initDaemon[0].PermissionInfoSize);

        // The coding enables CarLife (its bridge says so before the diagnosis notice).
        reports.enabled = {false, false, true, false};
        // The switches have to be changed before this call, since the notice is what makes the
        // client look at them again.
        client.notifySignalDiag();
        ASSERT_TRUE(zorv::test::waitFor([&] {
            std::lock_guard<std::mutex> guard(reports.mutex);
            return reports.initDaemon.size() == 2;
        }));
        // Safe to check without another wait, because the second record is reported only after the
        // registration it describes.
        EXPECT_EQ(carlifeRegistrations + 1, sim.log.count({"\"registerPermission\"", "\"BaiduCarlife\""}));
        EXPECT_THAT(log, zorv::test::Logged("[VYN][Client][Permission] m_numberTechSp: 2"));
        {
            std::lock_guard<std::mutex> guard(reports.mutex);
            const qlm::QlmBraxUpdatePermission& again = reports.initDaemon[1];
            // The record holds everything registered, not just what is new: entries 0 and 1 belong
            // to service 0, and entries 2 and 3 to CarLife.
            ASSERT_EQ(4u, again.PermissionInfoSize);
            EXPECT_EQ(2, again.mPermissionInfo[2].mService);
            EXPECT_EQ(2, again.mPermissionInfo[3].mService);
            // No technology was enabled at the start, so the only such report is the one for
            // CarLife.
            ASSERT_EQ(1u, reports.initTechnology.size());
            EXPECT_EQ(2, reports.initTechnology[0].first);
        }
        const std::string carlife = sim.permissions.findByName("BaiduCarlife");
        ASSERT_FALSE(carlife.empty());
        ASSERT_TRUE(sim.log.waitFor({"SUBSCRIBE /PermissionManagement/permissions/" + carlife}));

        // The connection manager's pop-up for CarLife goes to its element, and the user's answer
        // comes back.
        client.postApplyPermission(2, 0);
        EXPECT_EQ(1u, sim.log.count({"POST /PermissionManagement/permissions/" + carlife, "applyPermission",
                                     "\"location\""}));
        sim.permissions.update(carlife, "type", std::string("location"));
        sim.permissions.update(carlife, "result", std::string("grant"));
        sim.permissions.update(carlife, "action", std::string("applyPermission"));
        ASSERT_TRUE(zorv::test::waitFor([&] {
            std::lock_guard<std::mutex> guard(reports.mutex);
            return !reports.applied.empty() && reports.applied.back().mResult == 0;
        }));
        {
            std::lock_guard<std::mutex> guard(reports.mutex);
            EXPECT_EQ(2, reports.applied.back().mService);
            EXPECT_EQ(0, reports.applied.back().mType);
        }

        // A coding told again registers nothing twice.
        client.notifySignalDiag();
    }
    // Still one more than before the case, although the notice was given twice and CarLife was
    // enabled both times.
    EXPECT_EQ(carlifeRegistrations + 1, sim.log.count({"\"registerPermission\"", "\"BaiduCarlife\""}));
    EXPECT_EQ(1u, log.count("the coding came after start-up"));
    // Leaves the shared service as the other cases expect it.
    sim.permissions.remove(sim.permissions.findByName("BaiduCarlife"));
}

} // namespace
