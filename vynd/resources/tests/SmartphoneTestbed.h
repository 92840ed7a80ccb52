#pragma once

// The smartphone-integration server in the test's own process with real parts around it: the
// REST and WebSocket servers on loopback (their ports moved by BRAX_PORT_MAP), the jorn bridges
// with the CarPlay process (9) and the connection manager (12) played by the test, and display
// management and data collection simulated. The test's thread plays the manager thread: it
// hands the queued records to the two servers itself. One testbed per test program, made on
// first use; the cases of a program share it and leave no session behind.

#include "vynd/client/SClientDataCollection.h"
#include "vynd/client/SClientDisplayManagement.h"
#include "vynd/hmi/HandlerHmi.h"
#include "vynd/jorn/IpcFrame.h"
#include "vynd/jorn/IpcService.h"
#include "vynd/phone/PcmServer.h"
#include "vynd/resources/VynResSession.h"
#include "vynd/resources/VynServer.h"
#include "vynd/testing/HeadUnitSim.h"

#include "platform/brax/client/BraxClientFactory.h"
#include "platform/brax/core/Json.h"
#include "platform/brax/tests/TestServer.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/FreePort.h"
#include "testsupport/WaitFor.h"

#include <Poco/JSON/Stringifier.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vyn::test {

using brax_test::Answer;

inline const std::string kTechParams = "/smartphoneintegration/staticTechnologyParameters/";
inline const std::string kResolutions = "/smartphoneintegration/resolutions/";
inline const std::string kSessions = "/smartphoneintegration/smartphoneIntegrationSessions/";
inline const std::string kPlaybackItems = "/smartphoneintegration/playbackItems/";

// Service-state bits of a device record, and the service types used here.
constexpr uint8_t kSupported = 0x02;
constexpr uint8_t kConnecting = 0x04;
constexpr uint8_t kConnected = 0x08;
constexpr uint8_t kCarPlayWired = 2;
constexpr uint8_t kCarPlayWireless = 3;
constexpr uint8_t kMirrorLinkWired = 6;

// One phone of a device list: its unique id and the state byte of each listed service type.
struct Phone {
    std::string id;
    std::vector<std::pair<uint8_t, uint8_t>> services;
};

inline std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (const int value : values) {
        text.push_back(static_cast<char>(value));
    }
    return text;
}

inline int32_t idOf(const std::string& packet)
{
    int32_t id = -1;
    if (packet.size() >= 4) {
        std::memcpy(&id, packet.data(), 4);
    }
    return id;
}

class SmartphoneTestbed {
public:
    static SmartphoneTestbed& get()
    {
        static SmartphoneTestbed testbed;
        return testbed;
    }

    Answer call(const std::string& method, const std::string& uri, const std::string& body = "") const
    {
        auto client = kelp::BraxClientFactory::instance().get(kelp::BraxClientConnectOption(
            core::CVynServer::kPort, "::1", false, false, kelp::BraxClientConnectOption::DEFAULT_USER, false));
        return brax_test::TestServer::callWith(*client, method, uri, body);
    }

    Poco::JSON::Array::Ptr list(const std::string& uri) const
    {
        const Answer answer = call("GET", uri);
        return answer.status == 200 ? answer.json()->getArray("data") : Poco::JSON::Array::Ptr(new Poco::JSON::Array());
    }

    std::vector<std::string> names(const std::string& uri) const
    {
        std::vector<std::string> found;
        const auto elements = list(uri);
        for (std::size_t i = 0; i < elements->size(); ++i) {
            found.push_back(elements->getObject(static_cast<unsigned>(i))->getValue<std::string>("name"));
        }
        return found;
    }

    std::string uriOf(const std::string& listUri, const std::string& name) const
    {
        const auto elements = list(listUri);
        for (std::size_t i = 0; i < elements->size(); ++i) {
            const auto element = elements->getObject(static_cast<unsigned>(i));
            if (element->getValue<std::string>("name") == name) {
                return element->getValue<std::string>("uri");
            }
        }
        return {};
    }

    // One attribute of the first listed element, as JSON text; empty when it is not written.
    std::string attribute(const std::string& listUri, const std::string& key) const
    {
        const char separator = listUri.find('?') == std::string::npos ? '?' : '&';
        const auto elements = list(listUri + separator + "$fields=" + key);
        if (elements->size() == 0 || !elements->getObject(0)->has(key)) {
            return {};
        }
        std::ostringstream out;
        Poco::JSON::Stringifier::stringify(elements->getObject(0)->get(key), out);
        return out.str();
    }

    // The connection manager's known-device list, handled as the manager thread does.
    void takeKnownList(const std::vector<Phone>& phones) const
    {
        std::string payload(1 + 169 * 10, '\0');
        payload[0] = static_cast<char>(phones.size());
        for (std::size_t i = 0; i < phones.size(); ++i) {
            std::string record(169, '\0');
            record.replace(0, phones[i].id.size(), phones[i].id);
            record.replace(5, 5, "Phone");
            for (const auto& [type, state] : phones[i].services) {
                record[151 + type] = static_cast<char>(state);
            }
            record[166] = 15;
            record[167] = 15;
            payload.replace(1 + 169 * i, 169, record);
        }
        core::CPcmServer::getInstance().msgHandler(core::eKnownDevices, payload.data(), technologyNone);
    }

