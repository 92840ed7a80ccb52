#pragma once

// The adapter of the diagnostic gateway's records (IPC id 59).

#include <cstdint>
#include <string>

// The diagnostic gateway's records (IPC id 59): the service takes the manufacturer and the model
// identifier from the vehicle coding and the vehicle part number from the ECU serial-number
// record; the function configuration and the data set are only logged.
class CarLifeJORNFromDIAG {
public:
    // Data identifiers (big-endian in bytes 3 and 4 of a packet; the data follow from byte 5).
    static constexpr uint16_t kFunctionConfig = 0x0555;
    static constexpr uint16_t kFunctionConfigHmi = 0x0556;
    static constexpr uint16_t kFunctionConfigNavi = 0x0558;
    static constexpr uint16_t kNhtsa = 0x052A;
    static constexpr uint16_t kCoding = 0x0600;
    static constexpr uint16_t kDataSet = 0x720D;
    static constexpr uint16_t kEcuSerialNumber = 0xF18C;
    static constexpr unsigned int kDataOffset = 5;
    // The rows of the brand table, which the coding's brand nibble selects.
    static constexpr unsigned int kBrandRows = 13;

    static CarLifeJORNFromDIAG* getInstance();

    // One packet of `length` bytes; a packet shorter than its identifier's data is dropped with
    // a log line.
    void receive_message(const char* packet, unsigned int length);

    void parseAdaptationDataFuncCofig(const char* data);
    void parseCodingData(const char* data);
    void parseDataSet(const char* data);

    // The manufacturer and model prefix of a brand index; empty texts past the table.
    struct Brand {
        std::string manufacturer;
        std::string modelPrefix;
    };
    static Brand brandOf(unsigned int index);

private:
    CarLifeJORNFromDIAG() = default;
};
