#include "testsupport/TestIsolation.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    // Referencing the isolated settings keeps their load-time initialiser in every test program.
    (void)zorv::test::isolatedSettings();
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
