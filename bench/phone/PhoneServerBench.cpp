// What the phone-connection service costs on top of the bare HTTP and WebSocket work: a GET of a
// device element and a PUT of the known device list against a bare Poco handler that builds and
// writes the same JSON per request from the same data (and parses the same body), and one device
// change published to 100 WebSocket subscribers against a bare Poco WebSocket server whose
// publisher thread writes the same message and sends it to 100 connections. Each case takes its two figures in turns and reports both,
// their ratio and its goal (at most 1.5 times the bare time for a request, 1.2 times for a
// publication).
#include <benchmark/benchmark.h>

#include "bench/BraxBench.h"
#include "platform/brax/server/BraxServer.h"
#include "vynd/phone/VynBraxPhoneService.h"
#include "vynd/phone/VynPhoneResDevList.h"
#include "vynd/phone/VynPhoneResDevice.h"
#include "vynd/phone/VynPhoneResService.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace zorv::bench;

constexpr double kRequestGoal = 1.5;
constexpr double kPublicationGoal = 1.2;

// Logging at the level of a head unit in the car (warnings and errors), set before any static
// object logs its first line.
struct PhoneBenchSettings {
    PhoneBenchSettings() { setenv("PLUMEX_LOG_LEVEL", "warning", 0); }
};
__attribute__((init_priority(101))) PhoneBenchSettings gSettings;

qlm::QlmBraxDevice phoneRecord(const char* name)
{
    qlm::QlmBraxDevice record{};
    std::strcpy(record.mDeviceId, "A1");
    std::strncpy(record.mDeviceName, name, sizeof(record.mDeviceName) - 1);
    std::strcpy(record.mBtMac, "00:11:22:33:44:55");
    std::strcpy(record.mBtDeviceClass, "5a020c");
    std::strcpy(record.mProductId, "0a0b");
    std::strcpy(record.mVendorId, "004c");
    std::strcpy(record.mVersion, "0100");
    record.mStateA2DP = 0x0A;
    record.mStateMAP = 0x02;
    record.mStatePBAP = 0x02;
    record.mFirstOffered = 15;
    record.mSecondOffered = 15;
    return record;
}

// The service with one phone and its services, served on a free port, and its bare twin.
struct Setup {
    Setup() : server("bench_phone_server", 0)
    {
        server.addService(vyn::VynBraxPhoneService::getInstance());
        server.start();
        vyn::VynPhoneResDevice& devices = vyn::VynPhoneResDevice::getInstance();
        devices.createElement(phoneRecord("Pixel"));
        for (uint8_t type : {1, 10, 11}) {
            vyn::VynPhoneResService::getInstance().createElement(phoneRecord("Pixel"), type);
        }
        devices.updateElement(vyn::VynPhoneResService::getInstance().copyElements());
        deviceUri = devices.getElementUri(phoneRecord("Pixel"));
        vyn::VynPhoneResDevList::getInstance().updateElement({deviceUri}, vyn::eDevListKnown);
        knownUri = vyn::VynPhoneResDevList::getInstance().findElementByType(vyn::eDevListKnown)->getURI();
        putBody = "{\"devices\":[\"" + deviceUri + "\"]}";

        Caller caller(server.getPort());
        getAnswer = caller.call("GET", deviceUri);
        putAnswer = caller.call("PUT", knownUri, putBody);
        bare.getAnswer = jsonData(getAnswer);
        bare.putAnswer = jsonData(putAnswer);
    }

    kelp::BraxServer server;
    BareServer bare;
    std::string deviceUri;
    std::string knownUri;
    std::string putBody;
    std::string getAnswer;
    std::string putAnswer;
};

Setup& setup()
{
    static Setup shared;
    return shared;
}

void BM_GetDeviceRatio(benchmark::State& state)
{
    Setup& shared = setup();
    Caller served(shared.server.getPort());
    Caller bare(shared.bare.port());
    if (!sameAnswers(state, bare.call("GET", shared.deviceUri), shared.getAnswer)) {
        return;
    }
    Turns turns;
    for (auto _ : state) {
        turns.take([&] { benchmark::DoNotOptimize(served.call("GET", shared.deviceUri)); }, [&] { benchmark::DoNotOptimize(bare.call("GET", shared.deviceUri)); });
    }
    reportRatio(state, turns, kRequestGoal);
}
BENCHMARK(BM_GetDeviceRatio)->UseRealTime();

void BM_PutKnownListRatio(benchmark::State& state)
{
    Setup& shared = setup();
    Caller served(shared.server.getPort());
    Caller bare(shared.bare.port());
    if (!sameAnswers(state, bare.call("PUT", shared.knownUri, shared.putBody), shared.putAnswer)) {
        return;
    }
    Turns turns;
    for (auto _ : state) {
        turns.take([&] { benchmark::DoNotOptimize(served.call("PUT", shared.knownUri, shared.putBody)); }, [&] { benchmark::DoNotOptimize(bare.call("PUT", shared.knownUri, shared.putBody)); });
    }
    reportRatio(state, turns, kRequestGoal);
}
BENCHMARK(BM_PutKnownListRatio)->UseRealTime();

// From the change of the device to its message in the hands of every subscriber.
void BM_PublishToSubscribersRatio(benchmark::State& state)
{
    Setup& shared = setup();
    auto served = connectSubscribers(shared.server.getPort());
    const std::string subscribe = "{\"type\":\"subscribe\",\"uri\":\"" + shared.deviceUri + "\",\"noInitialData\":true}";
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

    vyn::VynPhoneResDevice& devices = vyn::VynPhoneResDevice::getInstance();
    // Every change gives the phone a name it did not have before, in this run or an earlier one.
    static unsigned long changes = 0;
    measureFanOut(
        state, served, bareClients, bareServerSockets,
        [] { return phoneRecord(("Pixel " + std::to_string(++changes)).c_str()); },
        [&](const qlm::QlmBraxDevice& renamed) { devices.updateElement(renamed, renamed); },
        devices, kPublicationGoal);
}
BENCHMARK(BM_PublishToSubscribersRatio)->UseRealTime();

} // namespace

// Every thread of the program (the callers, both servers' threads, the publishers) runs on one
// processor at the lowest real-time priority, held before the first case starts the servers: a
// request or a publication wakes two or three threads in turn on either side, and on a machine
// others load a side of normal priority waited for its turn in some samples and not in others
// (the GET read 1.55 and the device change's publication 1.52 in one run beside 8 busy
// loops and other builds, 1.17 to 1.40 and 0.99 to 1.09 in the others). Every thread of either side waits by blocking, in a socket, a poll
// or a condition variable, so on one processor a sample is each side's own work in turn.
int main(int argc, char** argv)
{
    const RealTimeOnOneProcessor sameProcessor;
    return zorv::bench::runCases(argc, argv);
}
