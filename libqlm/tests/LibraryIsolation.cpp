// libqlm reads the system's settings (data directory, object names) when it is loaded, and a
// shared library is loaded before this program's own isolation sets them. So the program runs
// itself once more, with the isolated settings already in its environment; that second run
// also cleans up what the first one set up, since the first never gets to its exit.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "testsupport/TestIsolation.h"

namespace {

pid_t gOwner = 0;

void removeIsolatedObjects()
{
    if (::getpid() != gOwner) {
        return;
    }
    const zorv::test::IsolatedSettings& settings = zorv::test::isolatedSettings();
    ::shm_unlink(settings.discoveredShm.c_str());
    ::shm_unlink(settings.discoveredMetaShm.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(settings.baseDir, ignored);
}

bool runAgainWithIsolatedSettings()
{
    if (std::getenv("QLML_TEST_ISOLATED_RUN") != nullptr) {
        gOwner = ::getpid();
        std::atexit(removeIsolatedObjects);
        return true;
    }
    ::setenv("QLML_TEST_ISOLATED_RUN", "1", 1);
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find('\0', start);
        args.push_back(all.substr(start, end - start));
        start = (end == std::string::npos) ? all.size() : end + 1;
    }
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // Run by its own path, so that the process keeps its name.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    ::execv(program.c_str(), argv.data());
    std::abort();
}

const bool gIsolatedRun = runAgainWithIsolatedSettings();

} // namespace
