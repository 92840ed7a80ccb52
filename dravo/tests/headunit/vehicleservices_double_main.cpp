// The day/night and display-speed doubles as one program, for dravo on a shell: prints the
// BRAX_SERVICE_MAP that names both, then every request they take, one line each, and reads
// commands from its standard input (README.md beside it). The display-speed list starts with the
// moderate and the strict driver-distraction blockings, neither activated.
#include "common/ProgramOptions.h"
#include "dravo/tests/headunit/VehicleServiceDoubles.h"

#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// "true" and "false" as booleans, whole numbers as numbers, anything else as a text: the
// activation values a head unit may send.
Poco::Dynamic::Var valueOf(const std::string& word)
{
    if (word == "true" || word == "false") {
        return word == "true";
    }
    std::size_t used = 0;
    try {
        const int number = std::stoi(word, &used);
        if (used == word.size()) {
            return number;
        }
    } catch (const std::exception&) {
    }
    return word;
}

} // namespace

namespace {
const zorv::ProgramHelp kProgramHelp{"vehicleservices-double",
    "The day/night and display-speed services for dravo on a shell; commands on standard input.",
    "[--help] [--version]", "",
    ""};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerProgramOptions(argc, argv, kProgramHelp);
    dravo::test::HmiIntegrationDouble dayNight(&std::cout);
    dravo::test::DisplaySpeedDouble displaySpeed(&std::cout);
    std::map<std::string, std::string> blockings;
    blockings["driverDistractionPreventionModerate"] =
        displaySpeed.addBlocking("driverDistractionPreventionModerate", "driverDistraction", 10, false);
    blockings["driverDistractionPreventionStrict"] =
        displaySpeed.addBlocking("driverDistractionPreventionStrict", "driverDistraction", 20, false);
    std::cout << "BRAX_SERVICE_MAP=" << dayNight.serviceMapEntry() << "," << displaySpeed.serviceMapEntry()
              << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::vector<std::string> words;
        for (std::string word; in >> word;) {
            words.push_back(word);
        }
        if (command == "quit") {
            break;
        }
        if (command == "daynight") {
            dayNight.pushModes(words);
        } else if (command == "daynight-object" && words.size() == 1) {
            dayNight.pushModeAsObject(words[0]);
        } else if (command == "blocking" && words.size() == 4) {
            blockings[words[0]] = displaySpeed.addBlocking(words[0], words[1], valueOf(words[2]), valueOf(words[3]));
        } else if (command == "activate" && words.size() == 2 && blockings.count(words[0]) != 0) {
            displaySpeed.setActivated(blockings[words[0]], valueOf(words[1]));
        } else if (command == "blockings-object" && words.size() == 1) {
            displaySpeed.pushListAsObject(words[0]);
        } else if (command == "path" && words.size() == 1) {
            displaySpeed.setPathStatus(std::stoi(words[0]));
        } else if (!command.empty()) {
            std::cout << "error unknown command " << line << std::endl;
            continue;
        }
        std::cout << "ok" << std::endl;
    }
    return 0;
}
