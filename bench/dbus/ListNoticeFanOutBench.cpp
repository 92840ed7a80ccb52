// A device-list change fanned out to the registered application clients: an application's
// registration makes the running daemon update its known list and send `noticeToApp` to every
// registered application, each on its own unique name. The bare side is a process that answers
// the same registration and sends the same signal, with the same body, to each client it
// recorded, with plain GDBus calls. The same client connections, each subscribed to the signal,
// receive both; the sides take turns. Each sample is timed from the registration's sending
// to the sender's last notice emitted (the emit clock preloaded into every sender, EmitClock.cpp):
// the sender's own way, which is the figure of the case, with every sender held on one processor
// at the same priority (holdOnProcessor) and, when the time starts, every program of the case
// asleep (`Setup::settle`). The time to the last client's notice,
// the delivery, is shown beside it; most of it is the bus daemon's routing of the 200 messages,
// the same whoever sends them.
//
// The daemon's way to its first notice crosses threads by design: the skeleton's handler posts
// the registration to the communicator thread, which tells the policy manager's thread of the
// new application and answers the call; the policy manager posts the notice back, and the
// communicator sends it. The call comes in through the skeleton generated from the daemon's
// interface description, which raises a GObject signal per call. No service that answers a
// registration has to cross threads or take a generated skeleton, so the bare side does neither;
// but the crossings cost each change three wake-ups and switches on the held processor, some
// 30 us, an eighth of the bare side's time at a handful of clients, and the skeleton's signal
// some 10 us more. A third side, the bare announcer with the same skeleton and the same three
// crossings made with the plain calls (a mutex, a condition variable and a queue per thread:
// `threaded_us`, `threaded_ratio`), takes its turns with the other two. The ratio stays ours
// against the bare side; the goal counts that side's share, measured in the same run, and holds
// everything else ours does to at most 1.2 times that side.
//
// The standing clients live in processes of their own, 25 to a process, which report each notice to
// the measuring process as one byte on a pipe: all GDBus connections of a process are read by its
// one worker thread, which polls every one of their sockets each time it wakes, so that 200
// connections in one process do not stand for 200 applications that read in parallel.
#include <benchmark/benchmark.h>

#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/GoalRatio.h"
#include "bench/dbus/AppNotices.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "bench/dbus/BusServerProcesses.h"
#include "bench/dbus/NoticeEmitRecord.h"
#include "tarq/communicator/QlmCommunicatorGenerated.h"
#include "tarq/communicator/tests/BusThread.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/ThreadState.h"
#include "testsupport/WaitFor.h"

namespace {

using zorv::bench::kApplicationClient;
using zorv::bench::kDaemonName;
using zorv::bench::ownerOf;
constexpr const char* kPath = zorv::bench::kDaemonPath;
constexpr const char* kInterface = zorv::bench::kDaemonInterface;
constexpr const char* kBareName = "com.zorv.bench.announcer";
constexpr const char* kThreadedName = "com.zorv.bench.threaded_announcer";
constexpr const char* kBareXml =
    "<node><interface name='com.zorv.qlm_communicator'><method name='registerMe'>"
    "<arg name='type' type='u' direction='in'/><arg name='name' type='s' direction='in'/>"
    "<arg name='result' type='b' direction='out'/></method></interface></node>";
constexpr unsigned kKnownListNotice = 0;
// The daemon's notice of the known list carries an empty first text and 30 (no technology).
constexpr int kNoTechnology = 30;
constexpr auto kArrivalLimit = std::chrono::seconds(20);
// The longest a sample waits for the other programs to sleep before its time starts.
constexpr auto kSettleLimit = std::chrono::milliseconds(1000);
constexpr auto kSettlePoll = std::chrono::microseconds(100);
// The most ours may spend against the bare side with the daemon's prescribed crossings.
constexpr double kGoalOverTheCrossings = 1.2;
// The most of the bare side's time the crossings' share may count (zorv::bench::prescribedShare),
// by client count: the crossings cost some 30 us a change on the held processor (the scheduler
// trace of "The fan-out's prescribed crossings, measured"), an eighth of the bare side at 5
// clients, and the quiet whole runs' goals read 1.35 to 1.43 at 5 clients, 1.28 to 1.37 at 20 and
// 1.21 to 1.24 at 200 (about 3 %).
double crossingsShareCap(std::size_t clients)
{
    return clients <= 5 ? 0.15 : clients <= 20 ? 0.10 : 0.03;
}

// The registered clients, one of them the sample's newcomer: 5, as a head unit has a handful of
// applications, 20, and 200, where the emissions outweigh the work before them. The smoke run,
// where only whether the path runs matters, leaves out the 200 (each registration is a notice
// round to all registered before it, so that setting up 200 costs some 20,000 signals).
void clientCounts(benchmark::internal::Benchmark* the)
{
    the->Arg(5)->Arg(20);
    if (!zorv::bench::quick()) {
        the->Arg(200);
    }
}

constexpr std::size_t kClientsPerProcess = 25;

// A thread that runs what is posted to it, in order, woken through a mutex and a condition
// variable: the plain calls under a hand-off between two of the daemon's threads.
class PlainQueueThread {
public:
    PlainQueueThread() : mThread([this] { run(); }) {}
    ~PlainQueueThread()
    {
        stop();
        join();
    }
    PlainQueueThread(const PlainQueueThread&) = delete;
    PlainQueueThread& operator=(const PlainQueueThread&) = delete;

