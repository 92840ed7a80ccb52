#pragma once
// Shape shared by the ten tables that hold a device's rows under its seq_id.

#include "common/Device.h"
#include "tarq/store/schema/QlmSchemaProvider.h"

#include <memory>
#include <string>
#include <vector>

namespace tarq {

// Shape shared by the ten tables that hold a device's rows under its seq_id (every table but
// "device"): one row per stored item of the record, all at table version 1. A subclass names
// its columns and turns a record into rows and rows back into the record.
class DeviceRowsTable : public QlmSchemaProvider {
public:
    // "[LIST_PROVIDER_IMPL][operation] ": the start of the lines of the provider implementation's
    // tables (TARQ_LOG); it hides the schema provider's.
    static std::string tag(const char* operation);

    // `columns` are the columns after seq_id, in table order.
    DeviceRowsTable(bool readOnly, const char* description, std::string table,
                    std::string schema, std::vector<std::string> columns);
    ~DeviceRowsTable() override;

    void createProvider() override;
    bool resetProvider(const DeleteOptions& _options) override;
    bool addNewColumnsForMigration(const std::string& table, int fromVersion,
                                   std::vector<std::string>& columns,
                                   std::vector<std::string>& values) override;

    // Writes the record's rows; false when any row could not be written (with the
    // transaction flag set, nothing of the record is written then).
    bool add(int seqId, const DEVICE& device, bool transaction);
    bool remove(int seqId, bool transaction);
    // Removes, in one statement, every row whose seq_id has no row in "device" (inside the
    // caller's transaction).
    bool removeRowsOfNoDevice();
    bool update(int seqId, const DEVICE& device, bool transaction);
    void find(int seqId, DEVICE& device);

protected:
    // The cells after seq_id of every row that the record gives, in write order.
    virtual std::vector<std::vector<std::string>> rowsOf(const DEVICE& device) const = 0;
    // Writes the rows of a query result into the record.
    virtual void parseDbToDevice(std::shared_ptr<SimpleCursor> cursor, DEVICE& device) = 0;

    // Every row's cells, or nothing for a missing or empty result.
    static std::vector<std::vector<std::string>> rowsOfCursor(const std::shared_ptr<SimpleCursor>& cursor);
    // The cell of a row at a column index from the cursor; empty when the column is missing.
    static std::string cell(const std::vector<std::string>& row, int index);

private:
    const std::string mTable;
    const std::string mSchema;
    // The insert of one row, seq_id first, made once: every device written runs it.
    std::string mInsertSql;
};

} // namespace tarq
