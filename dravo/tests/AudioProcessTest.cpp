// dravo on the engine double with the audio-management double: a phone's focus request reaches
// the projection service, and its grant the audio management.
#include "common/VynPackets.h"
#include "dravo/tests/SuiteProcess.h"
#include "dravo/tests/audio/AudioManagementDouble.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dravo::test::SuiteProcess;

// The program runs as a process of its own, shared by the suite, so the tests see it only through
// its packets, the engine double's control socket and the requests reaching the audio double.
class AudioProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The double comes first because its service map entry goes into the program's
        // environment, and it is deleted only after the program has stopped using it.
        sAudio = new dravo::test::AudioManagementDouble();
        sProcess.start(DRAVO_PROGRAM,
                       {"DRAVO_ENGINE_DOUBLE_SOCKET=" + engineSocket(), "BRAX_SERVICE_MAP=" + sAudio->serviceMapEntry()});
    }
    static void TearDownTestSuite()
    {
        sProcess.stop();
        delete sAudio;
    }
    static std::string engineSocket() { return SuiteProcess::socketName("dravo-audio-engine"); }
    // Looks for the text anywhere in the calls recorded so far and shows them all on failure. It
    // asks once without waiting, so callers wrap it in eventually() when the call may still be on
    // its way.
    static ::testing::AssertionResult engineCalled(const std::string& call)
    {
        const std::string calls = SuiteProcess::control(engineSocket(), "calls");
        return ::testing::AssertionResult(calls.find(call) != std::string::npos) << "the engine's calls: " << calls;
    }

    static dravo::test::AudioManagementDouble* sAudio;
    static SuiteProcess sProcess;
};

dravo::test::AudioManagementDouble* AudioProcessTest::sAudio = nullptr;
SuiteProcess AudioProcessTest::sProcess;

TEST_F(AudioProcessTest, FocusRequestOfThePhoneOpensTheMediaConnectionOnTheGrant)
{
    jorn::test::Peer hmi{40};
    ASSERT_TRUE(hmi.send(1020, bytesOf(int32_t{qlm::E_SPEECH_CONTROLLER_AVAILABLE})));
    // The focus event below is delivered to the registered listener, so the registration has to be
    // seen first.
    ASSERT_TRUE(zorv::test::eventually([] { return engineCalled("hiCarEngineRegisterListener(listener)"); }));
    // The client follows the ten connections and five sources.
    ASSERT_TRUE(sAudio->log.waitFor({"SUBSCRIBE /audiomanagement/"}, 15));

    SuiteProcess::control(engineSocket(), "fire event focus media-1 3 1");
    const auto request = hmi.next();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->bytes, bytesOf(int32_t{qlm::E_MEDIAAUDIOSTARTREQUEST}) + '\x01');
    // No wait is needed here, as the service answers the phone before it sends the media request
    // just received.
    EXPECT_TRUE(engineCalled("hiCarEngineResponseAudioFocus(media-1,1,261)"));

    ASSERT_TRUE(hmi.send(1020, bytesOf(int32_t{qlm::E_MEDIAAUDIOSTARTREQUEST}) + '\x02'));
    ASSERT_TRUE(sAudio->log.waitFor(
        {"POST /audiomanagement/connections/646fda12-f747-5a7c-afc1-d917b9710105", "\"status\":\"started\""}));
    // The audio management grants it: the engine's media channel opens.
    sAudio->setConnectionStatus("646fda12-f747-5a7c-afc1-d917b9710105", "started");
    ASSERT_TRUE(zorv::test::eventually([] { return engineCalled("hiCarEngineAudioChannelChanged(261,1)"); }));
}

} // namespace
