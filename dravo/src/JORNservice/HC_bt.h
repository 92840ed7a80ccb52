#pragma once

// The Bluetooth application's endpoint of the HiCar service.

#include "dravo/src/JORNservice/HC_service.h"
#include "libmesquite/include/BtWifiPackets.h"

#include <mutex>
#include <string>

// The Bluetooth application's endpoint (IPC id 8): it keeps the head unit's own Bluetooth
// address, which the engine's start configuration carries. It sends nothing. The address is
// written on the receive thread and read by whoever builds the configuration, so it is guarded.
class CIPCbt : public CIPCService {
public:
    static CIPCbt* GetInstance();
    void receive_message(char* data, unsigned int length) override;

    // Keeps the six address bytes (least significant first) as "XX:XX:XX:XX:XX:XX", most
    // significant first; an address whose least significant byte is 0 is not one.
    void set_HU_btaddr(const qlm::BtHeadAddressPayload& payload);
    // The kept address text; empty until the Bluetooth application reported it.
    std::string getBTmacAddress() const;

private:
    CIPCbt() = default;
    static CIPCbt* s_btInstance;

    // Guards mAddress: written on the receive thread, read by whoever builds the configuration; a leaf.
    mutable std::mutex mMutex;
    std::string mAddress;
};
