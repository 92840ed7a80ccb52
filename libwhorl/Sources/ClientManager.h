#pragma once
// The switch's registry of clients: devices and applications by socket, and their pairings.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace whorl {

// One registered client of the switch, keyed by its socket.
struct ClientInfo {
    int32_t srcFd;
    int32_t destFd;  // the paired peer's socket; 0 when unpaired
    int32_t clientType;
    int32_t appMode;
    int32_t devicePath;
};

// The registry of who is who: devices and applications by socket, and their pairings. Every
// operation holds the registry's mutex for its whole duration. "First" below means the matching
// client with the lowest descriptor. An error out, where given, receives 0 or a status code.
class ClientManager {
public:
    // Device clients at which the daemon counts as ready: one per connection path.
    static constexpr int kTotalDeviceType = 10;

    // Replaces any earlier entry of fd whole; true when this brings the device clients to ten
    // or more.
    bool registerClient(int fd, int32_t clientType, int32_t appMode, int32_t devicePath);
    bool registerClient(int fd);
    bool deregisterClient(int fd);
    // Unpairs fd and whoever points to it, and clears its mode.
    bool initClient(int fd);
    // Pairs fd with the first client of the other kind in the same mode.
    bool matchClient(int fd, int* error);
    int findDestination(int fd, int* error);
    int findDevicePath(int32_t clientType, int32_t devicePath, int* error);
    int findAppMode(int32_t appMode, int* error);
    bool setClientType(int fd, int32_t clientType);
    bool setMode(int fd, int32_t appMode);
    bool setDevicePath(int fd, int32_t devicePath);
    std::size_t getClientSize();
    bool getClientInfoFromIndex(int index, ClientInfo* out);
    // The destFd of the client registered under fd (its argument is a descriptor); -1 when fd is
    // unknown.
    int getClinetDestFdFromIndex(int fd);

private:
    // With the mutex held: the entry of fd, or null after the not-found line.
    ClientInfo* find_l(int fd);
    void unpairFrom_l(int fd);

    std::map<int, ClientInfo> mClientInfoMap;
    // Guards mClientInfoMap for the whole of every operation; taken by the server thread
    // "Whorl" (its routing, closing of clients and the forwarder's broadcasts); the _l functions
    // run with it held.
    std::mutex mMutex;
};

} // namespace whorl