    // The thread ends once it has run what came before; what comes after is never run.
    void stop() { post(nullptr); }

    void join()
    {
        if (mThread.joinable()) {
            mThread.join();
        }
    }

    // An empty work ends the thread.
    void post(std::function<void()> work)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mWork.push_back(std::move(work));
        }
        mPosted.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mPosted.wait(lock, [this] { return !mWork.empty(); });
                work = std::move(mWork.front());
                mWork.pop_front();
            }
            if (!work) {
                return;
            }
            work();
        }
    }

    std::mutex mMutex;
    std::condition_variable mPosted;
    std::deque<std::function<void()>> mWork;
    std::thread mThread;
};

// The bare announcer: registerMe records the caller and answers, then the notice goes to each
// recorded client; a client that leaves the bus is forgotten. With `crossings`, the calls come
// in through the daemon's generated skeleton and the same work crosses the daemon's three
// prescribed hand-offs: the skeleton's handler posts the registration to a second thread, which
// records the client, posts to a third and answers; the third posts the notice back, and the
// second sends it.
class BareAnnouncer {
public:
    BareAnnouncer(const std::string& address, const char* name, bool crossings)
        : mConnection(tarq::test::connectToBus(address)),
          mCommunicator(crossings ? std::make_unique<PlainQueueThread>() : nullptr),
          mPolicy(crossings ? std::make_unique<PlainQueueThread>() : nullptr),
          mThread(std::make_unique<tarq::test::ContextThread>())
    {
        mThread->attach([this] {
            if (mCommunicator) {
                exportSkeleton();
            } else {
                registerObject();
            }
            g_dbus_connection_signal_subscribe(
                mConnection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                "/org/freedesktop/DBus", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                   gpointer self) {
                    const gchar* name = nullptr;
                    const gchar* newOwner = nullptr;
                    g_variant_get(parameters, "(&s&s&s)", &name, nullptr, &newOwner);
                    if (*newOwner == '\0') {
                        static_cast<BareAnnouncer*>(self)->forget(name);
                    }
                },
                this, nullptr);
        });
        zorv::bench::requestName(mConnection, name);
    }

    // No call comes in once the method handler's thread has ended. The two other threads post
    // to each other, so both end before either goes.
    ~BareAnnouncer()
    {
        mThread.reset();
        if (mSkeleton != nullptr) {
            g_dbus_interface_skeleton_unexport(mSkeleton);
            g_object_unref(mSkeleton);
        }
        if (mCommunicator) {
            mCommunicator->stop();
            mPolicy->stop();
            mCommunicator->join();
            mPolicy->join();
        }
        g_object_unref(mConnection);
    }

