// Preloaded into a fan-out's sender (the daemon, the bare announcer) by the fan-out benchmark:
// every `noticeToApp` the process emits with `g_dbus_connection_emit_signal` goes on to GDBus's
// own function, and when it has returned the time and the count go into the record the
// benchmark named (NoticeEmitRecord.h). So the sender's own way, from the change to its last
// emission, is timed the same on both sides without a line of either sender changed. A cost
// added to our side for a measurement (bench/InjectedCost.h) is spent once a change, before its
// first emission; the benchmark gives it to the daemon alone.
#include "bench/InjectedCost.h"
#include "bench/dbus/NoticeEmitRecord.h"

#include <gio/gio.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

zorv::bench::NoticeEmitRecord* emitRecord()
{
    static zorv::bench::NoticeEmitRecord* const record = []() -> zorv::bench::NoticeEmitRecord* {
        const char* path = std::getenv(zorv::bench::kNoticeEmitRecordSetting);
        const int fd = path != nullptr ? ::open(path, O_RDWR | O_CLOEXEC) : -1;
        if (fd < 0) {
            return nullptr;
        }
        void* mapped = ::mmap(nullptr, sizeof(zorv::bench::NoticeEmitRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        return mapped != MAP_FAILED ? static_cast<zorv::bench::NoticeEmitRecord*>(mapped) : nullptr;
    }();
    return record;
}

using EmitSignal = gboolean (*)(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                                GError**);

} // namespace

extern "C" __attribute__((visibility("default"))) gboolean
g_dbus_connection_emit_signal(GDBusConnection* connection, const gchar* destination, const gchar* objectPath,
                              const gchar* interfaceName, const gchar* signalName, GVariant* parameters,
                              GError** error)
{
    static const auto emit = reinterpret_cast<EmitSignal>(::dlsym(RTLD_NEXT, "g_dbus_connection_emit_signal"));
    const bool notice = signalName != nullptr && std::strcmp(signalName, "noticeToApp") == 0;
    zorv::bench::NoticeEmitRecord* record = notice ? emitRecord() : nullptr;
    // The measuring process clears the first emission's time before each change.
    if (record != nullptr && record->firstNs.load(std::memory_order_relaxed) == 0) {
        zorv::bench::burnOursCost();
    }
    const gboolean sent = emit(connection, destination, objectPath, interfaceName, signalName, parameters, error);
    if (record != nullptr) {
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        std::int64_t cleared = 0;
        record->firstNs.compare_exchange_strong(cleared, now, std::memory_order_relaxed);
        record->lastNs.store(now, std::memory_order_relaxed);
        record->emitted.fetch_add(1, std::memory_order_release);
    }
    return sent;
}
