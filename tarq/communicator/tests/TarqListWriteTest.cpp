// The running daemon's list writes beside an application client that leaves its list notice
// unanswered: the client stays silent on the bus, or leaves it, as `qlm-lists` does right after
// its registration. The write never waits for it; the next list notice does, until the round of
// the one before ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "common/ClientType.h"
#include "tarq/communicator/tests/BusClient.h"
#include "tarq/communicator/tests/InterfaceClient.h"
#include "tarq/communicator/tests/PublishedKnownList.h"
#include "tarq/storage/DevShmMetaInfo.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

namespace {

using tarq::test::BusClient;
using tarq::test::InterfaceClient;
using zorv::test::ChildProcess;

constexpr const char* kBusName = "com.zorv.qlm_communicator";

// What the first client does with the notice of its registration's list write.
enum class Silence {
    Held,  // stays on the bus and never answers, as a client that hangs or is stopped
    Left   // leaves the bus without answering, as a client that ends or is killed
};

std::size_t countSignals(const InterfaceClient& client, const std::string& name)
{
    const auto received = client.signals();
    return static_cast<std::size_t>(std::count_if(received.begin(), received.end(),
                                                  [&](const tarq::test::ReceivedSignal& signal) { return signal.name == name; }));
}

using tarq::test::PublishedKnownList;

class TarqListWriteTest : public ::testing::TestWithParam<Silence> {
protected:
    TarqListWriteTest()
    {
        std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << "";
        // No round ends by its time: what ends it is the case's doing. The daemon's detail lines
        // say whether a list write waited.
        mTarq = std::make_unique<ChildProcess>(
            TARQ_PROGRAM, std::vector<std::string>{},
            std::vector<std::string>{"TARQ_SYNC_TIMEOUT_MS=3600000", "PLUMEX_LOG_LEVEL=debug"});
        BusClient bus(mBus.address());
        EXPECT_TRUE(zorv::test::waitFor([&] { return bus.nameHasOwner(kBusName); })) << mTarq->output();
    }

    void confirm(InterfaceClient& client, const std::string& name)
    {
        std::string error;
        client.call("informFromApp", g_variant_new("(uss)", 0u, name.c_str(), ""), &error);
        EXPECT_EQ(error, "");
    }

    zorv::test::PrivateDbus mBus;
    std::unique_ptr<ChildProcess> mTarq;
};

// Its cases need a process of their own: each starts the daemon on this process's data
// directory and shared-memory names, which an earlier case's daemon leaves filled.
ZORV_ISOLATED_CASES("Silences/TarqListWriteTest.*");

// A registration makes the daemon write its known list and notify every application client.
// The second client's registration comes while the first has not answered the notice of its own:
// the daemon writes the list at once, and holds only the notice, which goes to both once the
// first client answered or left.
TEST_P(TarqListWriteTest, AListWriteGoesOnBesideAnUnansweredNoticeAndOnlyTheNextNoticeWaits)
{
    auto silent = std::make_unique<InterfaceClient>(mBus.address());
    ASSERT_TRUE(silent->registerMe(CLIENT_APP, "silent"));
    ASSERT_TRUE(silent->waitForSignal("noticeToApp")) << "the registration's list notice";
    PublishedKnownList known;
    ASSERT_TRUE(known.mapped());
    const uint32_t noted = known.sequence();

    InterfaceClient second(mBus.address());
    ASSERT_TRUE(second.registerMe(CLIENT_APP, "second"));
    if (GetParam() == Silence::Left) {
        // Gone while the daemon takes the registration up: the bus tells of it some time later.
        silent.reset();
    }
    ASSERT_TRUE(zorv::test::waitFor([&] { return known.writtenSince(noted); })) << mTarq->output();
    EXPECT_EQ(mTarq->countLines("mUtil.wait() for ListUpdateDone"), 0U)
        << "the list write waited for the answer to the notice before";
    EXPECT_EQ(mTarq->countLines("checkStateChangeAvailable_l false"), 0U);

    if (GetParam() == Silence::Held) {
        // The round of the first notice still runs: its notice waits, and nothing else.
        EXPECT_EQ(countSignals(second, "noticeToApp"), 0U) << "a notice before the first was answered";
        EXPECT_EQ(countSignals(*silent, "noticeToApp"), 1U);
        confirm(*silent, "silent");
        EXPECT_TRUE(silent->waitForSignals("noticeToApp", 2));
    }
    EXPECT_TRUE(second.waitForSignal("noticeToApp")) << mTarq->output();
    EXPECT_EQ(second.signals().front().body, "(uint32 0, '', 30)");
}

INSTANTIATE_TEST_SUITE_P(Silences, TarqListWriteTest, ::testing::Values(Silence::Held, Silence::Left),
                         [](const ::testing::TestParamInfo<Silence>& info) {
                             return std::string(info.param == Silence::Held ? "Held" : "Left");
                         });

} // namespace
