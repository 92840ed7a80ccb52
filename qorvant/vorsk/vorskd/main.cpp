// vorskd: the USB device service on its own, on a head unit where the daemon does not run. It
// opens the daemon's IPC id 12 itself, so it cannot run beside the daemon.
#include "qorvant/vorsk/src/UBegin.h"
#include "qorvant/vorsk/src/UNodeBlock.h"
#include "common/ProgramOptions.h"
#include "common/ProgramSettings.h"

#include <unistd.h>

namespace {
const zorv::ProgramHelp kHelp{
    "vorskd", "The USB device service alone, where the daemon tarq (which hosts it) does not run.",
    "[--help] [--version]", "",
    "  TARQ_DATA_DIR       folder of the service's settings blocks' files (default /data/zorv/qlm/)\n"
    ZORV_HELP_USB_SETTINGS ZORV_HELP_IPC_SETTINGS ZORV_HELP_SHM_SETTINGS ZORV_HELP_LOG_SETTINGS};
} // namespace

int main(int argc, char** argv)
{
    zorv::answerProgramOptions(argc, argv, kHelp);
    qlm::usb::UNodeBlock::SetRunAlone(true);
    new qlm::UBegin();  // runs for the life of the process
    for (;;) {
        ::sleep(10);
    }
}
