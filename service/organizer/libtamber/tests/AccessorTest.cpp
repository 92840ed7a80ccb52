// Every accessor with valid and invalid slots, indexes and positions, over one loaded fixture.
#include "service/organizer/libtamber/tests/TamberTestFixture.h"

#include "tamber_lib.h"

#include <gmock/gmock.h>

#include <functional>

namespace tamber::test {
namespace {

using ::testing::IsEmpty;

// Slot 0: a phone with two contacts, their photos and five call lists (the dialled one counting
// 80 calls in its room of 75). Slot 1: a profile base alone. Slots 2 and 3: nothing.
class AccessorTest : public TamberTest {
protected:
    void SetUp() override
    {
        TamberTest::SetUp();
        mWriter.writeBase(0, pixelBase());
        Phonebook phonebook = annPhonebook();
        Contact ben;
        ben.firstName = "Ben";
        ben.lastName = "Okafor";
        ben.hashCode = "h-ben";
        ben.numbers = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}};
        ben.addresses = {{"France", "Lyon", "69001", "ARA", "Rue A"}, {"Italy", "Rome", "00184", "LZ", "Via B"}};
        phonebook.contacts.push_back(ben);
        mWriter.writePhonebook(0, phonebook);
        mWriter.writePhotos(0, {{0, "ph-ann", "http://photos/ann.jpg"}, {1, "ph-ben", ""}, {4999, "ph-last", "u"}});
        CallLists calls;
        calls.calls[0] = {{"Cara", "Moss", "+1 100", "20261218T080000"}};
        calls.calls[1].assign(ORGLIB_CALLS_PER_LIST, Call{"Dan", "Ito", "+1 200", "20261218T081500"});
        calls.countOverride[1] = 80;
        calls.calls[2] = {{"Eve", "Fox", "+1 300", "fav"}};
        calls.calls[3] = {{"Gus", "Hay", "+1 400", "20261218T090000"}, {"Ida", "Jo", "+1 401", "20261218T091000"}};
        calls.calls[4] = {};
        mWriter.writeCallLists(0, calls);
        ProfileBase other = pixelBase();
        other.address = {6, 5, 4, 3, 2, 1};
        other.name = "Galaxy";
        other.modifiedInfo = 0xFFFFFFFFu;
        mWriter.writeBase(1, other);
        load_profile_from_file();
        mLog.clear();
    }
};

std::string slotLine(const char* function, int slot)
{
    return std::string("BT#ORGLIB:") + function + ":error, profile_index[" + std::to_string(slot) + "]\n";
}

std::string entryLine(const char* function, int slot, int index)
{
    return std::string("BT#ORGLIB:") + function + ":error, profile_index[" + std::to_string(slot) + "] index[" +
           std::to_string(index) + "]\n";
}

struct TextCase {
    std::function<const char*()> call;
    const char* expected;  // nullptr: the failure value
    std::string errorLine; // empty: none
};

