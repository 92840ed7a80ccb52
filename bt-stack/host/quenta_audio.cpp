// quenta-audio: the host's audio side on its own, until quenta-host carries it. It loads libquenta
// with dlopen (QUENTA_LIBRARY names the file, default "libquenta.so"), starts the audio pump
// (settings in AudioPump.h) and reads commands from standard input: play <SBC file>, quit.

#include "bt-stack/host/AudioPump.h"

#include <dlfcn.h>

#include <cstdlib>
#include <iostream>
#include <sstream>

int main()
{
    const char* path = getenv("QUENTA_LIBRARY");
    void* handle = dlopen(path != nullptr ? path : "libquenta.so", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::cerr << "quenta-audio: " << dlerror() << std::endl;
        return 1;
    }
    quenta::host::AudioLibrary library;
    std::string missing;
    if (!quenta::host::bindAudioLibrary(handle, &library, &missing)) {
        std::cerr << "quenta-audio: " << missing << " not found" << std::endl;
        return 1;
    }
    {
        quenta::host::AudioPump pump(library, quenta::host::AudioSettings::fromEnvironment());
        std::string line;
        std::cout << "quenta-audio> " << std::flush;
        while (std::getline(std::cin, line)) {
            std::istringstream words(line);
            std::string command;
            words >> command;
            if (command == "play") {
                std::string file;
                std::getline(words >> std::ws, file);
                const long frames = pump.playSbcFile(file);
                std::cout << "play: " << frames << " frames";
                for (const auto& output : pump.outputs()) {
                    std::cout << " " << output;
                }
                std::cout << std::endl;
            } else if (command == "quit") {
                break;
            } else if (!command.empty()) {
                std::cout << "commands: play <SBC file>, quit" << std::endl;
            }
            std::cout << "quenta-audio> " << std::flush;
        }
    }
    dlclose(handle);
    return 0;
}
