// headunit-sim: the simulated head-unit services for a vynd run on this machine. Every request
// the services receive is printed as one line; a shell drives the WebSocket side with PUT
// requests on the elements (curl -X PUT -d '{"uri": ""}' http://[::1]:<registry>/guidance).

#include "common/ProgramOptions.h"
#include "common/ProgramSettings.h"
#include "vynd/testing/HeadUnitSim.h"

#include "platform/brax/brax.h"
#include "platform/brax/server/BraxServer.h"

#include <exception>
#include <iostream>
#include <string>

namespace {
const zorv::ProgramHelp kProgramHelp{"headunit-sim",
    "The simulated head-unit REST services for a vynd run on this machine.",
    "[--help] [--version] [-brax-log_level=LEVEL]", "", "  BRAX_PORT_MAP  ports moved, from=to,... (scripts/run moves the registry: 80=8080)\n"
    ZORV_HELP_BRAX_SERVER_SETTINGS};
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
        vyn::testing::HeadUnitSim sim(false, &std::cout);
        sim.listAll();
        std::cout << "headunit-sim ready: " << sim.portMap() << std::endl;
        kelp::BraxServer::waitForTerminationRequest();
        std::cout << "headunit-sim stopping" << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "headunit-sim: " << error.what() << std::endl;
        return 1;
    }
    brax_done(0);
    return 0;
}
