#pragma once
// A client of the daemon's interface on a connection of its own, as the client library would be.

#include <gio/gio.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "tarq/communicator/tests/BusThread.h"

namespace tarq::test {

// One signal of the daemon's interface as a client received it: its name and its body as
// GVariant prints it.
struct ReceivedSignal {
    std::string name;
    std::string body;
};

// A client of the daemon's interface on a connection of its own, as the client library would
// be: it calls methods and collects the interface's signals that the bus delivers to it.
class InterfaceClient {
public:
    explicit InterfaceClient(const std::string& address);
    ~InterfaceClient();
    InterfaceClient(const InterfaceClient&) = delete;
    InterfaceClient& operator=(const InterfaceClient&) = delete;

    std::string uniqueName() const;

    // Calls a method of "com.zorv.qlm_communicator" (parameters floating or null). The reply as
    // GVariant prints it, or "" with the D-Bus error name in *errorName.
    std::string call(const char* method, GVariant* parameters, std::string* errorName = nullptr);
    bool registerMe(unsigned type, const std::string& name);
    // An application's request (`actionFromApp`, no device to replace); true when the daemon
    // queued it.
    bool actionFromApp(unsigned action, const std::string& deviceId, unsigned technology);
    // How many "appRequestDone" signals answered that request with that result.
    std::size_t appRequestsDone(unsigned action, int result, const std::string& deviceId, unsigned technology) const;

    // Waits until a signal of that name has arrived.
    bool waitForSignal(const std::string& name);
    // Waits until at least `count` signals of that name have arrived.
    bool waitForSignals(const std::string& name, std::size_t count);
    std::vector<ReceivedSignal> signals() const;

    // Leaves the bus at once, as a client that ends.
    void disconnect();

private:
    static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                         GVariant* parameters, gpointer self);
    static void onUnsubscribed(gpointer self);

    GDBusConnection* mConnection = nullptr;
    guint mSubscription = 0;
    mutable std::mutex mMutex;
    std::condition_variable mArrived;
    std::vector<ReceivedSignal> mSignals;
    bool mUnsubscribed = false;
    // Last: its thread has ended before the signals it fills go.
    ContextThread mSignalThread;
};

} // namespace tarq::test
