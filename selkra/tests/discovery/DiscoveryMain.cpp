// The discovery tests' own entry: the process enters its private network namespace before
// GoogleTest or any thread starts, so that the monitor's raw socket, the phone's end of the link
// and the IPC peers' abstract sockets all live in it.

#include "selkra/tests/discovery/VethNamespace.h"
#include "testsupport/TestIsolation.h"

#include <gmock/gmock.h>

namespace selkra::test {
// Why the namespace is missing; empty when the process is in it.
std::string gNamespaceMissing;
} // namespace selkra::test

int main(int argc, char** argv)
{
    (void)zorv::test::isolatedSettings();
    std::string reason;
    if (!selkra::test::enterVethNamespace(reason)) {
        selkra::test::gNamespaceMissing = reason.empty() ? "no network namespace" : reason;
    }
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
