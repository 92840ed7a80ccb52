// The media client's answer to the release of a USB media phone.
#include <gtest/gtest.h>

#include <string>

#include "tarq/handlers/base/tests/HandlerScenarioSupport.h"
#include "tarq/handlers/media/QlmHandlerMedia.h"
#include "tarq/runtime/event/MessageNumbers.h"

namespace {

using handlertest::Completion;
using handlertest::ofMessage;
using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;

constexpr unsigned kPort = 2;
constexpr unsigned kHiCarWiredUsbRequest = 5;

// The decision core with a media handler to drive; the scenario records the
// application's completions (the request-done callbacks are shared by every
// handler).
class MediaResultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mScenario.mHarness.addKnownDevice(
            makeDevice(DeviceSpec{"1", "", "SER1", kPort, {{TECH_HICAR_WIRED, SESSION_STATE_SUPPORTED}}}));
        mScenario.mHarness.outgoing().take();
    }

    // A release entry as the wired connect parks it, with the phone's USB
    // information.
    void parkRelease(const std::string& deviceId, uint32_t vid)
    {
        USB_INFO_s info;
        info.pnum = kPort;
        info.vid = vid;
        info.serial = "SER1";
        info.devType = 6;
        mScenario.inEvent([&](QlmHandler&) {
            mList.addAppReqListMedia(deviceId, APPREQTYPE_MEDIA_RELEASE_FOR_PONTILO, TECH_HICAR_WIRED, info);
        });
    }

    void answer(const std::string& deviceId, VOSK_RESULT_e result)
    {
        mScenario.inEvent(
            [&](QlmHandler&) { mMedia.handleInformResponseFromMedia(MEDIAREQ_RELEASE, deviceId, result); });
        mScenario.mHarness.drain();
    }

    // What the media list holds for a device now (the release entry is read, not
    // taken).
    APPREQ_TYPE parked(const std::string& deviceId)
    {
        return mScenario.inEvent([&](QlmHandler&) {
            std::string id = deviceId;
            TECHNOLOGY_e technology = TECH_MAX;
            USB_INFO_s info;
            return mList.checkAppReqListMedia(id, technology, info, true);
        });
    }

    std::vector<tarq::harness::OutgoingEvent> modeChanges()
    {
        return ofMessage(mScenario.mHarness.outgoing().take(), QLM_COMM_MSG_ACTION_TO_VORSK);
    }

    std::vector<Completion> completions() { return mScenario.completions(); }

    handlertest::HandlerScenario mScenario;
    QlmHandlerMedia mMedia;
    QlmHandlerList mList;
};

TEST_F(MediaResultTest, ReleaseDoneChangesTheUsbModeWithTheParkedInformationOnce)
{
    parkRelease("1", 0x1111);
    parkRelease("1", 0x2222);

    answer("1", VOSKRES_SUCCESS);
    const auto sent = modeChanges();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].deviceId, "1");
    EXPECT_EQ(sent[0].request, static_cast<int>(kHiCarWiredUsbRequest));
    EXPECT_TRUE(completions().empty()) << "the USB service's answer completes the connect";
    EXPECT_EQ(parked("1"), APPREQTYPE_MEDIA_RELEASE_FOR_PONTILO) << "only the first entry is consumed";

    answer("1", VOSKRES_SUCCESS);
    answer("1", VOSKRES_SUCCESS);
    EXPECT_EQ(modeChanges().size(), 1u) << "an answer without an entry sends nothing";
    EXPECT_TRUE(completions().empty());
}

TEST_F(MediaResultTest, FailedReleaseEndsTheConnectOnceAndDropsItsEntry)
{
    parkRelease("1", 0x1111);

    answer("1", VOSKRES_FAIL);
    const auto done = completions();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, VOSKRES_FAIL);
    EXPECT_EQ(parked("1"), APPREQ_MAX) << "a failed release leaves no entry behind";

    answer("1", VOSKRES_SUCCESS);
    EXPECT_TRUE(modeChanges().empty()) << "a later success must not continue the failed connect";
}

} // namespace
