#pragma once

// What the benchmarks of vynd's REST and WebSocket servers share: a bare Poco server that
// answers the same JSON, built per request from the same data with Poco (and parses a PUT's
// body), and keeps WebSocket connections for the benchmark thread to write to, a keep-alive
// caller, raw WebSocket subscribers, and the report of one case's two figures with their ratio
// and its goal.

#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/OneProcessor.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "platform/brax/core/Addressing.h"
#include "platform/brax/server/WsResource.h"

#include <benchmark/benchmark.h>

#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Stringifier.h>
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

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zorv::bench {

using Clock = std::chrono::steady_clock;

constexpr int kSubscribers = 100;

inline std::string host()
{
    return kelp::detail::connectHost("::1");
}

inline std::string receive(Poco::Net::WebSocket& socket)
{
    char buffer[65536];
    int flags = 0;
    const int length = socket.receiveFrame(buffer, sizeof(buffer), flags);
    return std::string(buffer, static_cast<std::size_t>(std::max(length, 0)));
}

// A JSON value built anew, as a handler builds its answer from the state it serves: every object
// and array made and filled with Poco's own calls.
inline Poco::Dynamic::Var rebuiltJson(const Poco::Dynamic::Var& value)
{
    if (value.type() == typeid(Poco::JSON::Object::Ptr)) {
        const auto& from = value.extract<Poco::JSON::Object::Ptr>();
        Poco::JSON::Object::Ptr object = new Poco::JSON::Object();
        for (const auto& [key, member] : *from) {
            object->set(key, rebuiltJson(member));
        }
        return object;
    }
    if (value.type() == typeid(Poco::JSON::Array::Ptr)) {
        const auto& from = value.extract<Poco::JSON::Array::Ptr>();
        Poco::JSON::Array::Ptr array = new Poco::JSON::Array();
        for (const auto& item : *from) {
            array->add(rebuiltJson(item));
        }
        return array;
    }
    return value;
}

// What a bare Poco handler answers with: the JSON text of `state`, built and written per request.
inline std::string bareAnswer(const Poco::Dynamic::Var& state)
{
    std::ostringstream text;
    Poco::JSON::Stringifier::condense(rebuiltJson(state), text);
    return text.str();
}

// The bare counterpart: the same answers built per request from the same data (the served
// side's answer, parsed once, stands for the state it serves: a fixed string would leave the
// building and writing of the JSON, which the served side cannot skip, out of the comparison),
// a parsed PUT body, and WebSocket connections kept for the benchmark thread to write to.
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

    // The data of the answers; set before the first request.
    Poco::Dynamic::Var getAnswer;
    Poco::Dynamic::Var putAnswer;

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
            const Poco::Dynamic::Var* state = &mServer.getAnswer;
            if (request.getMethod() == Poco::Net::HTTPRequest::HTTP_PUT) {
                Poco::JSON::Parser parser;
                parser.parse(request.stream()).extract<Poco::JSON::Object::Ptr>();
                state = &mServer.putAnswer;
            }
            const std::string body = bareAnswer(*state);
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
    // Guards the subscribers' sockets, which the server's handler threads add as they upgrade
    // and the benchmark takes once all are there; it waits on mChanged.
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::shared_ptr<Poco::Net::WebSocket>> mSockets;
};

// The data of a JSON answer, as the bare server keeps it.
inline Poco::Dynamic::Var jsonData(const std::string& text)
{
    Poco::JSON::Parser parser;
    return parser.parse(text);
}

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

// Whether the bare side answers what the served side answered; the case fails otherwise.
inline bool sameAnswers(benchmark::State& state, const std::string& bare, const std::string& served)
{
    if (bare != served) {
        state.SkipWithError(("the bare answer differs: " + bare + " against " + served).c_str());
        return false;
    }
    return true;
}

inline std::vector<std::unique_ptr<Poco::Net::WebSocket>> connectSubscribers(unsigned short port)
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

