#include "tarq/runtime/daemon/DaemonEntry.h"

int main()
{
    tarq::runDaemon();
}
