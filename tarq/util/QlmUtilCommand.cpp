// Starting outside programs and creating directories.
#include "tarq/util/QlmUtil.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

int QlmUtil::run_cmd(const std::vector<std::string>& _argv)
{
    std::string joined;
    for (size_t i = 0; i < _argv.size(); ++i) {
        joined += (i == 0 ? "" : " ") + _argv[i];
    }
    TARQ_LOG(QLM_UTIL, DLT_LOG_INFO, "_cmd:", joined);
    if (_argv.empty()) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ", "posix_spawn() failed! err:",
                 std::string(strerror(ENOENT)));
        return -1;
    }

    // Each element reaches the program as one argument, unchanged: no shell
    // is involved, so no text is split, expanded or interpreted.
    std::vector<char*> argv;
    argv.reserve(_argv.size() + 1);
    for (const std::string& arg : _argv) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    // The daemon's threads block the signals that its signal thread receives,
    // and a child would inherit that mask: it starts with none blocked, so it
    // can still be stopped as any program can.
    posix_spawnattr_t attributes;
    int err = posix_spawnattr_init(&attributes);
    pid_t pid = 0;
    if (err == 0) {
        sigset_t noSignals;
        sigemptyset(&noSignals);
        err = posix_spawnattr_setsigmask(&attributes, &noSignals);
        if (err == 0) {
            err = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        }
        if (err == 0) {
            err = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
        }
        posix_spawnattr_destroy(&attributes);
    }
    if (err != 0) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ", "posix_spawn() failed! err:",
                 std::string(strerror(err)));
        return -1;
    }
    TARQ_LOG(QLM_UTIL, DLT_LOG_INFO, "Child pid:", static_cast<int>(pid));

    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = waitpid(pid, &status, 0);
    } while (reaped == -1 && errno == EINTR);
    if (reaped == -1) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ", "waitpid() failed!");
        return -1;
    }
    TARQ_LOG(QLM_UTIL, DLT_LOG_INFO, "Child exited with status(", status, ")");
    return 0;
}

bool QlmUtil::createDirectory(const std::string& _path)
{
    if (mkdir(_path.c_str(), kDirectoryMode) == 0 || errno == EEXIST) {
        return true;
    }
    TARQ_LOG_AS(QLM_UTIL, DLT_LOG_ERROR, "makeTargetDirectories", "@@@ ERR. ", "mkdir() failed! path:", _path,
                ", errno:", errno);
    return false;
}

bool QlmUtil::makeTargetDirectories(const char* _path)
{
    const std::string path(_path != nullptr ? _path : "");
    TARQ_LOG(QLM_UTIL, DLT_LOG_INFO, ":", path);
    // Created directly, parents first, with an explicit mode: no program is
    // looked up in PATH or started for it.
    bool created = true;
    for (size_t slash = path.find('/', 1); created && slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        created = createDirectory(path.substr(0, slash));
    }
    if (created && !path.empty() && path.back() != '/') {
        createDirectory(path);
    }
    if (path.empty()) {
        errno = ENOENT;
        return true;
    }
    // Only a directory will do: a file of that name leaves it missing.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return true;
    }
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return true;
    }
    return false;
}
