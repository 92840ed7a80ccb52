#include "dravo/tests/ServiceAudioTest.h"

#include "dravo/src/BRAXservice/HC_brax_audio.h"
#include "dravo/src/JORNservice/HC_power.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

namespace dravo::test {
namespace {

// Packets of the peer up to the marker packet that `mark` makes the service send: packets from
// one sender arrive in order, so the ones before the marker are all the service had sent.
template <typename Mark>
std::vector<std::string> drain(jorn::test::Peer& peer, const std::string& marker, Mark mark)
{
    mark();
    std::vector<std::string> packets;
    for (;;) {
        const auto packet = peer.next();
        if (!packet) {
            ADD_FAILURE() << "the marker packet did not come";
            return packets;
        }
        if (packet->bytes == marker) {
            return packets;
        }
        packets.push_back(packet->bytes);
    }
}

} // namespace

std::vector<std::string> ServiceAudioTest::toHmi()
{
    // The service itself never says that no media audio was asked for.
    const std::string marker = bytesOf(int32_t{qlm::E_MEDIAAUDIOSTARTREQUEST}) + '\x00';
    return drain(mHmi, marker, [] { CIPChmi::GetInstance()->sendMediaAudioStartRequest(MEDIA_AUDIO_NONE); });
}

std::vector<std::string> ServiceAudioTest::toPower()
{
    // The service itself only reports calls of type 171.
    const std::string marker("\x01\x91\x9C\x00\x00", 5);
    return drain(mPower, marker, [] { CIPCPower::GetInstance()->sendCallState(0, false); });
}

void ServiceAudioTest::clearRecords()
{
    HCBraxClientAudioManager::GetInstance()->waitForRequests();
    audioWorld().audio->log.clear();
    engine().clearCalls();
}

std::vector<std::string> ServiceAudioTest::posts()
{
    // The client sends its requests on a thread of its own.
    HCBraxClientAudioManager::GetInstance()->waitForRequests();
    std::vector<std::string> result;
    for (const std::string& line : audioWorld().audio->log.lines()) {
        if (line.rfind("POST ", 0) != 0) {
            continue;
        }
        // "POST /audiomanagement/<resource>/<uuid> {...}"
        const std::size_t bodyStart = line.find(' ', 5);
        const std::string uri = line.substr(5, bodyStart - 5);
        const std::string body = bodyStart == std::string::npos ? "" : line.substr(bodyStart + 1);
        std::string value;
        for (const char* key : {"\"status\":\"", "\"playStatus\":\""}) {
            const std::size_t at = body.find(key);
            if (at != std::string::npos) {
                const std::size_t start = at + std::string(key).size();
                value = body.substr(start, body.find('"', start) - start);
            }
        }
        const char resource = uri.find("/connections/") != std::string::npos ? 'c' : 's';
        result.push_back(resource + uri.substr(uri.size() - 4) + " " + value);
    }
    return result;
}

std::vector<std::string> ServiceAudioTest::engineCalls(const std::vector<std::string>& prefixes)
{
    std::vector<std::string> result;
    for (const std::string& call : EngineDouble::instance().calls()) {
        for (const std::string& prefix : prefixes) {
            if (call.rfind(prefix, 0) == 0) {
                result.push_back(call);
                break;
            }
        }
    }
    return result;
}

void ServiceAudioTest::settleHmi()
{
    // Packets of one sender are handled in order: once the engine has the back key that follows
    // them, the packets before it were handled.
    const std::string marker = "hiCarEngineHardKey(1,4)";
    const std::size_t before = engineCalls({marker}).size();
    vyn::stKeyEvent back{};
    back.keycode = 9;
    back.keyState = 1;
    sendToService(qlm::E_KEYEVENTS, back);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return engineCalls({marker}).size(); }, ::testing::Gt(before)));
}

} // namespace dravo::test

namespace dravo::test {

void ServiceAudioTest::powerMode(std::uint8_t mode)
{
    // The service stores the mode before it acts on it; the engine's stand-by call is the last of
    // those acts, so once it came every call the mode makes has come.
    const std::string standBy = "hiCarEngineChangeStandByMode";
    const std::size_t before = engineCalls({standBy}).size();
    ASSERT_TRUE(mPower.send(1020, std::string("\x00\x00\x01\x00\x00", 5) + static_cast<char>(mode)));
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return engineCalls({standBy}).size(); }, ::testing::Gt(before)));
    ASSERT_EQ(CIPCPower::GetInstance()->getPowerState(), mode);
}

} // namespace dravo::test
