#pragma once

// A server with the service "simplenavigation" on a free loopback port, fed as the manager
// thread feeds it, read by REST and watched by one subscriber of every list.

#include "vynd/navigation/tests/NavTestRecords.h"

#include "vynd/navigation/VynNavResDestination.h"
#include "vynd/navigation/VynNavService.h"

#include "platform/brax/client/BraxClientFactory.h"
#include "platform/brax/client/WsSubscribeClientFactory.h"
#include "platform/brax/server/BraxServer.h"
#include "platform/brax/tests/TestServer.h"
#include "testsupport/WaitFor.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nav_test {

// Hands the record to the server as the manager thread does: in a queue record's buffer.
inline void feed(const Record& record)
{
    std::vector<char> buffer(4096, '\0');
    std::memcpy(buffer.data(), record.bytes.data(), std::min(record.bytes.size(), buffer.size()));
    vyn::core::CSimpleNavServer::getInstance().msgHandler(record.subtype, buffer.data(), record.technology);
}

// One server for the program's cases, the navigation server feeding it, and one subscriber of
// every list on one connection (so that its messages arrive in publication order).
class NavServer {
public:
    NavServer() : mMarkerService("marker"), mServer("navigation_test", 0)
    {
        const char* argv[] = {"vynd_navigation_tests"};
        mServer.init(1, argv);
        mServer.addService(vyn::VynNavService::getInstance());
        mMarkerService.addResource(&mMarker);
        mServer.addService(mMarkerService);
        mServer.start();
        vyn::core::CSimpleNavServer::getInstance();
        mSubscriptions = kelp::WsSubscribeClientFactory::instance().get(option());
        for (const std::string& list : {kLists[0], kLists[1], kLists[2], kLists[3], kLists[4], kMarker}) {
            mSubscriptions->subscribe(kelp::WsSubscribeCondition(list, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN,
                                                                 true),
                                      mRecorder.callback());
        }
        zorv::test::waitFor([&] { return mRecorder.received().size() > kLists.size(); });
    }

    ~NavServer()
    {
        mSubscriptions = nullptr;
        mServer.stop(true);
    }

    kelp::BraxClientConnectOption option() const
    {
        return kelp::BraxClientConnectOption(mServer.getPort(), mServer.getHost(), false, false,
                                             kelp::BraxClientConnectOption::DEFAULT_USER, true);
    }

    brax_test::Answer call(const std::string& method, const std::string& uri, const std::string& body = "")
    {
        if (mClient.isNull()) {
            mClient = kelp::BraxClientFactory::instance().get(option());
        }
        return brax_test::TestServer::callWith(*mClient, method, uri, body);
    }

    // The value at `path` of the answer to a read of `uri` ("#" alone: the list's size).
    std::string read(const std::string& uri, const std::string& path)
    {
        const brax_test::Answer answer = call("GET", uri);
        if (answer.status != 200) {
            return "status " + std::to_string(answer.status);
        }
        Poco::Dynamic::Var body = answer.json();
        if (uri.back() == '/' || uri.find("/?") != std::string::npos) {
            body = answer.json()->getArray("data");
        }
        return valueAt(body, path);
    }

    // Feeds the records and answers how many list publications each list got for them.
    std::map<std::string, int> publicationsOf(const std::vector<Record>& records)
    {
        return publicationsDuring([&] {
            for (const Record& record : records) {
                feed(record);
            }
        });
    }

    // Answers how many list publications each list got for the work.
    std::map<std::string, int> publicationsDuring(const std::function<void()>& work)
    {
        const std::size_t before = mRecorder.received().size();
        work();
        // Publications run in order on one thread and reach the one connection in order: once
        // the marker's list has come, everything the records published has come before it.
        mMarker.publishList();
        zorv::test::waitFor([&] {
            const auto received = mRecorder.received();
            return received.size() > before && received.back().uri == kMarker;
        });
        std::map<std::string, int> counts;
        const auto received = mRecorder.received();
        for (std::size_t i = before; i + 1 < received.size(); ++i) {
            if (received[i].handler == "data") {
                ++counts[received[i].uri];
            }
        }
        return counts;
    }

    // The data of the last publication to the list subscriber of `list`.
    Poco::Dynamic::Var lastPublished(const std::string& list)
    {
        const auto received = mRecorder.received();
        for (auto message = received.rbegin(); message != received.rend(); ++message) {
            if (message->handler == "data" && message->uri == list) {
                return message->body->get("data");
            }
        }
        return {};
    }

    // Back to no navigation data and no CarPlay caches: a list that names no cached index,
    // then the end of guidance.
    void reset()
    {
        CpRoute flush;
        flush.indexes = {65535};
        publicationsOf({cpRoute(flush), guidance(0, 0)});
        CpRoute end;
        end.routeGuidanceState = 0;
        publicationsOf({cpRoute(end)});
    }

private:
    static inline const std::string kMarker = "/marker/items/";

    brax_test::ItemResource mMarker;
    kelp::WsService mMarkerService;
    kelp::BraxServer mServer;
    Poco::SharedPtr<kelp::BraxClient> mClient;
    brax_test::Recorder mRecorder;  // outlives the subscription client, whose thread calls it
    Poco::SharedPtr<kelp::WsSubscribeClient> mSubscriptions;
};

} // namespace nav_test
