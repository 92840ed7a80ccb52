// What the phone sends of its phonebook for the parameters of a request: the list start offset
// and maximum list count of listings and downloads, the size alone for a count of 0, the vCard
// selector with its operator, and the vCard property filter.

#include "bt-stack/quenta/phonebook/tests/PhonebookFixture.h"

namespace quenta::test {
namespace {

// Filter and selector bits of the vCard properties.
constexpr uint64_t kTel = 1u << 7;
constexpr uint64_t kEmail = 1u << 8;
constexpr uint64_t kOrg = 1u << 16;

class PhonebookSelection : public PhonebookFixture {
protected:
    // The vCards of the contacts fixture, in their order.
    std::vector<std::string> cards()
    {
        const std::string contacts = fixture("contacts.vcf");
        std::vector<std::string> found;
        for (size_t at = 0; at < contacts.size();) {
            const size_t end = contacts.find("END:VCARD\n", at) + 10;
            found.push_back(contacts.substr(at, end - at));
            at = end;
        }
        return found;
    }

    static void select(uint8_t (&selector)[8], uint64_t bits)
    {
        for (size_t i = 0; i < 8; ++i) {
            selector[i] = static_cast<uint8_t>(bits >> (8 * i)); // least significant byte first
        }
    }

    // Downloads the phone memory with `params`: what arrived and the phonebook size reported.
    std::pair<std::string, uint16_t> refresh(const QUENTA_ServiceId& id, const QJPIM_RefreshParams& params)
    {
        const size_t before = pimCount(QUENTA_EVENT_FUNCTION_COMPLETE, QJPIM_FID_REFRESH);
        const size_t dataBefore = pimCount(QUENTA_EVENT_SERVICE_DATA, QJPIM_FID_REFRESH);
        EXPECT_EQ(QJPIM_Refresh(id, &params), QJSTATUS_OK);
        EXPECT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_FUNCTION_COMPLETE, QJPIM_FID_REFRESH) > before; }));
        const std::vector<PimEvent> data = pimEvents(QUENTA_EVENT_SERVICE_DATA, QJPIM_FID_REFRESH);
        std::string text;
        for (size_t i = dataBefore; i < data.size(); ++i) {
            text += data[i].data;
        }
        return {text, data.empty() ? uint16_t{0} : data.back().phonebookSize};
    }
};

TEST_F(PhonebookSelection, AListingIsCutToItsOffsetAndCountAndACountOfZeroAsksForTheSize)
{
    servePhonebook();
    const QUENTA_ServiceId id = create();
    connect(id);
    const std::string listing = fixture("listing.xml");
    const std::string head = listing.substr(0, listing.find("<card "));
    const std::string tail = listing.substr(listing.find("</vCard-listing>"));
    const auto entry = [&](const char* handle) {
        const size_t at = listing.find(std::string("<card handle=\"") + handle);
        return listing.substr(at, listing.find('\n', at) + 1 - at);
    };
    struct Case {
        const char* name;
        uint16_t offset;
        uint16_t count;
        std::string expected;
    };
    const Case cases[] = {
        {"the second and third entry", 1, 2, head + entry("1.vcf") + entry("2.vcf") + tail},
        {"from the last entry on", 3, 10, head + entry("3.vcf") + tail},
        {"an offset past the end", 9, 10, head + tail},
        {"the size alone", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = pimCount(QUENTA_EVENT_FUNCTION_COMPLETE, QJPIM_FID_GET_LIST);
        const size_t dataBefore = pimCount(QUENTA_EVENT_SERVICE_DATA, QJPIM_FID_GET_LIST);
        uint16_t size = 0;
        QJPIM_GetListParams params{};
        params.storage = QJPIM_STORAGE_PHONE;
        params.listStartOffset = c.offset;
        params.maxListCount = c.count;
        params.pPhonebookSize = &size;
        ASSERT_EQ(QJPIM_GetList(id, &params), QJSTATUS_OK);
        ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_FUNCTION_COMPLETE, QJPIM_FID_GET_LIST) > before; }));
        EXPECT_EQ(pimEvents(QUENTA_EVENT_FUNCTION_COMPLETE, QJPIM_FID_GET_LIST).back().status, QJSTATUS_OK);
        std::string text;
        const std::vector<PimEvent> data = pimEvents(QUENTA_EVENT_SERVICE_DATA, QJPIM_FID_GET_LIST);
        for (size_t i = dataBefore; i < data.size(); ++i) {
            text += data[i].data;
        }
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(size, 4) << "the size of the whole listing";
    }
}

TEST_F(PhonebookSelection, ADownloadSendsTheChosenCardsWithTheFilteredProperties)
{
    servePhonebook();
    const QUENTA_ServiceId id = create();
    connect(id);
    const std::vector<std::string> all = cards();
    ASSERT_EQ(all.size(), 3u);
    const std::string chidiWithoutEmail = "BEGIN:VCARD\nVERSION:3.0\nN:Okafor;Chidi;;;\nFN:Chidi Okafor\n"
                                          "TEL;TYPE=HOME:+4930987654\nEND:VCARD\n";
    const std::string majaWithOrg = "BEGIN:VCARD\nVERSION:3.0\nN:Lindqvist;Maja;;;\nFN:Maja Lindqvist\n"
                                    "TEL;TYPE=WORK:+46812345678\nORG:Lindqvist Bygg AB\nEND:VCARD\n";
    struct Case {
        const char* name;
        uint16_t offset;
        uint16_t count;
        uint64_t selector;
        uint8_t selectorOperator;
        uint32_t filter;
        std::string expected;
        uint16_t size; // the chosen cards, before offset and count
    };
    const Case cases[] = {
        {"the second card", 1, 1, 0, 0, 0, all[1], 3},
        {"cards with an organisation", 0, 0xFFFF, kOrg, 0, 0, all[2], 1},
        {"cards with an e-mail address or an organisation", 0, 0xFFFF, kEmail | kOrg, 0, 0, all[1] + all[2], 2},
        {"cards with both", 0, 0xFFFF, kEmail | kOrg, 1, 0, "", 0},
        {"cards with a number and an e-mail address", 0, 0xFFFF, kTel | kEmail, 1, 0, all[1], 1},
        {"the mandatory properties alone", 1, 1, 0, 0, static_cast<uint32_t>(kTel), chidiWithoutEmail, 3},
        {"and the organisation", 2, 1, 0, 0, static_cast<uint32_t>(kOrg), majaWithOrg, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJPIM_RefreshParams params = refreshOf(QJPIM_STORAGE_PHONE);
        params.listStartOffset = c.offset;
        params.maxListCount = c.count;
        params.filter = c.filter;
        select(params.vcardSelector, c.selector);
        params.vcardSelectorOperator = c.selectorOperator;
        const auto [text, size] = refresh(id, params);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(size, c.size);
    }
}

} // namespace
} // namespace quenta::test