TEST_F(AccessorTest, TextAccessors)
{
    const TextCase cases[] = {
        {[] { return get_profile_name(0); }, "Pixel", ""},
        {[] { return get_profile_name(1); }, "Galaxy", ""},
        {[] { return get_profile_name(2); }, nullptr, slotLine("get_profile_name", 2)},
        {[] { return get_profile_name(4); }, nullptr, slotLine("get_profile_name", 4)},
        {[] { return get_profile_name(-1); }, nullptr, slotLine("get_profile_name", -1)},
        {[] { return get_first_name(0, 0); }, "Ann", ""},
        {[] { return get_last_name(0, 1); }, "Okafor", ""},
        {[] { return get_hash_code(0, 1); }, "h-ben", ""},
        {[] { return get_first_name(0, 2); }, nullptr, entryLine("get_first_name", 0, 2)},
        {[] { return get_first_name(0, 5000); }, nullptr, entryLine("get_first_name", 0, 5000)},
        {[] { return get_first_name(0, -1); }, nullptr, entryLine("get_first_name", 0, -1)},
        {[] { return get_first_name(1, 0); }, nullptr, entryLine("get_first_name", 1, 0)},
        {[] { return get_first_name(4, 0); }, nullptr, entryLine("get_first_name", 4, 0)},
        {[] { return get_last_name(-1, 0); }, nullptr, entryLine("get_last_name", -1, 0)},
        {[] { return get_number(0, 0, 0); }, "+49 30 1234", ""},
        {[] { return get_number(0, 1, 4); }, "5", ""},
        {[] { return get_number(0, 0, 4); }, "", ""},
        {[] { return get_number(0, 0, 5); }, nullptr, entryLine("get_number", 0, 0)},
        {[] { return get_number(0, 0, -1); }, nullptr, entryLine("get_number", 0, 0)},
        {[] { return get_number(0, 9, 0); }, nullptr, entryLine("get_number", 0, 9)},
        {[] { return get_addr_country(0, 0, 0); }, "Germany", ""},
        {[] { return get_addr_city(0, 1, 1); }, "Rome", ""},
        {[] { return get_addr_postal_code(0, 1, 0); }, "69001", ""},
        {[] { return get_addr_state(0, 1, 1); }, "LZ", ""},
        {[] { return get_addr_street(0, 0, 0); }, "Invalidenstr. 1", ""},
        {[] { return get_addr_city(0, 0, 2); }, nullptr, entryLine("get_addr_city", 0, 0)},
        {[] { return get_addr_street(0, 0, -1); }, nullptr, entryLine("get_addr_street", 0, 0)},
        {[] { return get_addr_country(3, 0, 0); }, nullptr, entryLine("get_addr_country", 3, 0)},
        {[] { return get_photo_url(0, 0); }, "http://photos/ann.jpg", ""},
        {[] { return get_photo_url(0, 1); }, "", ""},
        {[] { return get_photo_hashcode(0, 1); }, "ph-ben", ""},
        {[] { return get_photo_hashcode(0, 4999); }, "ph-last", ""},
        {[] { return get_photo_url(0, 5000); }, nullptr, entryLine("get_photo_url", 0, 5000)},
        {[] { return get_photo_url(1, 0); }, nullptr, entryLine("get_photo_url", 1, 0)},
        {[] { return get_photo_hashcode(-1, 0); }, nullptr, entryLine("get_photo_hashcode", -1, 0)},
        {[] { return get_first_name_combined(0, 0); }, "Cara", ""},
        {[] { return get_last_name_combined(0, 0); }, "Moss", ""},
        {[] { return get_number_combined(0, 0); }, "+1 100", ""},
        {[] { return get_time_stamp_combined(0, 0); }, "20261218T080000", ""},
        {[] { return get_first_name_combined(0, 1); }, nullptr, entryLine("get_first_name_combined", 0, 1)},
        {[] { return get_first_name_dial(0, 74); }, "Dan", ""},
        {[] { return get_time_stamp_dial(0, 0); }, "20261218T081500", ""},
        {[] { return get_first_name_dial(0, 75); }, nullptr, entryLine("get_first_name_dial", 0, 75)},
        {[] { return get_number_dial(0, 79); }, nullptr, entryLine("get_number_dial", 0, 79)},
        {[] { return get_last_name_favorites(0, 0); }, "Fox", ""},
        {[] { return get_number_favorites(0, 0); }, "+1 300", ""},
        {[] { return get_first_name_missed(0, 1); }, "Ida", ""},
        {[] { return get_number_missed(0, 1); }, "+1 401", ""},
        {[] { return get_time_stamp_missed(0, 0); }, "20261218T090000", ""},
        {[] { return get_first_name_received(0, 0); }, nullptr, entryLine("get_first_name_received", 0, 0)},
        {[] { return get_last_name_dial(1, 0); }, nullptr, entryLine("get_last_name_dial", 1, 0)},
        {[] { return get_time_stamp_received(4, 0); }, nullptr, entryLine("get_time_stamp_received", 4, 0)},
        {[] { return get_number_missed(0, 5000); }, nullptr, entryLine("get_number_missed", 0, 5000)},
        {[] { return get_first_name_favorites(0, -1); }, nullptr, entryLine("get_first_name_favorites", 0, -1)},
    };
    int row = 0;
    for (const TextCase& c : cases) {
        SCOPED_TRACE("row " + std::to_string(row++));
        mLog.clear();
        const char* answer = c.call();
        if (c.expected == nullptr) {
            EXPECT_EQ(answer, nullptr);
        } else {
            EXPECT_STREQ(answer, c.expected);
        }
        if (c.errorLine.empty()) {
            EXPECT_THAT(mLog.texts(), IsEmpty());
        } else {
            EXPECT_THAT(mLog.texts(), ::testing::ElementsAre(c.errorLine));
            EXPECT_EQ(mLog.levelOf(c.errorLine), 192);
        }
    }
}

struct NumberCase {
    std::function<int64_t()> call;
    int64_t expected;
    std::string errorLine;
};

