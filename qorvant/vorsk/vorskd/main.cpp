// vorskd: the USB device service on its own, on a head unit where the daemon does not run. It
// opens the daemon's IPC id 12 itself, so it cannot run beside the daemon.
#include "qorvant/vorsk/src/UBegin.h"
#include "qorvant/vorsk/src/UNodeBlock.h"

#include <unistd.h>

int main()
{
    qlm::usb::UNodeBlock::SetRunAlone(true);
    new qlm::UBegin();  // runs for the life of the process
    for (;;) {
        ::sleep(10);
    }
}
