#pragma once

#include "selkra/src/core/CarLifeSessionControl.h"

#include <cstdint>
#include <string>

// The single entry through which the IPC adapters act on the CarLife session: it turns the
// daemon's connect requests into session requests for the session core, keeps the USB numbers
// of the phone to use and translates the head unit's touch records.
class CarLifeCoreManager {
public:
    static CarLifeCoreManager* getInstance();

    // Starts the session core (when one is attached) under the thread name "CarLifeCore".
    void runService();
    // The session core the requests go to; null until one is attached.
    void setSessionCore(CarLifeSessionControl* core);
    void initState();

    void connectCarLife(bool iOS);
    void connectCarLifeWireless(const char* ip);
    void disconnectCarLife();
    void setConnectedUsbInfo(unsigned char bus, unsigned char device, unsigned char port);
    void requestBTConnect(const char* mac);
    bool checkUPNPDevice(const std::string& ip, const std::string& mac, std::string& name);
    // The session core's connection state; 0 when there is none.
    int getConnState() const;

private:
    CarLifeCoreManager() = default;

    CarLifeSessionControl* mCore = nullptr;
    uint8_t mUsbBus = 0;
    uint8_t mUsbDevice = 0;
    uint8_t mUsbPort = 0;
};
