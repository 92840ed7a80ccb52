#pragma once
// Table "device": one row per stored device with its list type.

#include "common/Device.h"
#include "tarq/store/provider/QlmDeviceProviderImpl.h"
#include "tarq/store/schema/QlmSchemaProvider.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace tarq {

extern const std::string kDeviceTableSchema;

// Table "device": one row per stored device with its list type, link key, USB device type and
// skip flag. Its automatic seq_id is the key under which every other table holds the
// device's rows.
class QlmDeviceProviderImpl::Device : public QlmSchemaProvider {
public:
    // "[LIST_PROVIDER_IMPL][operation] ": the start of the lines of the provider implementation's
    // tables (TARQ_LOG); it hides the schema provider's.
    static std::string tag(const char* operation);

    explicit Device(bool readOnly);
    ~Device() override;

    void createProvider() override;
    bool resetProvider(const DeleteOptions& _options) override;
    bool addNewColumnsForMigration(const std::string& table, int fromVersion,
                                   std::vector<std::string>& columns,
                                   std::vector<std::string>& values) override;

    bool add(DEVICE_LIST_TYPE listType, const DEVICE& device, int& seqId, bool transaction);
    bool update(int seqId, const DEVICE& device, bool transaction);
    bool find(DEVICE_LIST_TYPE listType, std::string deviceId, int& seqId);
    bool find(DEVICE_LIST_TYPE listType, std::string deviceId, int& seqId, DEVICE& device);
    bool find(int seqId, DEVICE& device);
    bool getDeviceList(DEVICE_LIST_TYPE listType, std::list<DEVICE>& deviceList,
                       std::vector<int>& seqIds);
    bool remove(int seqId, const DeleteOptions& options = DeleteOptions());
    // Removes every device row of the list type in one statement, inside the caller's
    // transaction, and resets the seq_id counter when it removed any; `removed` is their count.
    // False only when the table cannot be written.
    bool removeList(DEVICE_LIST_TYPE listType, int& removed);

    // The bracket of a group of statements that stands or falls together.
    bool transaction();
    bool commit();
    void rollback();

    bool parseDbToDevice(std::shared_ptr<SimpleCursor> cursor, DEVICE& device, int& seqId,
                         bool seqIdOnly);
    bool parseDbToDeviceList(std::shared_ptr<SimpleCursor> cursor, std::list<DEVICE>& deviceList,
                             std::vector<int>& seqIds);

private:
    // Reads one row into the record and its seq_id; false when the row has no seq_id.
    bool parseRow(const SimpleCursor& cursor, const std::vector<std::string>& row, DEVICE& device,
                  int& seqId, bool seqIdOnly) const;
    std::unique_ptr<SimpleCursor> queryById(DEVICE_LIST_TYPE listType, const std::string& deviceId,
                                            const std::vector<std::string>& columns);
};

} // namespace tarq
