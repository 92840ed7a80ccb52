// vorskd: the USB device service on its own, on a head unit where the daemon does not run. It
// opens the daemon's IPC id 12 itself, so it cannot run beside the daemon.
#include "common/ProgramOptions.h"
#include "common/ProgramSettings.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "qorvant/vorsk/src/UBegin.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/nodes/UNodeBlock.h"

#include <unistd.h>

namespace {
const zorv::ProgramHelp kHelp{
    "vorskd", "The USB device service alone, where the daemon tarq (which hosts it) does not run.",
    "[--help] [--version]", "",
    "  TARQ_DATA_DIR       folder of the service's settings blocks' files (default /data/zorv/qlm/)\n"
    "  MESQUITE_TEST_INTERFACE    1 serves the test interface (IPC id 42) (default 0)\n"
    ZORV_HELP_USB_SETTINGS ZORV_HELP_IPC_SETTINGS ZORV_HELP_SHM_SETTINGS ZORV_HELP_LOG_SETTINGS};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerProgramOptions(argc, argv, kHelp);
    // Without its endpoint no peer can reach the service: a start that cannot open the id (the
    // daemon or another vorskd holds it) ends at once, before it reports ready.
    qlm::Mesquite* hub = qlm::Mesquite::getInstance();
    if (hub->getKFrame() == nullptr || hub->getKFrame()->getInterface() == nullptr) {
        ULOG(qlm::usb::kLogFailure, "vorskd ends: its IPC endpoint (id 12) cannot be opened");
        return 1;
    }
    qlm::usb::UNodeBlock::SetRunAlone(true);
    new qlm::UBegin();  // runs for the life of the process
    for (;;) {
        ::sleep(10);
    }
}
