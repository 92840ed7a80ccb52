#pragma once

// The head unit's facts that the CarLife session tells the phone, set by the IPC adapters.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// The position as the vehicle-data cache reports it and the sensor sender sends it.
struct SENSOR_INFO_T {
    uint8_t deadReckoned;
    float latitude;
    float longitude;
    float altitude;
    float heading;
    float speed;  // metres per second
    uint8_t reserved[32];
};

// The record of a phone whose hotspot the head unit has joined.
struct UseCase2Data {
    bool available = false;
    std::string ip;
    std::string mac;
    std::string deviceName;
};

// What the phone must be told about the head unit and the vehicle. Written by the IPC adapters,
// the announcement monitor and the vehicle-data cache, read by the session core and the engine:
// every field is read and written under the object's lock, so no reader sees half a write.
class CHeadUnit {
public:
    static CHeadUnit* get_instance();
    virtual ~CHeadUnit();

    void init();
    void shutdown();

    void setFriendlyName(const char* name);
    std::string getCalFriendlyName() const;
    void setHuBtAddress(const char* address);
    std::string getHuBtAddress() const;
    void setWifiSSID(const char* ssid);
    std::string getWifiSSID() const;
    void setVehicleId(const char* id);
    std::string getVehicleId() const;
    void setModelIdentifier(const std::string& model);
    std::string getModelIdentifier() const;
    void setManufacturer(const char* manufacturer);
    std::string getManufacturer() const;
    void setMORLANNumber(const std::string& number);
    std::string getMORLANNumber() const;
    // The vehicle maker's brand text (SELKRA_BRAND_TEXT), at most 23 characters.
    std::string getCalBrandString();
    bool getCalSkyvelTbtEnable() const;

    // Reads the board id file (SELKRA_BOARD_ID_FILE); a missing file gives "D20" and false.
    bool readBorardId();
    void setBoardId(const char* boardId);
    std::string getBoardId();
    void getAppleAuthPath(std::string& path) const;

    void setSensorInfo(const SENSOR_INFO_T* info);
    void getSensorInfo(SENSOR_INFO_T* out) const;
    void setSensorSpeed(int speed);
    int getSensorSpeed() const;

    static bool isUseCase2(const std::string& ip);
    void setData4UseCase2(bool available, const std::string& ip, const std::string& mac, const std::string& name);
    void clearData4UseCase2();
    void clearData4UseCase2(const std::string& ip);
    // A copy of the record; changes go back through updateData4UseCase2.
    UseCase2Data getData4UseCase2() const;
    void updateData4UseCase2(const UseCase2Data& data);

private:
    CHeadUnit();

    // Guards every field below; each setter and getter holds it for its one copy, whichever thread
    // calls.
    mutable std::mutex mMutex;
    std::string mFriendlyName;
    std::string mHuBtAddress;
    std::string mVehicleId;
    std::string mWifiSsid;
    SENSOR_INFO_T mSensorInfo{};
    std::string mModelIdentifier;
    std::string mManufacturer;
    std::string mMorlanNumber;
    std::string mBoardId;
    UseCase2Data mUseCase2;
    // The speed is a plain store and fetch of its own, on a cache line of its own: the odometry's
    // binding thread writes it at every speed while the GNSS binding thread hands over positions
    // under the lock above, and a lock or a line shared with the position would make each wait
    // for the other.
    alignas(64) std::atomic<int> mSensorSpeed{0};
};
