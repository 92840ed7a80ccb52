// Readers and a writer at once: the navigation server changes the five resources as the
// manager thread does while REST readers walk the lists and their elements (a driving context
// writes its next maneuver, a maneuver its follow-up and lanes, a lane its directions) and a
// subscriber takes every publication. No read may wait for a lock in vain (the lock's time-out
// would answer 503) and the thread sanitizer must see no race.
#include "vynd/navigation/tests/NavTestSupport.h"

#include "platform/brax/client/BraxClientFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace nav_test;

// One round of the writer: every technology, lists that reorder and repeat indexes, lane
// guidance, clearing.
std::vector<Record> round(int n)
{
    std::vector<Record> records;
    const std::vector<std::vector<uint16_t>> lists{{3, 5, 8}, {8, 5, 3}, {5, 5, 8}, {5, 8}};
    LaneInput lane;
    lane.pairs = {{0, 3}, {1, 0}};
    for (uint16_t index : {3, 5, 8}) {
        CpManeuver maneuver;
        maneuver.index = index;
        maneuver.laneGuidance = index == 5;
        maneuver.laneGuidanceIndex = 1;
        records.push_back(cpManeuver(maneuver));
    }
    records.push_back(cpLanes(1, {lane, lane}));
    CpRoute route;
    route.indexes = lists[static_cast<std::size_t>(n) % lists.size()];
    route.distance = 100 + n;
    route.routeGuidanceState = n % 3 == 0 ? 5 : 1;
    records.push_back(cpRoute(route));
    records.push_back(cpRoute(route));
    AaManeuver maneuver;
    maneuver.lanes = {lane, lane};
    records.push_back(guidance(1, 1));
    records.push_back(aaManeuver(maneuver));
    records.push_back(aaLanes(maneuver));
    AaDistance distance{static_cast<double>(n), 2, nullptr, nullptr, 1, 0, "1 min"};
    records.push_back(aaTurnByTurn(distance));
    records.push_back(guidance(1, 1, baiduCarlife));
    ClManeuver carLife;
    carLife.distance = n;
    records.push_back(clTurnByTurn(carLife));
    records.push_back(clManeuver(carLife));
    if (n % 4 == 3) {
        CpRoute end;
        end.routeGuidanceState = 0;
        records.push_back(cpRoute(end));
    }
    return records;
}

TEST(NavigationStressTest, ReadersAndTheWriterNeverWaitForEachOther)
{
    NavServer server;
    std::atomic<bool> writing{true};
    int writerFailures = 0;
    std::mutex statusesMutex;
    std::map<int, int> statuses;

    auto reader = [&](const std::string& list) {
        auto client = kelp::BraxClientFactory::instance().get(server.option());
        std::map<int, int> seen;
        while (writing) {
            const brax_test::Answer answer = brax_test::TestServer::callWith(*client, "GET", list);
            ++seen[answer.status];
            if (answer.status != 200) {
                continue;
            }
            const auto data = answer.json()->getArray("data");
            for (std::size_t i = 0; i < data->size(); ++i) {
                const std::string uri = data->getObject(static_cast<unsigned>(i))->getValue<std::string>("uri");
                ++seen[brax_test::TestServer::callWith(*client, "GET", uri).status];
            }
        }
        const std::lock_guard<std::mutex> lock(statusesMutex);
        for (const auto& [status, count] : seen) {
            statuses[status] += count;
        }
    };
    brax_test::Recorder recorder;
    auto subscriber = kelp::WsSubscribeClientFactory::instance().get(server.option());
    for (const std::string& list : kLists) {
        subscriber->subscribe(kelp::WsSubscribeCondition(list), recorder.callback());
    }

    std::vector<std::thread> readers;
    for (const std::string& list : {kContexts, kManeuvers, kManeuvers, kLanes, kDirections, kDestinations}) {
        readers.emplace_back(reader, list);
    }
    std::thread writer([&] {
        for (int n = 0; n < 40; ++n) {
            for (const Record& record : round(n)) {
                // A lock the writer is not granted in time throws; the manager thread would
                // log it and lose the record.
                try {
                    feed(record);
                } catch (const std::exception& error) {
                    ++writerFailures;
                    ADD_FAILURE() << error.what();
                }
            }
            if (n % 5 == 4) {
                vyn::core::CSimpleNavServer::getInstance().clearSessionElements();
            }
        }
        writing = false;
    });
    writer.join();
    for (std::thread& thread : readers) {
        thread.join();
    }
    subscriber = nullptr;

    // Only found elements and elements that went between the list and the read.
    for (const auto& [status, count] : statuses) {
        EXPECT_TRUE(status == 200 || status == 404) << status << " answered " << count << " times";
    }
    EXPECT_EQ(writerFailures, 0);
    EXPECT_GT(statuses[200], 0);
    EXPECT_FALSE(recorder.received().empty());
}

} // namespace
