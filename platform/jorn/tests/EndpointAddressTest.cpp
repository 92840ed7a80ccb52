#include "platform/jorn/EndpointAddress.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

sockaddr_un abstractName(const std::string& name, socklen_t& length)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

} // namespace

TEST(EndpointAddress, EveryIdIsKnownByItsOwnAddress)
{
    for (const unsigned short id : {0, 12, 40, 6003, 65535}) {
        const auto address = jorn::endpointAddress("ns", id);
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(address->address.sun_path[0], '\0');
        EXPECT_EQ(jorn::endpointId("ns", address->address, address->length), id);
        EXPECT_FALSE(jorn::endpointId("other", address->address, address->length).has_value());
    }
}

TEST(EndpointAddress, NamesThatAreNotExactlyAnIdsNameHaveNoId)
{
    // Each of these could be bound by any process while the real id is open elsewhere.
    const char* const kNames[] = {"",      "ns",     "ns/",     "ns/007", "ns/7x",  "ns/-7",
                                  "ns/+7", "ns/ 7",  "ns/70000", "ns//7", "nsx/7",  "other/7",
                                  "ns/7/", "ns/123456"};
    for (const char* name : kNames) {
        socklen_t length = 0;
        const sockaddr_un address = abstractName(name, length);
        EXPECT_FALSE(jorn::endpointId("ns", address, length).has_value()) << '"' << name << '"';
    }
}

TEST(EndpointAddress, UnnamedAndFileSocketsHaveNoId)
{
    sockaddr_un unnamed{};
    unnamed.sun_family = AF_UNIX;
    EXPECT_FALSE(jorn::endpointId("ns", unnamed, sizeof(sa_family_t)).has_value());

    sockaddr_un file{};
    file.sun_family = AF_UNIX;
    std::strcpy(file.sun_path, "ns/7");
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + std::strlen("ns/7") + 1);
    EXPECT_FALSE(jorn::endpointId("ns", file, length).has_value());
}

TEST(EndpointAddress, ANamespaceTooLongForASocketNameGivesNoAddress)
{
    EXPECT_FALSE(jorn::endpointAddress(std::string(120, 'n'), 1).has_value());
    EXPECT_TRUE(jorn::endpointAddress(std::string(100, 'n'), 65535).has_value());
    // At the edge: the name and its leading zero byte fill sun_path exactly, or one byte more.
    const std::size_t room = sizeof(sockaddr_un::sun_path) - 1;
    for (const auto& [id, digits] : {std::pair<unsigned short, std::size_t>{65535, 5}, {7, 1}}) {
        const std::string fits(room - 1 - digits, 'n');
        const auto address = jorn::endpointAddress(fits, id);
        ASSERT_TRUE(address.has_value()) << id;
        EXPECT_EQ(address->length, sizeof(sockaddr_un)) << id;
        EXPECT_EQ(jorn::endpointId(fits, address->address, address->length), id);
        EXPECT_FALSE(jorn::endpointAddress(fits + "n", id).has_value()) << id;
    }
}