private:
    // The least a service does: the method's table on the connection.
    void registerObject()
    {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kBareXml, nullptr);
        static const GDBusInterfaceVTable vtable = {
            [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant*,
               GDBusMethodInvocation* invocation, gpointer self) {
                static_cast<BareAnnouncer*>(self)->registerClient(sender, invocation);
            },
            nullptr, nullptr, {nullptr}};
        g_dbus_connection_register_object(mConnection, kPath, node->interfaces[0], &vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
    }

    // The daemon's way in, which its design prescribes: the skeleton generated from the daemon's
    // own interface description, whose method call raises the GObject signal the handler is
    // connected to.
    void exportSkeleton()
    {
        mSkeleton = G_DBUS_INTERFACE_SKELETON(com_zorv_qlm_communicator_skeleton_new());
        const auto registerMe = +[](ComZorvQlm_communicator*, GDBusMethodInvocation* invocation, guint, const gchar*,
                                    gpointer self) -> gboolean {
            static_cast<BareAnnouncer*>(self)->registerClient(g_dbus_method_invocation_get_sender(invocation),
                                                              invocation);
            return TRUE;
        };
        g_signal_connect(mSkeleton, "handle-register-me", G_CALLBACK(registerMe), this);
        g_dbus_interface_skeleton_export(mSkeleton, mConnection, kPath, nullptr);
    }

    void registerClient(const gchar* sender, GDBusMethodInvocation* invocation)
    {
        if (!mCommunicator) {
            mClients.emplace_back(sender);
            answer(invocation);
            announce();
            return;
        }
        mCommunicator->post([this, client = std::string(sender), invocation] {
            mClients.push_back(client);
            mPolicy->post([this] { mCommunicator->post([this] { announce(); }); });
            answer(invocation);
        });
    }

    static void answer(GDBusMethodInvocation* invocation)
    {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", TRUE));
    }

    void announce()
    {
        GVariant* body = g_variant_ref_sink(g_variant_new("(usi)", kKnownListNotice, "", kNoTechnology));
        for (const std::string& client : mClients) {
            g_dbus_connection_emit_signal(mConnection, client.c_str(), kPath, kInterface, "noticeToApp", body,
                                          nullptr);
        }
        g_variant_unref(body);
    }

    void forget(const std::string& name)
    {
        const auto erase = [this, name] {
            mClients.erase(std::remove(mClients.begin(), mClients.end(), name), mClients.end());
        };
        if (mCommunicator) {
            mCommunicator->post(erase);
        } else {
            erase();
        }
    }

    GDBusConnection* mConnection;
    // The clients, kept by the thread that answers the registrations: the method handler's, or
    // the second thread's with the crossings.
    std::vector<std::string> mClients;
    std::unique_ptr<PlainQueueThread> mCommunicator;
    std::unique_ptr<PlainQueueThread> mPolicy;
    // With the crossings, the generated skeleton the calls come in through.
    GDBusInterfaceSkeleton* mSkeleton = nullptr;
    std::unique_ptr<tarq::test::ContextThread> mThread;
};

struct PlainAnnouncer : BareAnnouncer {
    explicit PlainAnnouncer(const std::string& address) : BareAnnouncer(address, kBareName, false) {}
};

// With ZORV_BENCH_PLACEBO_THIRD_SIDE=1 the third side does the bare side's work alone, under its
// own name: the check that its share, and so the goal, stays at nought and the plain factor.
struct ThreadedAnnouncer : BareAnnouncer {
    explicit ThreadedAnnouncer(const std::string& address)
        : BareAnnouncer(address, kThreadedName, !zorv::bench::placeboThirdSide())
    {
    }
};

constexpr const char* kBareAnnouncerOption = "--bare-announcer=";
constexpr const char* kThreadedAnnouncerOption = "--threaded-announcer=";

// The three senders.
enum class Side { Daemon, Bare, Threaded };
constexpr std::size_t kSides = 3;
// How a client process reports each side's notice, by Side.
constexpr char kSideLetters[kSides + 1] = "dbt";

// What the client connections have received from each side.
struct Arrivals {
    std::mutex mutex;
    std::condition_variable changed;
    // Each side's notices, by Side.
    std::size_t from[kSides] = {};
    std::string daemonSender;
    std::string threadedSender;
    // While set, a client confirms each of the daemon's notices at once, as the client library
    // does, so that the daemon's next list change need not wait for its round's time-out.
    bool confirmAtOnce = true;
    // In a client process: where each notice is reported, 'd' for the daemon's, 'b' for the
    // bare side's.
    int reportFd = -1;
    // In the measuring process: the client processes' answers, that their clients are connected
    // ('r') and that they have confirmed ('k').
    std::size_t ready = 0;
    std::size_t acks = 0;

    // Waits until `count` of the side's notices have arrived in all.
    bool waitFor(Side side, std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kArrivalLimit, [&] { return from[static_cast<std::size_t>(side)] >= count; });
    }

    std::size_t of(Side side)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return from[static_cast<std::size_t>(side)];
    }

    // The side whose sender this is (the mutex held).
    Side sideOf_l(const gchar* sender) const
    {
        return daemonSender == sender ? Side::Daemon : threadedSender == sender ? Side::Threaded : Side::Bare;
    }

    // Counts what a client process reports.
    void report(char what)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            switch (what) {
            case kSideLetters[0]: ++from[0]; break;
            case kSideLetters[1]: ++from[1]; break;
            case kSideLetters[2]: ++from[2]; break;
            case 'r': ++ready; break;
            default: ++acks; break;
            }
        }
        changed.notify_all();
    }

    bool waitForAnswers(std::size_t Arrivals::*counter, std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kArrivalLimit, [&] { return this->*counter >= count; });
    }
};

