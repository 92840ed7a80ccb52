// The audio-management double as a program, for dravo on a shell: prints the BRAX_SERVICE_MAP
// entry that names it, then every request it takes, one line each, and reads commands from its
// standard input (README.md beside it). Posted connection statuses are granted at once.
#include "common/ProgramOptions.h"
#include "dravo/tests/audio/AudioManagementDouble.h"

#include <iostream>
#include <sstream>
#include <string>

namespace {
const zorv::ProgramHelp kProgramHelp{"audiomanagement-double",
    "The audio management of the head unit for dravo on a shell; commands on standard input.",
    "[--help] [--version]", "",
    ""};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerProgramOptions(argc, argv, kProgramHelp);
    dravo::test::AudioManagementDouble audio(&std::cout);
    audio.setFollowPosts(true);
    std::cout << "BRAX_SERVICE_MAP=" << audio.serviceMapEntry() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        std::string first;
        std::string second;
        in >> command >> first >> second;
        if (command == "quit") {
            break;
        }
        if (command == "connection" && !first.empty()) {
            audio.setConnectionStatus(first, second);
        } else if (command == "source" && !first.empty()) {
            audio.setSourceStatus(first, second);
        } else if (command == "path" && !first.empty()) {
            audio.setPathStatus(std::stoi(first));
        } else if (command == "post" && !first.empty()) {
            audio.setPostStatus(std::stoi(first));
        } else if (command == "follow") {
            audio.setFollowPosts(first != "off");
        } else if (!command.empty()) {
            std::cout << "error unknown command " << command << std::endl;
            continue;
        }
        std::cout << "ok" << std::endl;
    }
    return 0;
}
