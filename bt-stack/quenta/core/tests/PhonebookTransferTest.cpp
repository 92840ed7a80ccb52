// The phonebook service against the scripted phone's phonebook server: downloads whose data
// chunks make up the phone's object, folder navigation for listings and entries, the phone's
// failures and stalls, the method fallback, disconnections during a transfer, the receive flow
// control, and OBEX authentication.

#include "bt-stack/quenta/core/tests/PhonebookFixture.h"

namespace quenta::test {
namespace {

class PhonebookTransfer : public PhonebookFixture {};

TEST_F(PhonebookTransfer, RefreshDeliversThePhonebookByteForByteThenItsEnd)
{
    pse_.chunkSize = 100;
    servePhonebook();
    const QUENTA_ServiceId id = create();
    connect(id);
    const QJPIM_RefreshParams params = refreshOf(QJPIM_STORAGE_PHONE);
    ASSERT_EQ(QJPIM_Refresh(id, &params), QJSTATUS_OK);
    uint32_t status = 99;
    ASSERT_TRUE(resultOf(QJPIM_FID_REFRESH, status));
    EXPECT_EQ(status, QJSTATUS_OK);
    const std::string contacts = fixture("contacts.vcf");
    EXPECT_EQ(received(QJPIM_FID_REFRESH), contacts);
    const std::vector<PimEvent> data = pimEvents(QUENTA_EVENT_SERVICE_DATA, QJPIM_FID_REFRESH);
    ASSERT_EQ(data.size(), (contacts.size() + 99) / 100 + 1);
    EXPECT_EQ(data.back().dataKind, QJPIM_DATA_END);
    EXPECT_EQ(data.back().phonebookSize, 3);
    EXPECT_EQ(data.front().dataKind, QJPIM_DATA_VCARD);
}

} // namespace
} // namespace quenta::test