// An application client: its connection, with the bus's match rule for the notice that a
// client's subscription adds, and the notice counted on the connection's own reading thread
// (GDBus's worker), so that a process of clients does not hand every notice on to a main loop
// as well.
struct Client {
    Client(const std::string& address, std::string clientName, Arrivals& arrivals)
        : connection(tarq::test::connectToBus(address)), name(std::move(clientName)), arrivals(arrivals)
    {
        filter = g_dbus_connection_add_filter(
            connection,
            [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer self) -> GDBusMessage* {
                if (zorv::bench::isAppNotice(message, incoming)) {
                    static_cast<Client*>(self)->noticed(g_dbus_message_get_sender(message));
                    g_object_unref(message);
                    return nullptr;
                }
                return message;
            },
            this, nullptr);
        zorv::bench::addAppNoticeMatch(connection);
    }

    ~Client()
    {
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_dbus_connection_remove_filter(connection, filter);
        g_object_unref(connection);
    }

    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void noticed(const gchar* sender)
    {
        bool confirm = false;
        {
            std::lock_guard<std::mutex> lock(arrivals.mutex);
            const Side side = arrivals.sideOf_l(sender);
            ++arrivals.from[static_cast<std::size_t>(side)];
            confirm = side == Side::Daemon && arrivals.confirmAtOnce;
            if (arrivals.reportFd >= 0) {
                const char what = kSideLetters[static_cast<std::size_t>(side)];
                (void)!::write(arrivals.reportFd, &what, 1);
            }
        }
        arrivals.changed.notify_all();
        if (confirm) {
            zorv::bench::confirmAppNotice(connection, name);
        }
    }

    // Registers as an application; sent without waiting for the answer.
    void registerWith(const char* destination)
    {
        g_dbus_connection_call(connection, destination, kPath, kInterface, "registerMe",
                               g_variant_new("(us)", kApplicationClient, name.c_str()), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }

    bool confirmToDaemon()
    {
        GVariant* reply = g_dbus_connection_call_sync(connection, kDaemonName, kPath, kInterface, "informFromApp",
                                                      g_variant_new("(uss)", 0u, name.c_str(), ""), nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
        if (reply == nullptr) {
            return false;
        }
        g_variant_unref(reply);
        return true;
    }

    GDBusConnection* connection;
    std::string name;
    Arrivals& arrivals;
    guint filter = 0;
};

// A process of standing clients, this program started again: its clients connect, it says 'r',
// and then it takes commands, one a line, on its input: "r <n>" registers its client n with the
// daemon and both bare sides, "a" ends the confirmations at once, "c" confirms every client's last
// notice to the daemon and says 'k'. It ends when its input does.
constexpr const char* kClientsOption = "--clients";

int serveClients(const std::string& address, const std::string& daemonSender, const std::string& threadedSender,
                 std::size_t first, std::size_t count)
{
    Arrivals arrivals;
    arrivals.daemonSender = daemonSender;
    arrivals.threadedSender = threadedSender;
    arrivals.reportFd = STDOUT_FILENO;
    std::vector<std::unique_ptr<Client>> clients;
    for (std::size_t i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<Client>(address, "client-" + std::to_string(first + i), arrivals));
    }
    const char ready = 'r';
    (void)!::write(STDOUT_FILENO, &ready, 1);
    char line[64];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        if (line[0] == 'r') {
            const std::size_t n = std::strtoul(line + 1, nullptr, 10);
            if (n < clients.size()) {
                clients[n]->registerWith(kDaemonName);
                clients[n]->registerWith(kBareName);
                clients[n]->registerWith(kThreadedName);
            }
        } else if (line[0] == 'a') {
            std::lock_guard<std::mutex> lock(arrivals.mutex);
            arrivals.confirmAtOnce = false;
        } else if (line[0] == 'c') {
            for (const auto& client : clients) {
                client->confirmToDaemon();
            }
            const char done = 'k';
            (void)!::write(STDOUT_FILENO, &done, 1);
        }
    }
    return 0;
}