TEST_F(AccessorTest, NumberAccessors)
{
    const NumberCase cases[] = {
        {[] { return get_profile_modified_info(0); }, 0x1234, ""},
        {[] { return get_profile_modified_info(1); }, 0xFFFFFFFF, ""},
        {[] { return get_profile_modified_info(2); }, -1, slotLine("get_profile_modified_info", 2)},
        {[] { return get_profile_modified_info(-1); }, -1, slotLine("get_profile_modified_info", -1)},
        {[] { return get_phonebook_modified_info(0); }, 0x42, ""},
        {[] { return get_phonebook_modified_info(3); }, 0, ""},
        {[] { return get_phonebook_modified_info(4); }, 0, slotLine("get_phonebook_modified_info", 4)},
        {[] { return get_phonebook_count(0); }, 2, ""},
        {[] { return get_phonebook_count(1); }, 0, ""},
        {[] { return get_phonebook_count(-1); }, 0, slotLine("get_phonebook_count", -1)},
        {[] { return get_cs_combined_count(0); }, 1, ""},
        {[] { return get_cs_dial_count(0); }, 80, ""},
        {[] { return get_cs_favorites_count(0); }, 1, ""},
        {[] { return get_cs_missed_count(0); }, 2, ""},
        {[] { return get_cs_received_count(0); }, 0, ""},
        {[] { return get_cs_missed_count(1); }, -1, slotLine("get_cs_missed_count", 1)},
        {[] { return get_cs_received_count(4); }, -1, slotLine("get_cs_received_count", 4)},
        {[] { return get_cs_dial_count(-1); }, -1, slotLine("get_cs_dial_count", -1)},
        {[] { return get_number_count(0, 0); }, 2, ""},
        {[] { return get_number_count(0, 1); }, 5, ""},
        {[] { return get_address_count(0, 1); }, 2, ""},
        {[] { return get_number_count(0, 2); }, -1, entryLine("get_number_count", 0, 2)},
        {[] { return get_address_count(0, 5000); }, -1, entryLine("get_address_count", 0, 5000)},
        {[] { return get_address_count(-1, 0); }, -1, entryLine("get_address_count", -1, 0)},
        {[] { return get_number_type(0, 1, 4); }, 5, ""},
        {[] { return get_number_type(0, 0, 1); }, 2, ""},
        {[] { return get_number_type(0, 0, 5); }, 0, entryLine("get_number_type", 0, 0)},
        {[] { return get_number_type(2, 0, 0); }, 0, entryLine("get_number_type", 2, 0)},
        {[] { return is_photo_url(0, 0); }, 1, ""},
        {[] { return is_photo_url(0, 1); }, 0, ""},
        {[] { return is_photo_url(0, 4999); }, 1, ""},
        {[] { return is_photo_url(0, 5000); }, 0, entryLine("is_photo_url", 0, 5000)},
        {[] { return is_photo_url(1, 0); }, 0, entryLine("is_photo_url", 1, 0)},
    };
    int row = 0;
    for (const NumberCase& c : cases) {
        SCOPED_TRACE("row " + std::to_string(row++));
        mLog.clear();
        EXPECT_EQ(c.call(), c.expected);
        if (c.errorLine.empty()) {
            EXPECT_THAT(mLog.texts(), IsEmpty());
        } else {
            EXPECT_THAT(mLog.texts(), ::testing::ElementsAre(c.errorLine));
        }
    }
}

TEST_F(AccessorTest, AddressAndWholeLibraryQueries)
{
    const uint8_t* address = get_btaddress(1);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(get_profile_index(address), 1);
    EXPECT_EQ(get_btaddress(2), nullptr);
    EXPECT_EQ(get_btaddress(-1), nullptr);
    EXPECT_EQ(mLog.count("error, profile_index[2]"), 1u);
    EXPECT_EQ(get_file_version(), 0x22u);
    EXPECT_EQ(get_profile_count(), 2);

    struct Validity {
        uint32_t slot, index;
        int slotValid, entryValid;
    };
    const Validity table[] = {
        {0, 0, 1, 1}, {3, 4999, 1, 1}, {4, 0, 0, 0}, {0, 5000, 1, 0}, {0xFFFFFFFFu, 0, 0, 0}, {1, 0xFFFFFFFFu, 1, 0},
    };
    for (const Validity& v : table) {
        EXPECT_EQ(is_valid_profile_index(v.slot), v.slotValid) << v.slot;
        EXPECT_EQ(is_valid_profile_n_index(v.slot, v.index), v.entryValid) << v.slot << " " << v.index;
    }
}

TEST_F(AccessorTest, PointersReachTheLoadedData)
{
    EXPECT_EQ(get_profile_name(0), orglib_data_profile[0]->profile_name);
    EXPECT_EQ(get_first_name(0, 1), orglib_phonebook_data[0].records[1].first_name);
    EXPECT_EQ(get_photo_url(0, 0), orglib_phonebook_photo[0]->entries[0].url);
    EXPECT_EQ(get_number_missed(0, 1), orglib_callstack[0]->missed.entries[1].number);
}

} // namespace
} // namespace tamber::test