    void mergeDevices(const std::string& removed, const std::string& remaining) const
    {
        std::string payload(10, '\0');
        payload.replace(0, removed.size(), removed);
        payload.replace(5, remaining.size(), remaining);
        core::CPcmServer::getInstance().msgHandler(core::eMergeDeviceId, payload.data(), technologyNone);
    }

    // The connection manager's session-state report of phone "A1" for a service type.
    void reportSessionState(uint8_t serviceType, uint8_t state = 0) const
    {
        const std::string payload = std::string("A1\0\0\0", 5) + static_cast<char>(serviceType) +
                                    static_cast<char>(state);
        core::CVynServer::getInstance().msgHandler(core::eSessionState, payload.data(), technologyNone);
    }

    // The packets that reach CarPlay, ended by a marker that the test sends last through the
    // same bridge: whatever came before it has arrived.
    std::vector<std::string> carplayPackets()
    {
        const stScreenOwnerType marker{9, 9, 9};
        CIpcFrame::instance()->getJornInstance(appleCarPlay)->sendScreenOwner(&marker);
        std::vector<std::string> packets;
        while (auto packet = carplay.next(zorv::test::kEventLimit)) {
            if (packet->bytes == bytes({7, 0, 0, 0, 9, 9, 9})) {
                break;
            }
            packets.push_back(packet->bytes);
        }
        return packets;
    }

    std::vector<int32_t> carplayIds()
    {
        std::vector<int32_t> ids;
        for (const std::string& packet : carplayPackets()) {
            ids.push_back(idOf(packet));
        }
        return ids;
    }

    // Display management keeps every surface request unanswered until released.
    void holdSurfaces()
    {
        const std::lock_guard<std::mutex> lock(mHoldMutex);
        mHolding = true;
    }

    void releaseSurfaces()
    {
        {
            const std::lock_guard<std::mutex> lock(mHoldMutex);
            mHolding = false;
        }
        mReleased.notify_all();
    }

    std::size_t surfaceRequests() const { return sim.log.count({"POST", "renderingSurfaces"}); }

    // Where CarPlay's technology parameters say its rendering surface is (JSON text).
    std::string carplaySurface() const { return attribute(kTechParams + "?name=appleCarPlay", "renderingSurface"); }

    testing::HeadUnitSim sim{true};
    jorn::test::Peer carplay{9};
    jorn::test::Peer daemon{12};

private:
    SmartphoneTestbed()
    {
        // Both servers of the program move: a port map cannot name "any port", and the default
        // ports are every test program's.
        const std::string map = sim.portMap() + ",49531=" + std::to_string(zorv::test::freeLoopbackPort()) +
                                ",49533=" + std::to_string(zorv::test::freeLoopbackPort());
        ::setenv("BRAX_PORT_MAP", map.c_str(), 1);
        sim.renderingSurfaces.setInterceptor(
            [this](const std::string& method, const std::string&, kelp::BraxRequest&, kelp::BraxResponse&) {
                if (method == "POST") {
                    std::unique_lock<std::mutex> lock(mHoldMutex);
                    mReleased.wait(lock, [this] { return !mHolding; });
                }
                return false;
            });
        CIpcFrame::create()->createServiceModule();
        client::SClientDisplayManagement::getInstance().startBraxClient(
            client::SBraxClientBase::LOCAL_HOST, client::SClientDisplayManagement::DISPLAY_PORT_NUM);
        client::SClientDataCollection::getInstance().start();
        core::CHandlerHmi::getInstance();
        core::CVynServer& server = core::CVynServer::getInstance();

        // The Bluetooth application's start state starts the phone-connection server.
        const std::string started = bytes({2, 0, 0, 0});
        core::CPcmServer::getInstance().msgHandler(core::eStartState, started.data(), technologyNone);
        // The coding enables Android Auto (wired and wireless), CarPlay (wired) and CarLife.
        const std::string coding = bytes({1, 2, 0, 3, 0});
        server.msgHandler(core::eTechParamDiag, coding.data(), technologyNone);
        // The user interface requests 800 by 480 for CarPlay.
        const Answer resolution = call("POST", kResolutions, R"({"canvasWidthInPx":800,"canvasHeightInPx":480})");
        const std::string carplayParams = uriOf(kTechParams, "appleCarPlay");
        call("PUT", carplayParams,
             R"({"requestedResolutions":[")" + resolution.json()->getValue<std::string>("uri") + R"("]})");
        carplayPackets();
    }

    std::mutex mHoldMutex;
    std::condition_variable mReleased;
    bool mHolding = false;
};

} // namespace vyn::test
