#pragma once

// The scratch of a fuzz target that runs a service in its own process: an IPC id space, shared-
// memory names and a folder of its own, all removed when the target exits. libFuzzer ends a run
// with exit(), so an exit handler is what cleans up; without it every run left its blocks in
// /dev/shm and its persisted blocks in /tmp.

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace zorv::fuzz {

// Sets JORN_NS, SSM_SHM_PREFIX and SSM_PERSIST_DIR to names of "<stem>-<pid>" and answers the
// folder (below /tmp), which the caller may use for its other paths.
inline std::string ownScratch(const std::string& stem)
{
    const std::string own = stem + "-" + std::to_string(::getpid());
    std::string folder = "/tmp/" + own + "-XXXXXX";
    if (::mkdtemp(&folder[0]) == nullptr) {
        std::abort();
    }
    // Never destroyed: the exit handler reads them after the statics may have gone.
    static const std::string* const sOwn = new std::string(own);
    static const std::string* const sFolder = new std::string(folder);
    ::setenv("JORN_NS", own.c_str(), 1);
    ::setenv("SSM_SHM_PREFIX", ("/" + own + ".").c_str(), 1);
    ::setenv("SSM_PERSIST_DIR", folder.c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(*sFolder, ignored);
        DIR* shm = ::opendir("/dev/shm");
        if (shm == nullptr) {
            return;
        }
        const std::string start = *sOwn + ".";
        while (const dirent* entry = ::readdir(shm)) {
            const std::string name = entry->d_name;
            if (name.compare(0, start.size(), start) == 0) {
                ::shm_unlink(("/" + name).c_str());
            }
        }
        ::closedir(shm);
    });
    return folder;
}

} // namespace zorv::fuzz
