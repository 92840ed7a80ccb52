// Tests the reading of the DHCP leases file and the cutting of phone names.

#include "selkra/src/core/DhcpLeases.h"
#include "selkra/src/core/PhoneName.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(CarLifeDhcpLeases, TheLeasesOfAnAddress)
{
    const std::string both = "lease 192.168.43.10 {\n  starts 4 2024/08/29 10:00:00;\n"
                             "  hardware ethernet 3c:2e:ff:11:22:33;\n  uid \"\\001<.\\377\";\n"
                             "  client-hostname \"Pixel-7\";\n}\n";
    const struct {
        const char* what;
        std::string leases;
        const char* ip;
        const char* mac;
        const char* name;
    } cases[] = {
        {"both fields", both, "192.168.43.10", "3c:2e:ff:11:22:33", "Pixel-7"},
        {"an address that only begins like a leased one", both, "192.168.43.1", "", ""},
        {"a leased address inside a longer one", both, "92.168.43.10", "", ""},
        {"the address only", "lease 10.0.0.2 {\n  hardware ethernet aa:bb:cc:dd:ee:ff;\n}\n", "10.0.0.2",
         "aa:bb:cc:dd:ee:ff", ""},
        {"the name only", "lease 10.0.0.2 {\n  client-hostname \"Mate\";\n}\n", "10.0.0.2", "", "Mate"},
        {"fields of the next block are not this one's",
         "lease 10.0.0.2 {\n  starts 1;\n}\nlease 10.0.0.3 {\n  hardware ethernet 01:02:03:04:05:06;\n"
         "  client-hostname \"Three\";\n}\n",
         "10.0.0.2", "", ""},
        {"several blocks: the first with both fields wins",
         "lease 10.0.0.2 {\n  hardware ethernet 01:01:01:01:01:01;\n}\n"
         "lease 10.0.0.2 {\n  hardware ethernet 02:02:02:02:02:02;\n  client-hostname \"Second\";\n}\n"
         "lease 10.0.0.2 {\n  hardware ethernet 03:03:03:03:03:03;\n  client-hostname \"Third\";\n}\n",
         "10.0.0.2", "02:02:02:02:02:02", "Second"},
        {"a name from an earlier block stays",
         "lease 10.0.0.2 {\n  client-hostname \"Early\";\n}\nlease 10.0.0.2 {\n  hardware ethernet 04:04:04:04:04:04;\n}\n",
         "10.0.0.2", "04:04:04:04:04:04", "Early"},
        {"no opening brace", "lease 10.0.0.2\n  hardware ethernet 01:02:03:04:05:06;\n", "10.0.0.2", "", ""},
        {"no closing brace", "lease 10.0.0.2 {\n  hardware ethernet 01:02:03:04:05:06;\n  client-hostname \"A\";\n",
         "10.0.0.2", "", ""},
        {"a block that opens the next before it closes",
         "lease 10.0.0.2 {\n  hardware ethernet 01:02:03:04:05:06;\nlease 10.0.0.3 {\n  client-hostname \"B\";\n}\n",
         "10.0.0.2", "", ""},
        {"a malformed block ends the search with what came before",
         "lease 10.0.0.2 {\n  client-hostname \"Kept\";\n}\nlease 10.0.0.2 {\n  hardware ethernet 01:02:03\n}\n",
         "10.0.0.2", "", "Kept"},
        {"the hardware address at the very end of a block", "lease 10.0.0.2 {\n  hardware ethernet}\n", "10.0.0.2",
         "", ""},
        {"a host name without its quotes", "lease 10.0.0.2 {\n  client-hostname Mate;\n}\n", "10.0.0.2", "", ""},
        {"a host name without its closing quote", "lease 10.0.0.2 {\n  client-hostname \"Mate;\n}\n", "10.0.0.2", "",
         ""},
        {"a long name with control characters",
         "lease 10.0.0.2 {\n  client-hostname \"A\x1b[31mB\tC" + std::string(40, 'x') + "\";\n}\n", "10.0.0.2", "",
         "A[31mBCxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"an empty file", "", "10.0.0.2", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const selkra::LeaseInfo lease = selkra::findLease(c.leases, c.ip);
        EXPECT_EQ(lease.mac, c.mac);
        EXPECT_EQ(lease.name, c.name);
    }
}

TEST(CarLifeDhcpLeases, PhoneNamesFitALogLineAndTheDaemonsRecord)
{
    EXPECT_EQ(selkra::phoneNameText("Pixel 7"), "Pixel 7");
    EXPECT_EQ(selkra::phoneNameText(std::string(40, 'n')), std::string(31, 'n'));
    EXPECT_EQ(selkra::phoneNameText("line\nbreak\r\x7f\x01"), "linebreak");
    EXPECT_EQ(selkra::phoneNameText("华为 Mate"), "华为 Mate") << "other characters stay";
    // 30 bytes, then a character of three that would end past the record's 31.
    EXPECT_EQ(selkra::phoneNameText(std::string(30, 'a') + "华为"), std::string(30, 'a'));
}

} // namespace