// The measuring process's side of a client process: its input, and its reports read by
// ClientReports.
struct ClientProcess {
    ClientProcess(const std::string& address, const Arrivals& senders, std::size_t first, std::size_t count)
    {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0) {
            return;
        }
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        const std::string firstText = std::to_string(first);
        const std::string countText = std::to_string(count);
        const char* argv[] = {"/proc/self/exe",
                              kClientsOption,
                              address.c_str(),
                              senders.daemonSender.c_str(),
                              senders.threadedSender.c_str(),
                              firstText.c_str(),
                              countText.c_str(),
                              nullptr};
        if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        commands = input[1];
        reports = output[0];
    }

    ~ClientProcess()
    {
        finish();
        ::close(reports);
    }

    // Its input closed, it closes its connections and ends.
    void finish()
    {
        if (commands >= 0) {
            ::close(commands);
            commands = -1;
        }
        if (pid > 0) {
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    void send(const std::string& command) const
    {
        const std::string line = command + "\n";
        (void)!::write(commands, line.data(), line.size());
    }

    pid_t pid = -1;
    int commands = -1;
    int reports = -1;
};

// Reads every client process's reports into the arrivals until each has ended.
void readReports(const std::vector<std::unique_ptr<ClientProcess>>& processes, Arrivals& arrivals)
{
    std::vector<pollfd> open;
    for (const auto& process : processes) {
        open.push_back({process->reports, POLLIN, 0});
    }
    char bytes[256];
    while (!open.empty()) {
        if (::poll(open.data(), open.size(), -1) < 0) {
            return;
        }
        for (std::size_t i = 0; i < open.size();) {
            const ssize_t got = open[i].revents != 0 ? ::read(open[i].fd, bytes, sizeof bytes) : 1;
            if (got <= 0) {
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            for (ssize_t at = 0; open[i].revents != 0 && at < got; ++at) {
                arrivals.report(bytes[at]);
            }
            open[i].revents = 0;
            ++i;
        }
    }
}

// A sender's emission record: a file in a folder of the run's own, mapped here and by the
// sender's preloaded emit clock.
class EmitRecordFile {
public:
    explicit EmitRecordFile(const std::string& file) : mPath(file)
    {
        const int fd = ::open(mPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            return;
        }
        if (::ftruncate(fd, sizeof(zorv::bench::NoticeEmitRecord)) == 0) {
            void* mapped = ::mmap(nullptr, sizeof(zorv::bench::NoticeEmitRecord), PROT_READ | PROT_WRITE, MAP_SHARED,
                                  fd, 0);
            mRecord = mapped != MAP_FAILED ? static_cast<zorv::bench::NoticeEmitRecord*>(mapped) : nullptr;
        }
        ::close(fd);
    }
    ~EmitRecordFile()
    {
        if (mRecord != nullptr) {
            ::munmap(mRecord, sizeof(zorv::bench::NoticeEmitRecord));
        }
        ::unlink(mPath.c_str());
    }
    EmitRecordFile(const EmitRecordFile&) = delete;
    EmitRecordFile& operator=(const EmitRecordFile&) = delete;

    // The sender's settings: the emit clock preloaded, writing here.
    std::vector<std::string> senderSettings() const
    {
        return {std::string("LD_PRELOAD=") + EMIT_CLOCK_LIBRARY,
                std::string(zorv::bench::kNoticeEmitRecordSetting) + "=" + mPath};
    }
    zorv::bench::NoticeEmitRecord* record() const { return mRecord; }

private:
    std::string mPath;
    zorv::bench::NoticeEmitRecord* mRecord = nullptr;
};

std::string recordFolder()
{
    char folder[] = "/tmp/bench-fanout-XXXXXX";
    return ::mkdtemp(folder) != nullptr ? folder : "";
}

// Holds every thread of a sender's process on one processor, with the lowest real-time
// priority where the run holds so (bench/RealTimeOnOneProcessor.h). Both senders get the same, so
// that each sample of either side is its own process's work from the change to its last
// emission, on the same processor: on a machine that others load (load averages of 30 to 45), a
// sender of normal priority lost its processor to them for a slice or more in some samples and
// not in others, and where the scheduler woke a sender's bus thread (on the sender's processor
// or another one) moved each emission's cost by half. True when every thread is held; the
// threads a held thread starts later are held as well.
bool holdOnProcessor(pid_t process, int processor)
{
    return zorv::bench::holdProcessOn(process, processor, sched_get_priority_min(SCHED_FIFO));
}

// One sample of one side: from the registration's sending to the sender's last notice emitted,
// and to the last client's notice, in us; negative when a notice did not arrive or was not
// recorded.
struct Announced {
    double emittedUs = -1;
    double deliveredUs = -1;
    // To the first notice emitted: the sender's work before its fan-out.
    double firstEmittedUs = -1;
};

// The bus, the daemon, both bare announcers and the standing clients, registered with all three.
struct Setup {
    explicit Setup(std::size_t clients) : standing(clients - 1)
    {
        // A measurement's cost added to our side is spent in the daemon alone.
        const auto bareSettings = [](const EmitRecordFile& record) {
            std::vector<std::string> settings = record.senderSettings();
            settings.emplace_back("ZORV_BENCH_OURS_COST_US=0");
            return settings;
        };
        senders[0] = zorv::bench::startDaemon(TARQ_PROGRAM, records[0].senderSettings());
        senders[1] = zorv::bench::startBareServer(kBareAnnouncerOption, bus.address(), bareSettings(records[1]));
        senders[2] = zorv::bench::startBareServer(kThreadedAnnouncerOption, bus.address(), bareSettings(records[2]));
        const auto unmapped = [](const EmitRecordFile& record) { return record.record() == nullptr; };
        if (std::any_of(std::begin(records), std::end(records), unmapped)) {
            return;
        }
        GDBusConnection* probe = tarq::test::connectToBus(bus.address());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string bareOwner;
        const auto owned = [&] {
            return !arrivals.daemonSender.empty() && !bareOwner.empty() && !arrivals.threadedSender.empty();
        };
        while (!owned() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            arrivals.daemonSender = ownerOf(probe, kDaemonName);
            bareOwner = ownerOf(probe, kBareName);
            arrivals.threadedSender = ownerOf(probe, kThreadedName);
        }
        g_object_unref(probe);
        if (!owned()) {
            return;
        }
        for (std::size_t first = 0; first < standing; first += kClientsPerProcess) {
            processes.push_back(std::make_unique<ClientProcess>(bus.address(), arrivals, first,
                                                                std::min(kClientsPerProcess, standing - first)));
            if (processes.back()->pid < 0) {
                return;
            }
        }
        reader = std::thread([this] { readReports(processes, arrivals); });
        if (!arrivals.waitForAnswers(&Arrivals::ready, processes.size())) {
            return;
        }
        // Each registration is a round to every client registered by then, the daemon's ones
        // confirmed at once.
        std::size_t rounds = 0;
        for (std::size_t i = 0; i < standing; ++i) {
            processes[i / kClientsPerProcess]->send("r " + std::to_string(i % kClientsPerProcess));
            rounds += i + 1;
            if (!arrivals.waitFor(Side::Daemon, rounds) || !arrivals.waitFor(Side::Bare, rounds) ||
                !arrivals.waitFor(Side::Threaded, rounds)) {
                return;
            }
        }
        for (const auto& process : processes) {
            process->send("a");
        }
        // The last confirmations on their way to the daemon.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sendersProcessor = sched_getcpu();
        const auto held = [&](const auto& sender) { return holdOnProcessor(sender->pid(), sendersProcessor); };
        sendersHeld = sendersProcessor >= 0 && std::all_of(std::begin(senders), std::end(senders), held);
        ready = true;
    }

    // The daemon ends as it does in the car, on SIGTERM; the bus ends after it.
    ~Setup()
    {
        for (const auto& process : processes) {
            process->finish();
        }
        if (reader.joinable()) {
            reader.join();
        }
        processes.clear();
        for (const auto& sender : senders) {
            if (sender) {
                sender->sendSignal(SIGTERM);
                sender->waitForExit();
            }
        }
        ::rmdir(folder.c_str());
    }

    // One newcomer's registration to the side, until every registered client has the notice.
    Announced announce(Side side, std::size_t sample)
    {
        const bool toDaemon = side == Side::Daemon;
        auto newcomer = std::make_unique<Client>(bus.address(), "newcomer-" + std::to_string(sample), arrivals);
        settle();
        const std::size_t expected = arrivals.of(side) + standing + 1;
        zorv::bench::NoticeEmitRecord& record = *records[static_cast<std::size_t>(side)].record();
        const std::uint64_t emittedBefore = record.emitted.load(std::memory_order_acquire);
        record.firstNs.store(0, std::memory_order_relaxed);
        const auto start = std::chrono::steady_clock::now();
        const char* const names[kSides] = {kDaemonName, kBareName, kThreadedName};
        newcomer->registerWith(names[static_cast<std::size_t>(side)]);
        const bool arrived = arrivals.waitFor(side, expected);
        Announced figures;
        figures.deliveredUs = zorv::bench::elapsedSince<std::micro>(start);
        // Every client has the notice, so every emission was made; the sender may still be on
        // its way out of the last one, whose record follows its return.
        const std::uint64_t emissions = standing + 1;
        const auto recordedBy = std::chrono::steady_clock::now() + kArrivalLimit;
        while (arrived && record.emitted.load(std::memory_order_acquire) - emittedBefore < emissions &&
               std::chrono::steady_clock::now() < recordedBy) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const bool recorded = record.emitted.load(std::memory_order_acquire) - emittedBefore == emissions;
        const auto sinceStart = [&](const std::atomic<std::int64_t>& reading) {
            return std::chrono::duration<double, std::micro>(
                       std::chrono::nanoseconds(reading.load(std::memory_order_relaxed)) - start.time_since_epoch())
                .count();
        };
        figures.emittedUs = sinceStart(record.lastNs);
        figures.firstEmittedUs = sinceStart(record.firstNs);
        // Outside the time: the daemon's round ends with every confirmation, and the newcomer
        // leaves, so that each sample's round goes to the same number of clients.
        bool confirmed = true;
        if (toDaemon) {
            confirmed = newcomer->confirmToDaemon();
            const std::size_t acks = answered(&Arrivals::acks) + processes.size();
            for (const auto& process : processes) {
                process->send("c");
            }
            confirmed = arrivals.waitForAnswers(&Arrivals::acks, acks) && confirmed;
        }
        newcomer.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return arrived && confirmed && recorded ? figures : Announced{};
    }

    // Waits, outside the time, until the bus daemon, the senders and the client processes sleep.
    // The bus announces the newcomer's connection to every sender (NameOwnerChanged), and the
    // sample before left the daemon its confirmations and every sender the last newcomer's
    // leaving. On the senders' shared processor that work of the other sides ran inside this
    // side's time: held at a real-time priority, in the order it was woken; at the programs' own
    // priorities beside busy loops, as the scheduler shared the processor out, so that a side's
    // sender waited for the others' in some samples and not in others.
    void settle() const
    {
        std::vector<pid_t> programs = {bus.pid()};
        for (const auto& sender : senders) {
            programs.push_back(sender->pid());
        }
        for (const auto& process : processes) {
            programs.push_back(process->pid);
        }
        zorv::test::waitFor([&] { return std::all_of(programs.begin(), programs.end(), zorv::test::processAsleep); },
                            kSettleLimit, kSettlePoll);
    }

    std::size_t answered(std::size_t Arrivals::*counter)
    {
        std::lock_guard<std::mutex> lock(arrivals.mutex);
        return arrivals.*counter;
    }

    zorv::test::PrivateDbus bus;
    const std::string folder = recordFolder();
    // By Side: each sender's emission record, and the sender.
    EmitRecordFile records[kSides] = {EmitRecordFile{folder + "/daemon"}, EmitRecordFile{folder + "/bare"},
                                      EmitRecordFile{folder + "/threaded"}};
    std::unique_ptr<zorv::test::ChildProcess> senders[kSides];
    Arrivals arrivals;
    // The standing clients, in processes of their own, and the thread reading their reports.
    const std::size_t standing;
    std::vector<std::unique_ptr<ClientProcess>> processes;
    std::thread reader;
    // Both senders' processor, and whether they are held there (holdOnProcessor).
    int sendersProcessor = -1;
    bool sendersHeld = false;
    bool ready = false;
};

std::unique_ptr<Setup>& sharedSetup()
{
    static std::unique_ptr<Setup> instance;
    return instance;
}

void BM_ListNoticeToRegisteredClients(benchmark::State& state)
{
    std::unique_ptr<Setup>& setup = sharedSetup();
    const auto clients = static_cast<std::size_t>(state.range(0));
    if (setup && setup->standing + 1 != clients) {
        setup.reset();
    }
    if (!setup) {
        setup = std::make_unique<Setup>(clients);
    }
    if (!setup->ready) {
        zorv::bench::caseFailed() = true;
        state.SkipWithError(("the clients could not be registered with every side (notices from the daemon " +
                             std::to_string(setup->arrivals.of(Side::Daemon)) + ", from the bare side " +
                             std::to_string(setup->arrivals.of(Side::Bare)) +
                             ", from the bare side with the crossings " +
                             std::to_string(setup->arrivals.of(Side::Threaded)) + ")")
                                .c_str());
        return;
    }
    // By Side: to the last notice emitted, to the last client's notice, to the first emitted.
    std::vector<double> emittedUs[kSides];
    std::vector<double> deliveredUs[kSides];
    std::vector<double> firstUs[kSides];
    std::size_t sample = 0;
    for (auto _ : state) {
        // Each side goes first in a third of the samples.
        for (std::size_t turn = 0; turn < kSides; ++turn) {
            const std::size_t side = (sample + turn) % kSides;
            const Announced figures = setup->announce(static_cast<Side>(side), sample);
            if (figures.emittedUs < 0) {
                zorv::bench::caseFailed() = true;
                const char* const whose[kSides] = {"the daemon's", "the bare side's",
                                                   "the bare side with the crossings'"};
                state.SkipWithError((std::string("a client did not get ") + whose[side] +
                                     " notice, or its emission was not recorded")
                                        .c_str());
                return;
            }
            emittedUs[side].push_back(figures.emittedUs);
            deliveredUs[side].push_back(figures.deliveredUs);
            firstUs[side].push_back(figures.firstEmittedUs);
        }
        ++sample;
    }
    const auto median = [](const std::vector<double>* figures, Side side) {
        return zorv::bench::median(figures[static_cast<std::size_t>(side)]);
    };
    // A sample is one list change: loaded, the samples that waited no round of the loops.
    const std::vector<double>& oursAll = emittedUs[static_cast<std::size_t>(Side::Daemon)];
    const std::vector<double>& bareAll = emittedUs[static_cast<std::size_t>(Side::Bare)];
    const std::vector<double>& threadedAll = emittedUs[static_cast<std::size_t>(Side::Threaded)];
    const zorv::bench::UnliftedSamples unlifted =
        zorv::bench::unitSamples(state, {&oursAll, &bareAll, &threadedAll});
    const std::vector<double> bareKept = zorv::bench::keptOf(bareAll, unlifted);
    const double ours = zorv::bench::median(zorv::bench::keptOf(oursAll, unlifted));
    const double bare = zorv::bench::median(bareKept);
    const double threaded = zorv::bench::median(zorv::bench::keptOf(threadedAll, unlifted));
    state.counters["clients"] = static_cast<double>(setup->standing + 1);
    state.counters["senders_held"] = setup->sendersHeld ? 1 : 0;
    // The crossings counted at their pairs' own extra, within their cap.
    const zorv::bench::PrescribedShare share = zorv::bench::reportShare(
        state, zorv::bench::prescribedShare(zorv::bench::keptOf(threadedAll, unlifted), bareKept, bare,
                                            crossingsShareCap(clients)));
    zorv::bench::reportFigures(state, "us per list change, to the last notice emitted", ours, bare,
                               bare > 0 ? ours / bare : 0, kGoalOverTheCrossings * (1 + share.counted),
                               unlifted.measured);
    state.counters["threaded_us"] = threaded;
    state.counters["threaded_ratio"] = threaded > 0 ? ours / threaded : 0;
    // The delivery to the last client, our side's and its ratio to the bare side's.
    const double delivered = median(deliveredUs, Side::Daemon);
    const double bareDelivered = median(deliveredUs, Side::Bare);
    state.counters["delivered_us"] = delivered;
    state.counters["bare_delivered_us"] = bareDelivered;
    state.counters["delivered_ratio"] = bareDelivered > 0 ? delivered / bareDelivered : 0;
    // Each side's work before its first notice.
    state.counters["first_emitted_us"] = median(firstUs, Side::Daemon);
    state.counters["bare_first_emitted_us"] = median(firstUs, Side::Bare);
    state.counters["threaded_first_emitted_us"] = median(firstUs, Side::Threaded);
}
BENCHMARK(BM_ListNoticeToRegisteredClients)
    ->Apply(clientCounts)
    ->Iterations(zorv::bench::iterations(60))
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 7 && std::string(argv[1]) == kClientsOption) {
        return serveClients(argv[2], argv[3], argv[4], std::strtoul(argv[5], nullptr, 10),
                            std::strtoul(argv[6], nullptr, 10));
    }
    if (argc == 2 && std::string(argv[1]).rfind(kBareAnnouncerOption, 0) == 0) {
        return zorv::bench::serveUntilTerminated<PlainAnnouncer>(
            std::string(argv[1]).substr(std::string(kBareAnnouncerOption).size()));
    }
    if (argc == 2 && std::string(argv[1]).rfind(kThreadedAnnouncerOption, 0) == 0) {
        return zorv::bench::serveUntilTerminated<ThreadedAnnouncer>(
            std::string(argv[1]).substr(std::string(kThreadedAnnouncerOption).size()));
    }
    const int status = zorv::bench::runCases(argc, argv);
    sharedSetup().reset();
    return status;
}