// Each side's time in every iteration, in microseconds.
struct Turns {
    std::vector<double> served;
    std::vector<double> bare;
    // One call of each side, the served side first in every other pair, and their times. The
    // served call is timed with the cost added to our side (ZORV_BENCH_OURS_COST_US, on the
    // calling thread before the request is sent: it shares the processor with the server's
    // threads, so the cost weighs as it would in the server's handler).
    template <typename Served, typename Bare>
    void take(Served&& servedCall, Bare&& bareCall)
    {
        const auto timed = [](auto& call, std::vector<double>& times, bool ours) {
            const auto start = Clock::now();
            if (ours) {
                burnOursCost();
            }
            call();
            times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        };
        sideByTurns(served.size(), [&] { timed(servedCall, served, true); }, [&] { timed(bareCall, bare, false); });
    }
};

// The medians of both sides' times, their ratio and the goal: a request that the scheduler
// delays by a time slice says nothing about either side.
inline void reportRatio(benchmark::State& state, const Turns& turns, double goalRatio)
{
    reportUnitsAgainstBare(state, "us", turns.served, turns.bare, goalRatio);
    state.counters["held"] = onOneRealTimeProcessor() ? 1 : 0;
}

// The bare server's publisher: a thread of its own that, for each publication it is handed,
// writes the message from the publication's data with Poco once and sends it to every
// subscriber's socket, as a server's publisher thread does while the subscribers read. Sending
// on the thread that then reads the clients would do without the hand-off and without the
// overlap of sending and reading that the served side has, and what the scheduler made of the
// two threads would then favour one side or the other from run to run; sending fixed bytes would
// leave out the writing of the message, which the served side cannot skip.
class BareFanOut {
public:
    explicit BareFanOut(std::vector<std::shared_ptr<Poco::Net::WebSocket>> sockets)
        : mSockets(std::move(sockets)), mThread([this] { run(); })
    {
    }
    ~BareFanOut()
    {
        {
            std::lock_guard<std::mutex> guard(mMutex);
            mStopping = true;
        }
        mChanged.notify_one();
        mThread.join();
    }
    BareFanOut(const BareFanOut&) = delete;
    BareFanOut& operator=(const BareFanOut&) = delete;

    void publish(const Poco::Dynamic::Var& data)
    {
        {
            std::lock_guard<std::mutex> guard(mMutex);
            mData = data;
            mPending = true;
        }
        mChanged.notify_one();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mChanged.wait(lock, [this] { return mPending || mStopping; });
            if (mStopping) {
                return;
            }
            mPending = false;
            const Poco::Dynamic::Var data = mData;
            lock.unlock();
            const std::string message = bareAnswer(data);
            for (const auto& socket : mSockets) {
                socket->sendFrame(message.data(), static_cast<int>(message.size()));
            }
            lock.lock();
        }
    }

    const std::vector<std::shared_ptr<Poco::Net::WebSocket>> mSockets;
    // Guards the data, its pending flag and the stop; the thread waits on mChanged.
    std::mutex mMutex;
    std::condition_variable mChanged;
    Poco::Dynamic::Var mData;
    bool mPending = false;
    bool mStopping = false;
    std::thread mThread; // last: started once the rest is made
};

// Holds the served side's publishing thread, the one that delivers `resource`'s publications, on
// one processor at the lowest real-time priority (where the run holds so) until destroyed, as RealTimeOnOneProcessor holds
// the reader and the bare publisher. The thread is the server's and lives for the whole program,
// so it is moved by a task it runs in order with its publications.
class PublisherOnProcessor {
public:
    PublisherOnProcessor(kelp::WsResource& resource, int processor) : mResource(resource)
    {
        if (processor >= 0) {
            mHeld = onPublisher([this, processor] {
                if (sched_getaffinity(0, sizeof mBefore, &mBefore) != 0 ||
                    pthread_getschedparam(pthread_self(), &mPolicy, &mParam) != 0 || !keepOnlyOn(processor)) {
                    return false;
                }
                mRealTime = toHeldPriority(0, sched_get_priority_min(SCHED_FIFO));
                return true;
            });
        }
    }
    ~PublisherOnProcessor()
    {
        if (mHeld) {
            onPublisher([this] {
                if (mRealTime) {
                    pthread_setschedparam(pthread_self(), mPolicy, &mParam);
                }
                return sched_setaffinity(0, sizeof mBefore, &mBefore) == 0;
            });
        }
    }
    PublisherOnProcessor(const PublisherOnProcessor&) = delete;
    PublisherOnProcessor& operator=(const PublisherOnProcessor&) = delete;

