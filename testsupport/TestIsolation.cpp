#include "testsupport/TestIsolation.h"

#include "common/Settings.h"

#include <cstdlib>
#include <filesystem>
#include <semaphore.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace zorv::test {

namespace {

IsolatedSettings* gSettings = nullptr;
pid_t gOwner = 0;

void removeOwnObjects()
{
    // Only the process that made the objects removes them: forked children exit too.
    if (gSettings == nullptr || ::getpid() != gOwner) {
        return;
    }
    ::sem_unlink(gSettings->semaphore.c_str());
    ::shm_unlink(gSettings->discoveredShm.c_str());
    ::shm_unlink(gSettings->discoveredMetaShm.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(gSettings->baseDir, ignored);
}

IsolatedSettings* makeSettings()
{
    auto* settings = new IsolatedSettings();
    if (std::getenv("ZORV_TEST_ISOLATED") != nullptr) {
        settings->dataDir = zorv::setting("TARQ_DATA_DIR", "");
        settings->baseDir = zorv::setting("ZORV_TEST_BASE_DIR", settings->dataDir.c_str());
        settings->bootKpiFile = zorv::setting("TARQ_BOOT_KPI_FILE", "");
        settings->semaphore = zorv::setting("TARQ_SEMAPHORE", "");
        settings->discoveredShm = zorv::setting("TARQ_DISCOVERED_DEVICES_SHM", "");
        settings->discoveredMetaShm = zorv::setting("TARQ_DISCOVERED_DEVICES_META_SHM", "");
        settings->jornNamespace = zorv::setting("JORN_NS", "");
        settings->objectTag = settings->jornNamespace;
        return settings;
    }

    std::string pattern = zorv::setting("TMPDIR", "/tmp") + "/zorv-test.XXXXXX";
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
    settings->semaphore = "/" + tag + ".semaphore";
    settings->discoveredShm = "/" + tag + ".discovered_devices";
    settings->discoveredMetaShm = "/" + tag + ".discovered_devices_meta";
    settings->jornNamespace = tag;
    settings->objectTag = tag;

    ::setenv("ZORV_TEST_ISOLATED", "1", 1);
    ::setenv("ZORV_TEST_BASE_DIR", settings->baseDir.c_str(), 1);
    ::setenv("TARQ_DATA_DIR", settings->dataDir.c_str(), 1);
    ::setenv("TARQ_BOOT_KPI_FILE", settings->bootKpiFile.c_str(), 1);
    ::setenv("TARQ_SEMAPHORE", settings->semaphore.c_str(), 1);
    ::setenv("TARQ_DISCOVERED_DEVICES_SHM", settings->discoveredShm.c_str(), 1);
    ::setenv("TARQ_DISCOVERED_DEVICES_META_SHM", settings->discoveredMetaShm.c_str(), 1);
    ::setenv("JORN_NS", settings->jornNamespace.c_str(), 1);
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
