// Tests of AppFrame.
#include "testsupport/LogMatchers.h"
#include "libfarrow/src/AppFrame.h"
#include "libfarrow/src/PhoneManagerAction.h"
#include "libfarrow/src/PhoneManagerRequest.h"
#include "libfarrow/tests/AdaptorFixture.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

namespace farrow::test {
namespace {

using namespace qlm;
using ::testing::IsEmpty;

// Checks how the frame treats malformed events and names its thread, using a running adaptor, and
// checks the static code conversions of PhoneManagerAction and PhoneManagerRequest against tables.
// The frame cases call settleVyn before they look at the log or the daemon's queue, because events
// are handled on another thread. The conversion cases need neither fixture nor hub; their loops
// print the input that failed.
TEST_F(AdaptorTest, FrameDropsUnknownEventTypesAndShortEvents)
{
    frame::Message* app = Mesquite::getInstance()->getMessage()->get(QlmMessage::INDEX_APP);
    plumex::LogCapture log;
    const char bytes[8] = {};
    // The log shows the type in hexadecimal: 23 appears as src:17.
    app->push(23, 5, bytes);
    app->push(kAppEventInternal, 7, bytes);
    // Three bytes cannot hold the 32-bit packet id that a request begins with.
    app->push(kAppEventVynRequest, 3, bytes);
    // This event has eight bytes and no log line is expected for it, only that it leads to no
    // answer and no message to the daemon.
    app->push(kAppEventYvxRequest, 8, bytes);
    // Also shows that the frame outlived the bad events, since it still has to answer the barrier.
    EXPECT_THAT(idsOf(settleVyn()), IsEmpty());
    EXPECT_THAT(log, zorv::test::Logged("unknown message src:17 len:5"));
    EXPECT_THAT(log, zorv::test::Logged("len:7 is invalid or no str("));
    EXPECT_THAT(log, zorv::test::Logged("len:3 is invalid or no str("));
    EXPECT_THAT(idsOf(takeTarq()), IsEmpty());
}

TEST_F(AdaptorTest, FrameThreadIsNamedOnItsFirstEvent)
{
    // The name is set with the first event, so the barrier supplies one before the threads are
    // listed.
    settleVyn();
    // Every thread's name is in /proc/self/task/<tid>/comm.
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        found = found || name == "qlm_app";
    }
    EXPECT_TRUE(found);
}

TEST(PhoneManagerConversions, DaemonCodesToProjectionServiceCodes)
{
    // Result 2 is shared by the codes 2, 4, 10, 18 and -1, so a converted code cannot be turned
    // back into the daemon's.
    const std::vector<std::pair<int32_t, int>> connect = {
        {0, 255}, {1, 1},  {2, 2},   {3, 0},   {4, 2},   {5, 3},   {6, 4},   {7, 5},  {8, 6},  {9, 7},
        {10, 2},  {11, 8}, {12, 9},  {13, 10}, {14, 11}, {15, 14}, {16, 12}, {17, 16}, {19, 15}, {18, 2}, {-1, 2},
    };
    for (const auto& [from, to] : connect) {
        EXPECT_EQ(PhoneManagerAction::ConvertConnectErrorCode(from), to) << from;
    }
    for (const auto& [from, to] : std::vector<std::pair<int32_t, int>>{{0, 255}, {10, 1}, {19, 2}, {1, 0}}) {
        EXPECT_EQ(PhoneManagerAction::ConvertDiscoveryErrorCode(from), to) << from;
    }
    for (const auto& [from, to] : std::vector<std::pair<int32_t, int>>{{0, 255}, {1, 1}, {2, 0}}) {
        EXPECT_EQ(PhoneManagerAction::ConvertRemovalErrorCode(from), to) << from;
    }
    for (const auto& [from, to] : std::vector<std::pair<int32_t, int>>{{1, 0}, {2, 1}, {0, 2}, {5, 2}}) {
        EXPECT_EQ(PhoneManagerAction::ConvertConnectionNotificationType(from), to) << from;
    }
    // ConvertServiceType is overloaded on the enum type, and the casts choose the table: value 3
    // gives 5 as an E_SERVICE_TYPE but 2 as an ePONTILO_Technology_Type.
    const std::vector<std::pair<int32_t, int>> services = {{1, 0}, {3, 5}, {4, 3}, {5, 7},
                                                           {6, 9}, {9, 1}, {10, 14}, {11, 15}};
    for (const auto& [from, to] : services) {
        EXPECT_EQ(PhoneManagerAction::ConvertServiceType(static_cast<E_SERVICE_TYPE>(from)), to) << from;
    }
    // The index is the input, and the 17 entries match the loop's bound. Several inputs share a
    // result: 8, 10 and 14 all give 9.
    const int technologies[] = {0, 1, 3, 2, 5, 4, 7, 6, 9, 8, 9, 8, 14, 13, 9, 15, 15};
    for (int from = 0; from < 17; ++from) {
        EXPECT_EQ(PhoneManagerAction::ConvertServiceType(static_cast<ePONTILO_Technology_Type>(from)),
                  technologies[from])
            << from;
    }
    EXPECT_EQ(PhoneManagerAction::ConvertEcallServiceType(10), 10);
    EXPECT_EQ(PhoneManagerAction::ConvertEcallServiceType(11), 255);
}

TEST(PhoneManagerConversions, RequestServiceTypes)
{
    // This array and the next are indexed by the request's service type, and the loops include
    // E_CONNECTION_SERVICETYPE_MAX itself. A new type needs an entry in both, or the loops read
    // past the end.
    const int daemon[] = {E_SERVICE_TYPE_HFP, E_SERVICE_TYPE_A2DP, E_SERVICE_TYPE_CP, E_SERVICE_TYPE_AA,
                          E_SERVICE_TYPE_ML,  E_SERVICE_TYPE_CL,   E_SERVICE_TYPE_HC, 0};
    const int permission[] = {0, 4, 1, 4, 4, 2, 3, 4};
    plumex::LogCapture log;
    for (uint8_t type = 0; type <= E_CONNECTION_SERVICETYPE_MAX; ++type) {
        EXPECT_EQ(PhoneManagerRequest::ConvertToPermissionServiceType(type), permission[type]) << int(type);
    }
    // A service without a permission (audio, Android Auto, MirrorLink) is an ordinary connect;
    // only a value that is no service type is worth a warning.
    for (const plumex::LogLine& line : log.lines()) {
        if (line.text.find("Connection Service type") != std::string::npos) {
            EXPECT_LT(line.level, plumex::kTraceWarning) << line.text;
        }
    }
    // Comes after the level check above, because the warning that 9 must cause would fail it.
    EXPECT_EQ(PhoneManagerRequest::ConvertToPermissionServiceType(9), 4);
    EXPECT_EQ(log.levelOf("unknown Connection Service type:9"), plumex::kTraceWarning);
    for (uint8_t type = 0; type <= E_CONNECTION_SERVICETYPE_MAX; ++type) {
        EXPECT_EQ(PhoneManagerRequest::ConvertServiceType(type), daemon[type]) << int(type);
    }
    // Undoes the permission table where a permission exists: type 5 gives 2, and 2 gives 5 again.
    // The value 4, for no permission, is shared by several types and comes back as 7.
    const int back[] = {0, 2, 5, 6, 7};
    for (uint8_t service = 0; service <= 4; ++service) {
        EXPECT_EQ(PhoneManagerRequest::ConvertPermissionServiceType(service), back[service]) << int(service);
    }
}

} // namespace
} // namespace farrow::test
