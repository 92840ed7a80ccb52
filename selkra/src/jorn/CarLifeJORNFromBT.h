#pragma once

// The Bluetooth application's packets (IPC id 8): it tells the service the head unit's
// Bluetooth name, which the CarLife session offers to the phone.
class CarLifeJORNFromBT {
public:
    // The head unit's Bluetooth name.
    static constexpr int kFriendlyName = 2130;
    // How many bytes of the name's text are taken.
    static constexpr unsigned int kNameBytes = 63;

    static CarLifeJORNFromBT* getInstance();

    // One packet, `length` bytes with its id; a packet shorter than its message is dropped
    // with a log line.
    void receive_message(const char* packet, unsigned int length);

private:
    CarLifeJORNFromBT() = default;
};
