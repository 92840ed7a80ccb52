#pragma once
// A stand-in for the daemon on the private bus: it owns the daemon's name, serves the
// interface's methods on a thread of its own and writes down every call ("registerMe 100
// [proc.name]", "informFromApp 0 [proc.name] "), and emits signals to the registered client as
// the genuine owner of the name. registerMe can be made to fail a number of times.

#include <gio/gio.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qlmtest {

class FakeDaemon {
public:
    explicit FakeDaemon(const std::string& busAddress, int failedRegistrations = 0);
    ~FakeDaemon();
    FakeDaemon(const FakeDaemon&) = delete;
    FakeDaemon& operator=(const FakeDaemon&) = delete;

    // Emits a signal of the interface to the client that registered last.
    void emit(const char* signal, GVariant* parameters);
    bool waitForCall(const std::string& call, std::size_t count = 1);
    std::size_t count(const std::string& call) const;
    std::vector<std::string> calls() const;

private:
    static void onMethodCall(GDBusConnection* connection, const gchar* sender, const gchar* objectPath,
                             const gchar* interfaceName, const gchar* methodName, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer userData);
    void record(std::string call);

    GMainContext* mContext = nullptr;
    GMainLoop* mLoop = nullptr;
    GDBusConnection* mConnection = nullptr;
    guint mObjectId = 0;
    std::thread mThread;
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::string> mCalls;
    std::string mClient;
    int mFailedRegistrations;
};

} // namespace qlmtest
