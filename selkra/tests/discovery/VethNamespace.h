#pragma once

// Test helper: a virtual Ethernet pair in a network namespace of the test's own.

#include <string>

namespace selkra::test {

// The head unit's end and the phone's end of a virtual Ethernet pair in a network namespace of
// this process's own.
constexpr const char* kHeadUnitInterface = "clhu0";
constexpr const char* kPhoneInterface = "clphone0";

// Moves the process into a new network namespace and makes the pair there, both ends up. Called
// before any thread starts, so that every later thread and abstract socket belongs to it. False
// with the reason where the machine forbids it (no root, no namespaces, no veth).
bool enterVethNamespace(std::string& reason);

// Writes whole Ethernet frames out of the phone's end, as a phone on the link would send them.
class PhoneLink {
public:
    PhoneLink();
    ~PhoneLink();
    PhoneLink(const PhoneLink&) = delete;
    PhoneLink& operator=(const PhoneLink&) = delete;

    bool isOpen() const { return mSocket >= 0; }
    bool send(const std::string& frame) const;

private:
    int mSocket = -1;
    int mInterfaceIndex = 0;
};

} // namespace selkra::test
