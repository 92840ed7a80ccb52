#pragma once

// The Wi-Fi service's station status (IPC id 51): the service keeps the SSID of the hotspot the
// head unit has joined, and renames and announces again the phone whose hotspot it is.
class CarLifeJORNFromWLAN {
public:
    // eSERVICE_INDICATE_WIFI_STATION_STATUS: the status (signed 32-bit), then the SSID text.
    static constexpr int kStationStatus = 2158;
    static constexpr int kStationDisconnected = 0;
    static constexpr int kStationConnected = 1;

    static CarLifeJORNFromWLAN* getInstance();

    // One packet, `length` bytes with its id; a packet shorter than its message is dropped with
    // a log line. The SSID ends at its terminating zero or at the packet's end.
    void receive_message(const char* packet, unsigned int length);

private:
    CarLifeJORNFromWLAN() = default;
};
