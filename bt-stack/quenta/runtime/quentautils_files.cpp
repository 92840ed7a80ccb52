// The directory of the library's log and dump files.

#include <quenta/quentautils.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace quenta::files {
namespace {

// Longest directory text kept, terminator included; the log file path has room for 512.
constexpr size_t kMaxDirectory = 480;
constexpr const char* kDefaultDirectory = "/zorv/bt/";

struct Directory {
    // Guards the directory text; taken by the application's thread that sets it and by every thread that builds
    // a file path from it.
    std::mutex mutex;
    char text[kMaxDirectory];
};

bool acceptable(const char* path)
{
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    const size_t length = strlen(path);
    return length < kMaxDirectory && (path[length - 1] == '/' || path[length - 1] == '\\');
}

Directory& directory()
{
    // The setting is read once, when the library first needs the directory.
    static Directory* dir = [] {
        static Directory d;
        const char* fromEnvironment = getenv("QUENTA_FILE_DIR");
        strncpy(d.text, acceptable(fromEnvironment) ? fromEnvironment : kDefaultDirectory, kMaxDirectory - 1);
        return &d;
    }();
    return *dir;
}

} // namespace
} // namespace quenta::files

extern "C" {

uint16_t QUENTAUTILS_SetFileDirectory(const char* path)
{
    if (!quenta::files::acceptable(path)) {
        return 0;
    }
    // The text is copied: the caller's buffer may be gone by the time the log file is opened.
    auto& dir = quenta::files::directory();
    std::lock_guard<std::mutex> lock(dir.mutex);
    strncpy(dir.text, path, sizeof dir.text - 1);
    return 1;
}

const char* QUENTAUTILS_GetFileDirectory(void)
{
    return quenta::files::directory().text;
}

} // extern "C"
