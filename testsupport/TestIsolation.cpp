#include "testsupport/TestIsolation.h"

#include "common/Settings.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace zorv::test {

namespace {

IsolatedSettings* gSettings = nullptr;
pid_t gOwner = 0;

// Removes the shared-memory objects and semaphores of test processes that have ended, and those
// named with `ownTag`. A daemon started by a test can make an object after its test process
// cleaned up (the settings blocks of the USB service, made on first use), and a killed test
// process cleans up nothing. Whether a process has ended is told by its id, not by its temporary
// directory: test runs with other temporary folders may run on the same machine at the same time.
// A process id that came round again only keeps an ended test's objects a little longer.
void removeObjectsOfEndedTests(const std::string& ownTag)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        const std::string name = entry.path().filename().string();
        const std::string tagged = name.compare(0, 4, "sem.") == 0 ? name.substr(4) : name;
        // zorv-test.<process id>.<suffix of the temporary directory>.<object>
        if (tagged.compare(0, 10, "zorv-test.") != 0) {
            continue;
        }
        const std::size_t suffixStart = tagged.find('.', 10);
        const std::size_t suffixEnd = suffixStart == std::string::npos ? suffixStart : tagged.find('.', suffixStart + 1);
        if (suffixEnd == std::string::npos) {
            continue;
        }
        const bool own = !ownTag.empty() && tagged.compare(0, suffixEnd, ownTag) == 0;
        const long pid = std::strtol(tagged.c_str() + 10, nullptr, 10);
        const bool ended = pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        if (own || ended) {
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

void removeOwnObjects()
{
    // Only the process that made the objects removes them: forked children exit too.
    if (gSettings == nullptr || ::getpid() != gOwner) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(gSettings->baseDir, ignored);
    removeObjectsOfEndedTests(gSettings->objectTag);
}

IsolatedSettings* makeSettings()
{
    auto* settings = new IsolatedSettings();
    if (std::getenv("ZORV_TEST_ISOLATED") != nullptr) {
        settings->dataDir = zorv::setting("TARQ_DATA_DIR", "");
        settings->baseDir = zorv::setting("ZORV_TEST_BASE_DIR", settings->dataDir.c_str());
        settings->bootKpiFile = zorv::setting("TARQ_BOOT_KPI_FILE", "");
        settings->discoveredShm = zorv::setting("TARQ_DISCOVERED_DEVICES_SHM", "");
        settings->discoveredMetaShm = zorv::setting("TARQ_DISCOVERED_DEVICES_META_SHM", "");
        settings->jornNamespace = zorv::setting("JORN_NS", "");
        settings->ssmPrefix = zorv::setting("SSM_SHM_PREFIX", "");
        settings->ssmPersistDir = zorv::setting("SSM_PERSIST_DIR", "");
        settings->ueventSocket = zorv::setting("VORSK_UEVENT_SOCKET", "");
        settings->objectTag = settings->jornNamespace;
        return settings;
    }

    const std::string tempDir = zorv::setting("TMPDIR", "/tmp");
    removeObjectsOfEndedTests("");
    std::string pattern = tempDir + "/zorv-test.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    // The object names carry the directory's random suffix as well as the process id: process
    // ids come round again within one long test run, and an object that a killed process left
    // behind must never be taken for this process's own.
    const std::string suffix = pattern.substr(pattern.size() - 6);
    const std::string tag = "zorv-test." + std::to_string(::getpid()) + "." + suffix;
    settings->baseDir = pattern;
    settings->dataDir = pattern + "/data/";
    std::filesystem::create_directories(settings->dataDir);
    settings->bootKpiFile = pattern + "/kpi_values";
    settings->discoveredShm = "/" + tag + ".discovered_devices";
    settings->discoveredMetaShm = "/" + tag + ".discovered_devices_meta";
    settings->jornNamespace = tag;
    settings->ssmPrefix = "/" + tag + ".ssm.";
    settings->ssmPersistDir = pattern + "/ssm/";
    settings->ueventSocket = pattern + "/uevents";
    settings->objectTag = tag;
    std::filesystem::create_directories(pattern + "/mnt");

    ::setenv("ZORV_TEST_ISOLATED", "1", 1);
    ::setenv("ZORV_TEST_BASE_DIR", settings->baseDir.c_str(), 1);
    ::setenv("TARQ_DATA_DIR", settings->dataDir.c_str(), 1);
    ::setenv("TARQ_BOOT_KPI_FILE", settings->bootKpiFile.c_str(), 1);
    ::setenv("TARQ_DISCOVERED_DEVICES_SHM", settings->discoveredShm.c_str(), 1);
    ::setenv("TARQ_DISCOVERED_DEVICES_META_SHM", settings->discoveredMetaShm.c_str(), 1);
    ::setenv("JORN_NS", settings->jornNamespace.c_str(), 1);
    ::setenv("SSM_SHM_PREFIX", settings->ssmPrefix.c_str(), 1);
    ::setenv("SSM_PERSIST_DIR", settings->ssmPersistDir.c_str(), 1);
    ::setenv("VORSK_SYS_ROOT", (pattern + "/sys").c_str(), 1);
    ::setenv("VORSK_DEV_ROOT", (pattern + "/dev/").c_str(), 1);
    ::setenv("VORSK_MOUNT_ROOT", (pattern + "/mnt/").c_str(), 1);
    ::setenv("VORSK_UEVENT_SOCKET", settings->ueventSocket.c_str(), 1);
    ::setenv("VORSK_ENG_POPUP", (pattern + "/engineering-popup").c_str(), 1);
    gOwner = ::getpid();
    std::atexit(removeOwnObjects);
    return settings;
}

// Runs before every static object of default priority, so the system's settings, read at
// load, already see this process's values.
struct Initialiser {
    Initialiser() { gSettings = makeSettings(); }
};
__attribute__((init_priority(101))) Initialiser gInitialiser;

} // namespace

const IsolatedSettings& isolatedSettings()
{
    return *gSettings;
}

} // namespace zorv::test