    // Whether the publishing thread is on the processor at the priority the run holds it at.
    bool held() const { return mHeld && mRealTime; }

private:
    // Runs `step` on the publishing thread and waits for its outcome; false when the resource is
    // not served or the task was dropped.
    template <typename Step>
    bool onPublisher(Step step)
    {
        auto outcome = std::make_shared<std::promise<bool>>();
        std::future<bool> done = outcome->get_future();
        if (!mResource.afterPublications([outcome, step] { outcome->set_value(step()); })) {
            return false;
        }
        try {
            return done.get();
        } catch (const std::future_error&) {
            return false;  // the server stopped and dropped the task
        }
    }

    kelp::WsResource& mResource;
    cpu_set_t mBefore{};
    int mPolicy = SCHED_OTHER;
    sched_param mParam{};
    bool mHeld = false;
    bool mRealTime = false;
};

// A publication to every subscriber against the bare fan-out of the same message: each iteration
// `next()` makes the change (outside the measured time), `publish(change)` makes the served side
// publish it and the message is read off every served subscriber; the bare server's publisher is
// handed the data of the served side's message (parsed outside the measured time), writes the
// message from it and sends it to as many bare clients, which are read alike. The sides take
// turns at going first (a bare turn that goes first publishes the data of the served side's turn
// before). The case fails when the bare message differs from the served one. Reports the ratio
// and closes both sides' sockets.
//
// Both sides' publisher threads run on the processor of the thread that reads the subscribers,
// all three at the lowest real-time priority, so that the machine's other work does not take
// that processor in some rounds and not in others (the device change's publication read 1.52
// once in a run beside 8 busy loops and other builds; every thread of the round waits by
// blocking, in a socket or on a condition variable). A round is a race between the thread that sends and the one that reads: on two processors the
// reader catches up with the sends and sleeps, or not, and a processor left idle between rounds
// is woken for the first; under load, a busy loop's time slice falls on one processor or the
// other. Where the scheduler had put each side's publisher for the whole run set the run's
// figure (the navigation publication 0.68 to 1.29 in whole runs, 0.39 to 1.08 with two busy
// loops on the case's two processors). On one processor each round is, for either side, the same
// writing, sends and reads one after the other, with the same hand-off to the publisher.
// `servedResource` is a resource of the served side, whose publishing thread is moved.
template <typename Next, typename Publish>
void measureFanOut(benchmark::State& state, std::vector<std::unique_ptr<Poco::Net::WebSocket>>& served,
                   std::vector<std::unique_ptr<Poco::Net::WebSocket>>& bareClients,
                   const std::vector<std::shared_ptr<Poco::Net::WebSocket>>& bareServerSockets, Next next,
                   Publish publish, kelp::WsResource& servedResource, double goalRatio)
{
    std::string message;
    std::vector<double> servedUs;
    std::vector<double> bareUs;
    // The bare publisher's thread, started while the reader is held, takes its processor and
    // its priority.
    const RealTimeOnOneProcessor reader;
    const PublisherOnProcessor servedPublisher(servedResource, reader.held() ? sched_getcpu() : -1);
    BareFanOut bare(bareServerSockets);
    const auto servedTurn = [&] {
        const auto change = next();
        const auto start = Clock::now();
        // The cost added to our side (ZORV_BENCH_OURS_COST_US) runs on the server's publishing
        // thread, in order before this publication's delivery.
        if (oursCostUs() > 0) {
            servedResource.afterPublications([] { burnOursCost(); });
        }
        publish(change);
        for (auto& socket : served) {
            message = receive(*socket);
        }
        servedUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    };
    std::string bareMessage;
    const auto bareTurn = [&] {
        const Poco::Dynamic::Var data = jsonData(message);
        const auto start = Clock::now();
        bare.publish(data);
        for (auto& socket : bareClients) {
            bareMessage = receive(*socket);
        }
        bareUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    };
    for (auto _ : state) {
        sideByTurns(servedUs.size(), servedTurn, bareTurn);
        if (servedUs.size() == 1 && !sameAnswers(state, bareMessage, message)) {
            break;
        }
    }
    reportUnitsAgainstBare(state, "us", servedUs, bareUs, goalRatio);
    state.counters["held"] = reader.held() && servedPublisher.held() ? 1 : 0;
    for (auto& socket : served) {
        socket->shutdown();
    }
    for (auto& socket : bareClients) {
        socket->shutdown();
    }
}

} // namespace zorv::bench
