// headunit-sim: the simulated head-unit services for a vynd run on this machine. Every request
// the services receive is printed as one line; a shell drives the WebSocket side with PUT
// requests on the elements (curl -X PUT -d '{"uri": ""}' http://[::1]:<registry>/guidance).

#include "vynd/testing/HeadUnitSim.h"

#include "platform/brax/brax.h"
#include "platform/brax/server/BraxServer.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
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
