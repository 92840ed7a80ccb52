// The display-management client against the simulated service, with odd answers played by an
// interceptor.

#include "testsupport/LogMatchers.h"
#include "vynd/client/SClientDisplayManagement.h"
#include "vynd/client/tests/SharedSim.h"

#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "platform/plumex/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

using vyn::client::SClientDisplayManagement;
using vyn::client::test::sharedSim;

// Holds copies of what the client's callback was given, so that a test can look at them after the
// call has returned. An empty optional of it means that the callback did not run.
struct Saved {
    std::string location;
    std::string identifier;
    int technology = -1;
};

class DisplayClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sharedSim();
        mClient = std::make_unique<SClientDisplayManagement>(
            [this](const std::string& location, const vyn::stRenderingSurfaceID& id, const vyn::eTechnology& technology) {
                // strnlen stops after 32 characters, so the copy stays inside the record even if
                // its text had no terminator.
                mSaved = Saved{location, std::string(id.renderingSurfaceID, strnlen(id.renderingSurfaceID, 32)),
                               technology};
            });
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // client that did not connect.
        ASSERT_TRUE(mClient->startBraxClient(SClientDisplayManagement::LOCAL_HOST,
                                             SClientDisplayManagement::DISPLAY_PORT_NUM));
    }
    // Besides keeping canned answers from later tests, this drops the lambda that refers to a case
    // table which ended with the test body.
    void TearDown() override { sharedSim().renderingSurfaces.setInterceptor(nullptr); }

    plumex::LogCapture mLog;
    std::optional<Saved> mSaved;
    // Declared last and so destroyed first: the client's callback writes to mSaved through this
    // fixture, which must still be whole while the client exists.
    std::unique_ptr<SClientDisplayManagement> mClient;
};

TEST_F(DisplayClientTest, CreatedSurfaceReachesTheProjectionServer)
{
    const std::size_t before = sharedSim().log.count({"POST ", "renderingSurfaces", "800", "pontilo"});
    mClient->createElementRenderingSurface(800, 480, vyn::appleCarPlay);
    // Checked without waiting, because the post, the read of the new surface and the callback all
    // run inside createElementRenderingSurface.
    ASSERT_TRUE(mSaved.has_value());
    EXPECT_EQ(0u, mSaved->location.rfind("/displaymanagement/renderingSurfaces/", 0));
    EXPECT_FALSE(mSaved->identifier.empty());
    EXPECT_EQ(vyn::appleCarPlay, mSaved->technology);
    EXPECT_EQ(before + 1, sharedSim().log.count({"POST ", "renderingSurfaces", "800", "pontilo"}));
}

TEST_F(DisplayClientTest, OddAnswersHandNothingOver)
{
    struct Case {
        const char* name;
        int postStatus;
        bool location;
        const char* getBody;
        std::string logged;
    };
    // With location true the simulator really creates the surface, postStatus is not used, and
    // getBody answers the read that follows. With false, postStatus is the answer to the POST. The
    // "no location" case offers a usable identifier, 17, to show that the missing location alone
    // stops the handover.
    const Case cases[] = {
        {"refused", 400, false, "", "[VYN][Client][Display] Create rendering surface failed 400"},
        {"no location", 201, false, R"({"data": {"internalIdentifier": 17}})", ""},
        {"no identifier", 201, true, R"({"data": [{"name": "pontilo"}]})", ""},
        {"empty array", 201, true, R"({"data": []})", ""},
        {"data of another kind", 201, true, R"({"data": 5})", "Format unknown"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Both are reset for each case, since a surface or a log line left from the case before
        // would decide the checks below.
        mSaved.reset();
        mLog.clear();
        sharedSim().renderingSurfaces.setInterceptor(
            [&test](const std::string& method, const std::string&, kelp::BraxRequest&, kelp::BraxResponse& response) {
                if (method == "POST") {
                    if (test.location) {
                        return false;  // created as usual, with its location
                    }
                    kelp::BraxResponse::send(response, test.postStatus, "{}", 0);
                    return true;
                }
                kelp::BraxResponse::send(response, 200, test.getBody, 0);
                return true;
            });
        mClient->createElementRenderingSurface(800, 480, vyn::huaweiHiCar);
        EXPECT_FALSE(mSaved.has_value());
        if (!test.logged.empty()) {
            EXPECT_THAT(mLog, zorv::test::Logged(test.logged)) << test.logged;
        }
    }
}

TEST(DisplayClientRecord, IdentifierIsCutToThirtyOneCharacters)
{
    EXPECT_STREQ("17", SClientDisplayManagement::surfaceRecord("17").renderingSurfaceID);
    // Forty digits go in and 31 come out, with the terminator in the last of the 32 places, index
    // 31. The short "17" above passes unchanged.
    const vyn::stRenderingSurfaceID longOne = SClientDisplayManagement::surfaceRecord(std::string(40, '9'));
    EXPECT_EQ(std::string(31, '9'), std::string(longOne.renderingSurfaceID));
    EXPECT_EQ('\0', longOne.renderingSurfaceID[31]);
}

} // namespace
