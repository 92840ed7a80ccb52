#pragma once

// What the media plug-in reports of its echo-cancellation tuning.

#include <cstdint>
#include <string>

class CarPlayECNRTuningInfo {
public:
    CarPlayECNRTuningInfo(int32_t manufacturerId = 0, int32_t modelId = 0, int32_t tuningDate = 0,
                          int32_t checksum = 0, const std::string& filePath = std::string())
        : mManufacturerId(manufacturerId), mModelId(modelId), mTuningDate(tuningDate), mChecksum(checksum),
          mFilePath(filePath)
    {
    }

    void setManufacturerId(int32_t value) { mManufacturerId = value; }
    int32_t getManufacturerId() const { return mManufacturerId; }
    void setModelId(int32_t value) { mModelId = value; }
    int32_t getModelId() const { return mModelId; }
    void setTuningDate(int32_t value) { mTuningDate = value; }
    int32_t getTuningDate() const { return mTuningDate; }
    void setChecksum(int32_t value) { mChecksum = value; }
    int32_t getChecksum() const { return mChecksum; }
    void setFilePath(const std::string& path) { mFilePath = path; }
    std::string getFilePath() const { return mFilePath; }

private:
    int32_t mManufacturerId;
    int32_t mModelId;
    int32_t mTuningDate;
    int32_t mChecksum;
    std::string mFilePath;
};

// Checksums of the four echo-cancellation tuning files.
class CarPlayECNRCheckSum {
public:
    CarPlayECNRCheckSum(int32_t telephony8kHz = 0, int32_t telephony16kHz = 0, int32_t telephony24kHz = 0,
                        int32_t siri24kHz = 0)
        : mTelephony8kHz(telephony8kHz), mTelephony16kHz(telephony16kHz), mTelephony24kHz(telephony24kHz),
          mSiri24kHz(siri24kHz)
    {
    }

    void setTelephony8kHz(int32_t value) { mTelephony8kHz = value; }
    int32_t getTelephony8kHz() const { return mTelephony8kHz; }
    void setTelephony16kHz(int32_t value) { mTelephony16kHz = value; }
    int32_t getTelephony16kHz() const { return mTelephony16kHz; }
    void setTelephony24kHz(int32_t value) { mTelephony24kHz = value; }
    int32_t getTelephony24kHz() const { return mTelephony24kHz; }
    void setSiri24kHz(int32_t value) { mSiri24kHz = value; }
    int32_t getSiri24kHz() const { return mSiri24kHz; }

private:
    int32_t mTelephony8kHz;
    int32_t mTelephony16kHz;
    int32_t mTelephony24kHz;
    int32_t mSiri24kHz;
};
