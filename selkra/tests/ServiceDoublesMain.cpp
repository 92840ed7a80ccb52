// selkra-service-doubles: the head unit's audio management, phone service and time service for a
// selkra run on this machine, on loopback. Every request they receive is printed as one line;
// lines on the standard input play them:
//   connection <id> <status>   the audio manager reports a connection ("started", "stopped", ...)
//   source <id> <audioStatus>  the audio manager reports a source ("readyToFade", "muted", ...)
//   calls <json>               what GET /phone/calls/ answers from now on
//   utc <YYYY-MM-DD> <HH:MM:SS.ss>  the time service's UTC date and time
// The settings that point selkra at them are printed at the start.

#include "common/ProgramOptions.h"
#include "selkra/tests/AudioManagementDouble.h"
#include "selkra/tests/PhoneServiceDouble.h"
#include "selkra/tests/TimeServiceDouble.h"

#include "platform/brax/brax.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

namespace {
const zorv::ProgramHelp kProgramHelp{"selkra-service-doubles",
    "The audio management, phone and time services for selkra on a shell; commands on standard input.",
    "[--help] [--version] [-brax-log_level=LEVEL]", "",
    ""};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerHelpAndVersion(argc, argv, kProgramHelp);
    for (int i = 1; i < argc; ++i) {
        // The service library's own options are the only ones.
        if (std::string(argv[i]).rfind("-brax-", 0) != 0) {
            zorv::refuseArguments(kProgramHelp, argv[i]);
        }
    }
    try {
        brax_init(argc, argv);
        selkra::test::AudioManagementDouble audio(&std::cout);
        selkra::test::PhoneServiceDouble phone(&std::cout);
        selkra::test::TimeServiceDouble time(&std::cout);
        std::cout << "SELKRA_AUDIO_HOST=" << audio.host() << " SELKRA_AUDIO_PORT=" << audio.port()
                  << " BRAX_SERVICE_MAP=" << std::getenv("BRAX_SERVICE_MAP") << std::endl;
        for (std::string line; std::getline(std::cin, line);) {
            std::istringstream words(line);
            std::string command;
            std::string id;
            words >> command;
            if (command == "connection" || command == "source") {
                std::string status;
                words >> id >> status;
                if (command == "connection") {
                    audio.pushConnection(id.c_str(), status);
                } else {
                    audio.pushSource(id.c_str(), status);
                }
            } else if (command == "calls") {
                std::string json;
                std::getline(words >> std::ws, json);
                phone.setCalls(200, json);
            } else if (command == "utc") {
                std::string date;
                std::string clock;
                words >> date >> clock;
                time.pushDate(date);
                time.pushTime(clock);
            } else if (!command.empty()) {
                std::cerr << "selkra-service-doubles: unknown command: " << line << std::endl;
            }
        }
    } catch (const std::exception& error) {
        std::cerr << "selkra-service-doubles: " << error.what() << std::endl;
        return 1;
    }
    brax_done(0);
    return 0;
}
