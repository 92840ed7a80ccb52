// What the phone-connection service costs on top of the bare HTTP and WebSocket work: a GET of
// a device element and a PUT of the known device list against a bare Poco handler that answers
// the same JSON (and parses the same body), and one device change published to 100 WebSocket
// subscribers against a bare Poco WebSocket server writing the same message to 100
// connections. Each case takes its two figures in turns and reports both and their ratio.
#include <benchmark/benchmark.h>

#include "platform/brax/core/Addressing.h"
#include "platform/brax/server/BraxServer.h"
#include "vynd/phone/VynBraxPhoneService.h"
#include "vynd/phone/VynPhoneResDevList.h"
#include "vynd/phone/VynPhoneResDevice.h"
#include "vynd/phone/VynPhoneResService.h"

#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/WebSocket.h>
#include <Poco/StreamCopier.h>
#include <Poco/ThreadPool.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSubscribers = 100;

// Logging at the level of a head unit in the car (warnings and errors), set before any static
// object logs its first line.
struct PhoneBenchSettings {
    PhoneBenchSettings() { setenv("PLUMEX_LOG_LEVEL", "warning", 0); }
};
__attribute__((init_priority(101))) PhoneBenchSettings gSettings;

std::string host()
{
    return kelp::detail::connectHost("::1");
}

std::string receive(Poco::Net::WebSocket& socket)
{
    char buffer[65536];
    int flags = 0;
    const int length = socket.receiveFrame(buffer, sizeof(buffer), flags);
    return std::string(buffer, static_cast<std::size_t>(std::max(length, 0)));
}

// The bare counterpart: fixed answers, a parsed PUT body, and WebSocket connections kept for
// the benchmark thread to write to.
class BareServer {
public:
    // A thread per WebSocket connection: each handler keeps its connection open.
    BareServer() : mSocket(Poco::Net::SocketAddress(host(), 0)), mThreads(2, kSubscribers + 8)
    {
        Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams();
        params->setMaxThreads(kSubscribers + 8);
        params->setKeepAlive(true);
        mServer = std::make_unique<Poco::Net::HTTPServer>(new Factory(*this), mThreads, mSocket, params);
        mServer->start();
    }
    ~BareServer()
    {
        mServer->stopAll(true);
        mThreads.joinAll();
    }

    unsigned short port() const { return mSocket.address().port(); }

    std::string getAnswer;
    std::string putAnswer;

    // The next kSubscribers connections, once they are there.
    std::vector<std::shared_ptr<Poco::Net::WebSocket>> takeSockets()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [&] { return mSockets.size() >= kSubscribers; });
        std::vector<std::shared_ptr<Poco::Net::WebSocket>> taken;
        taken.swap(mSockets);
        return taken;
    }

private:
    class Handler : public Poco::Net::HTTPRequestHandler {
    public:
        explicit Handler(BareServer& server) : mServer(server) {}
        void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override
        {
            if (request.find("Upgrade") != request.end()) {
                auto socket = std::make_shared<Poco::Net::WebSocket>(request, response);
                {
                    std::lock_guard<std::mutex> guard(mServer.mMutex);
                    mServer.mSockets.push_back(socket);
                }
                mServer.mChanged.notify_all();
                // The connection is served until its client closes it.
                try {
                    while (!receive(*socket).empty()) {
                    }
                } catch (const Poco::Exception&) {
                }
                return;
            }
            std::string body = mServer.getAnswer;
            if (request.getMethod() == Poco::Net::HTTPRequest::HTTP_PUT) {
                Poco::JSON::Parser parser;
                parser.parse(request.stream()).extract<Poco::JSON::Object::Ptr>();
                body = mServer.putAnswer;
            }
            response.setContentType("application/json");
            response.setContentLength(static_cast<std::streamsize>(body.size()));
            response.send() << body;
        }

    private:
        BareServer& mServer;
    };
    class Factory : public Poco::Net::HTTPRequestHandlerFactory {
    public:
        explicit Factory(BareServer& server) : mServer(server) {}
        Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override
        {
            return new Handler(mServer);
        }

    private:
        BareServer& mServer;
    };

    Poco::Net::ServerSocket mSocket;
    Poco::ThreadPool mThreads;
    std::unique_ptr<Poco::Net::HTTPServer> mServer;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::shared_ptr<Poco::Net::WebSocket>> mSockets;
};

