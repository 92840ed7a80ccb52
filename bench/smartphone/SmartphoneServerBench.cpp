// What the smartphone-integration server costs on top of the bare HTTP and WebSocket work: a PUT
// of the projection session's screen owner against a bare Poco handler that parses the same body
// and builds and writes the same JSON per request from the same data (goal: at most 1.5 times the
// bare time), and one change of the driving context published to 100 WebSocket subscribers against
// a bare Poco WebSocket server whose publisher thread writes the same message and sends it to
// 100 connections (goal: at most 1.2 times). Each case takes its two figures in turns and reports both, their ratio and its goal.
#include <benchmark/benchmark.h>

#include "bench/BraxBench.h"
#include "platform/brax/server/BraxServer.h"
#include "vynd/common/Queue.h"
#include "vynd/navigation/VynNavResDrivingContext.h"
#include "vynd/navigation/VynNavService.h"
#include "vynd/resources/VynBraxService.h"
#include "vynd/resources/VynResSession.h"
#include "vynd/resources/VynServer.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <cstdlib>
#include <string>

namespace {

using namespace zorv::bench;

constexpr double kWriteGoal = 1.5;
constexpr double kPublicationGoal = 1.2;

// Logging at the level of a head unit in the car (warnings and errors), set before any static
// object logs its first line.
struct SmartphoneBenchSettings {
    SmartphoneBenchSettings() { setenv("PLUMEX_LOG_LEVEL", "warning", 0); }
};
__attribute__((init_priority(101))) SmartphoneBenchSettings gSmartphoneSettings;

// The URI of the first element of a list.
std::string firstUri(Caller& caller, const std::string& list)
{
    Poco::JSON::Parser parser;
    const auto answer = parser.parse(caller.call("GET", list)).extract<Poco::JSON::Object::Ptr>();
    return answer->getArray("data")->getObject(0)->getValue<std::string>("uri");
}

// The records the writes queue for the technologies' bridges are dropped: no bridge runs here.
void dropQueued()
{
    vyn::QueueMsg msg;
    while (vyn::QUEUE()->QueueCount(0) > 0 && vyn::QUEUE()->QueueGet(0, msg)) {
    }
}

// Both services served on a free port with a CarPlay session and a CarLife driving context,
// and the bare twin.
struct Setup {
    Setup() : server("bench_smartphone_server", 0)
    {
        vyn::core::CVynServer::installRoutes();
        server.addService(vyn::VynBraxService::getInstance());
        server.addService(vyn::VynNavService::getInstance());
        server.start();
        vyn::VynResSession::getInstance().createElement(vyn::appleCarPlay, "bench-service",
                                                        "/phoneconnectionmanager/services/bench-service");
        vyn::VynNavResDrivingContext::getInstance().handleClCreateDrivingContext();
        vyn::VynNavResDrivingContext::getInstance().publishPending();
        Caller caller(server.getPort());
        sessionUri = firstUri(caller, "/smartphoneintegration/smartphoneIntegrationSessions/");
        contextUri = firstUri(caller, "/simplenavigation/drivingContexts/");
        putAnswer = caller.call("PUT", sessionUri, writeBody);
        bare.putAnswer = jsonData(putAnswer);
        dropQueued();
    }

    kelp::BraxServer server;
    BareServer bare;
    std::string sessionUri;
    std::string contextUri;
    const std::string writeBody = R"({"screenOwner":"phone","temporaryScreenOverlay":"highPrio"})";
    std::string putAnswer;
};

Setup& setup()
{
    static Setup shared;
    return shared;
}

void BM_SessionWriteRatio(benchmark::State& state)
{
    Setup& shared = setup();
    Caller served(shared.server.getPort());
    Caller bare(shared.bare.port());
    if (!sameAnswers(state, bare.call("PUT", shared.sessionUri, shared.writeBody), shared.putAnswer)) {
        return;
    }
    dropQueued();
    Turns turns;
    for (auto _ : state) {
        turns.take([&] { benchmark::DoNotOptimize(served.call("PUT", shared.sessionUri, shared.writeBody)); }, [&] { benchmark::DoNotOptimize(bare.call("PUT", shared.sessionUri, shared.writeBody)); });
        state.PauseTiming();
        dropQueued();
        state.ResumeTiming();
    }
    reportRatio(state, turns, kWriteGoal);
}
BENCHMARK(BM_SessionWriteRatio)->UseRealTime();

// From the change of the driving context to its message in the hands of every subscriber.
void BM_NavigationPublishRatio(benchmark::State& state)
{
    Setup& shared = setup();
    auto served = connectSubscribers(shared.server.getPort());
    const std::string subscribe =
        "{\"type\":\"subscribe\",\"uri\":\"" + shared.contextUri + "\",\"noInitialData\":true}";
    for (auto& socket : served) {
        socket->sendFrame(subscribe.data(), static_cast<int>(subscribe.size()));
        const std::string answer = receive(*socket);
        if (answer.find("\"ok\"") == std::string::npos) {
            state.SkipWithError(("subscription refused: " + answer).c_str());
            return;
        }
    }
    auto bareClients = connectSubscribers(shared.bare.port());
    const auto bareServerSockets = shared.bare.takeSockets();

    vyn::VynNavResDrivingContext& contexts = vyn::VynNavResDrivingContext::getInstance();
    // Every change names a road the context did not have before, in this run or an earlier one.
    static unsigned long changes = 0;
    measureFanOut(
        state, served, bareClients, bareServerSockets,
        [] { return "Road " + std::to_string(++changes); },
        [&](const std::string& road) {
            contexts.handleClUpdateDrivingContext("", road);
            contexts.publishPending();
        },
        contexts, kPublicationGoal);
}
BENCHMARK(BM_NavigationPublishRatio)->UseRealTime();

} // namespace

// Every thread of the program (the callers, both servers' threads, the publishers) runs on one
// processor at the lowest real-time priority, held before the first case starts the servers: a
// request or a publication wakes two or three threads in turn on either side, and on a machine
// others load a side of normal priority waited for its turn in some samples and not in others
// (the session write read 1.14 to 1.42 from run to run at the same tree). Every thread of either side waits by blocking, in a socket, a poll
// or a condition variable, so on one processor a sample is each side's own work in turn.
int main(int argc, char** argv)
{
    const RealTimeOnOneProcessor sameProcessor;
    return zorv::bench::runCases(argc, argv);
}