// One keep-alive HTTP connection; answers are read whole.
class Caller {
public:
    explicit Caller(unsigned short port) : mSession(host(), port) { mSession.setKeepAlive(true); }

    std::string call(const std::string& method, const std::string& uri, const std::string& body = "")
    {
        Poco::Net::HTTPRequest request(method, uri, Poco::Net::HTTPMessage::HTTP_1_1);
        request.setKeepAlive(true);
        if (!body.empty()) {
            request.setContentType("application/json");
            request.setContentLength(static_cast<std::streamsize>(body.size()));
        }
        mSession.sendRequest(request) << body;
        Poco::Net::HTTPResponse response;
        std::string answer;
        Poco::StreamCopier::copyToString(mSession.receiveResponse(response), answer);
        return answer;
    }

private:
    Poco::Net::HTTPClientSession mSession;
};

std::vector<std::unique_ptr<Poco::Net::WebSocket>> connectSubscribers(unsigned short port)
{
    std::vector<std::unique_ptr<Poco::Net::WebSocket>> sockets;
    for (int i = 0; i < kSubscribers; ++i) {
        Poco::Net::HTTPClientSession session(host(), port);
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/", Poco::Net::HTTPMessage::HTTP_1_1);
        Poco::Net::HTTPResponse response;
        sockets.push_back(std::make_unique<Poco::Net::WebSocket>(session, request, response));
    }
    return sockets;
}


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
        bare.getAnswer = caller.call("GET", deviceUri);
        bare.putAnswer = caller.call("PUT", knownUri, putBody);
    }

    kelp::BraxServer server;
    BareServer bare;
    std::string deviceUri;
    std::string knownUri;
    std::string putBody;
};

Setup& setup()
{
    static Setup shared;
    return shared;
}

void report(benchmark::State& state, Clock::duration served, Clock::duration bare, const char* servedName)
{
    const double iterations = static_cast<double>(state.iterations());
    const double servedUs = std::chrono::duration<double, std::micro>(served).count() / iterations;
    const double bareUs = std::chrono::duration<double, std::micro>(bare).count() / iterations;
    state.counters[servedName] = servedUs;
    state.counters["bare_us"] = bareUs;
    state.counters["ratio"] = bareUs > 0 ? servedUs / bareUs : 0;
}

void BM_GetDeviceRatio(benchmark::State& state)
{
    Setup& shared = setup();
    Caller served(shared.server.getPort());
    Caller bare(shared.bare.port());
    Clock::duration servedTime{};
    Clock::duration bareTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(served.call("GET", shared.deviceUri));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(bare.call("GET", shared.deviceUri));
        servedTime += middle - start;
        bareTime += Clock::now() - middle;
    }
    report(state, servedTime, bareTime, "device_get_us");
}
BENCHMARK(BM_GetDeviceRatio)->UseRealTime();

void BM_PutKnownListRatio(benchmark::State& state)
{
    Setup& shared = setup();
    Caller served(shared.server.getPort());
    Caller bare(shared.bare.port());
    Clock::duration servedTime{};
    Clock::duration bareTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(served.call("PUT", shared.knownUri, shared.putBody));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(bare.call("PUT", shared.knownUri, shared.putBody));
        servedTime += middle - start;
        bareTime += Clock::now() - middle;
    }
    report(state, servedTime, bareTime, "known_put_us");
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
    std::string message;
    Clock::duration servedTime{};
    Clock::duration bareTime{};
    // Every change gives the phone a name it did not have before, in this run or an earlier one.
    static unsigned long changes = 0;
    for (auto _ : state) {
        const qlm::QlmBraxDevice renamed = phoneRecord(("Pixel " + std::to_string(++changes)).c_str());
        const auto start = Clock::now();
        devices.updateElement(renamed, renamed);
        for (auto& socket : served) {
            message = receive(*socket);
        }
        const auto middle = Clock::now();
        for (const auto& socket : bareServerSockets) {
            socket->sendFrame(message.data(), static_cast<int>(message.size()));
        }
        for (auto& socket : bareClients) {
            benchmark::DoNotOptimize(receive(*socket));
        }
        servedTime += middle - start;
        bareTime += Clock::now() - middle;
    }
    report(state, servedTime, bareTime, "publish_us");
    for (auto& socket : served) {
        socket->shutdown();
    }
    for (auto& socket : bareClients) {
        socket->shutdown();
    }
}
BENCHMARK(BM_PublishToSubscribersRatio)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
