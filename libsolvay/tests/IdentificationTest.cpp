// Tests of Identification.
#include "testsupport/LogMatchers.h"
#include "libsolvay/tests/SolvayTestSupport.h"
#include "libsolvay/thread/Identification.h"
#include "platform/plumex/LogCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using mediasdk::Call;
using mediasdk::StandIn;

class SolvayEngineSetup : public solvay::test::SolvayFixture {
protected:
    static std::vector<std::string> argsOf(const std::string& name)
    {
        std::vector<std::string> args;
        // The order of the calls is kept, so callers can check an item's position as well as its
        // text.
        for (const Call& call : StandIn::instance().calls()) {
            if (call.name == name) {
                args.push_back(call.args);
            }
        }
        return args;
    }
    // Whether an item starting with `prefix` is among `items` as `present` says; a failure shows
    // the items.
    static ::testing::AssertionResult hasItem(const std::vector<std::string>& items, const std::string& prefix,
                                              bool present = true)
    {
        bool found = false;
        for (const std::string& item : items) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            found = found || item.rfind(prefix, 0) == 0;
        }
        return zorv::test::answerShowing(found == present, items);
    }
    static st_iap2work_param identity()
    {
        // Fields not filled below stay zero, so the serial number, for one, is an empty text.
        st_iap2work_param p{};
        std::strcpy(p.accessoryName, "Zorv Head Unit");
        std::strcpy(p.modelIdentifier, "ZQ9");
        std::strcpy(p.firmwareVersion, "1.0.0");
        std::strcpy(p.hardwareVersion, "M02");
        std::strcpy(p.currentLanguage, "en");
        std::strcpy(p.supportedLanguages, "en de");
        // The bytes run from 0xA0 to 0xB1, which is why the item is later expected to begin with
        // a0a1a2.
        for (int i = 0; i < 18; ++i) {
            p.productPlanUuid[i] = static_cast<unsigned char>(0xA0 + i);
        }
        return p;
    }
};

TEST_F(SolvayEngineSetup, CoprocessorPathFollowsTheHardwareVersion)
{
    struct Case {
        const char* version;
        const char* path;
    };
    // A02x gives 17 like the other listed versions, so text after the third character does no harm
    // there. G02, the empty text and the too short A0 all end at 16.
    const Case cases[] = {
        {"A01", "i2c:////dev/i2c-19:17:1020"}, {"A02x", "i2c:////dev/i2c-19:17:1020"},
        {"M01", "i2c:////dev/i2c-19:17:1020"}, {"M02", "i2c:////dev/i2c-19:17:1020"},
        {"G01", "i2c:////dev/i2c-19:17:1020"}, {"G02", "i2c:////dev/i2c-19:16:1020"},
        {"", "i2c:////dev/i2c-19:16:1020"},    {"A0", "i2c:////dev/i2c-19:16:1020"},
    };
    for (const Case& c : cases) {
        char out[64] = {};
        iap2work_get_cp_path(c.version, out);
        EXPECT_STREQ(out, c.path) << c.version;
    }
    char untouched[64] = "unchanged";
    // Without a version the output is not written at all, not even with the path the empty text
    // gets.
    iap2work_get_cp_path(nullptr, untouched);
    EXPECT_STREQ(untouched, "unchanged");
}

TEST_F(SolvayEngineSetup, TheConfigurationSetsEveryOptionInOrderEvenWhenTheyFail)
{
    st_iap2work w{};
    iap2work_construct(&w);
    w.serviceId = 2;
    std::strcpy(w.param.hardwareVersion, "M02");
    // From here each SetOption call fails with 5, until the failure is set back to 0 further down.
    // The count of 31 then shows that no failure ends the sequence.
    StandIn::instance().failCall("Config.SetOption", 5);
    plumex::LogCapture log;
    iap2work_create_config(&w);

    const std::vector<std::string> options = argsOf("Config.SetOption");
    ASSERT_EQ(options.size(), 31U);
    EXPECT_EQ(options[0], "iap.transport_libraries=solvay:CreateIAPBluetoothTransport");
    // The address ends in 17:1020 because the slot's hardware version was set to M02 above.
    EXPECT_EQ(options[1], "appleauth.url=i2c:////dev/i2c-19:17:1020");
    EXPECT_EQ(options[2], "mm.server_url=@:20182");
    EXPECT_EQ(options[24], "mm.filename_cover_images=^(?i)folder\\.(?:jpg|jpeg|png|bmp|gif)$");
    EXPECT_EQ(options[30], "iap.track_by_track_heuristic_flags=1");
    const std::string charsets = options[13];
    EXPECT_EQ(charsets.rfind("metadata.default_charset=utf-8, utf-16-le, ", 0), 0U);
    EXPECT_NE(charsets.find(", iso-8859-11, iso-8859-13, "), std::string::npos);
    EXPECT_NE(charsets.find(", cp-037, cp-437, "), std::string::npos);
    EXPECT_NE(charsets.find(", gb 18030, euc-kr, windows-1251, windows-1251, windows-1252, "), std::string::npos);
    // Commas separate the names, so 78 entries mean 77 commas. A name added to or dropped from the
    // list has to change this number.
    EXPECT_EQ(std::count(charsets.begin(), charsets.end(), ',') + 1, 78);

    EXPECT_THAT(log, zorv::test::Logged("BT#SPP:iap2work_create_config:id=2,iap transport lib set fail!"));
    EXPECT_THAT(log, zorv::test::Logged("id=2,No Apple Authentication URL provided on command line and cinemo options!"));
    EXPECT_THAT(log, zorv::test::Logged("[CM] CINEMO_OPTION_AUDIO_DEVICE_BUFFER_MS : "));
    EXPECT_THAT(log, zorv::test::Logged("id=2,SetOption IAP_TRACK_BY_TRACK_HEURISTIC_FLAGS Result : "));
    // The call writes this into the environment of the whole process, so the fixture has to put
    // the old value back.
    EXPECT_STREQ(getenv("CINEMO_PLUGIN_INIT"), "/zorv/app_rw/lib64/cinemo");
    EXPECT_EQ(argsOf("Config.SetLog"), std::vector<std::string>{"level=1 target=-1 file=./cinemo_log.txt"});

    // A second start releases the first configuration and builds a new one.
    StandIn::instance().failCall("Config.SetOption", 0);
    ICinemoConfig* first = w.config;
    // The extra reference keeps the first object alive through the second call. Otherwise its
    // memory could be used again for the new one, and comparing the two pointers would prove
    // nothing.
    first->AddRef();
    iap2work_create_config(&w);
    EXPECT_NE(w.config, first);
    EXPECT_EQ(argsOf("CinemoCreateConfig").size(), 2U);
    // Two references are given back: the one taken above and the one the slot holds on the new
    // configuration.
    first->Release();
    w.config->Release();
}

TEST_F(SolvayEngineSetup, TheIdentificationHoldsWifiAndCarplayItemsOnlyWhileCarplayIsActive)
{
    for (int carplay : {1, 0}) {
        // Drops the items of the round before, so that counts and positions start from zero again.
        StandIn::instance().reset();
        btapp::StandIn::instance().setCarplayState(carplay);
        const st_iap2work_param param = identity();
        ICinemoMetapool* pool = nullptr;
        ASSERT_EQ(create_identification_settings(&pool, &param), 0);
        const std::vector<std::string> items = argsOf("Metapool.AddItem");
        const bool active = carplay != 0;
        // An item's text holds its name, type, index, size and value. The size of a text leaves
        // out the terminator: CinemoWIFIComponent has 19 characters.
        EXPECT_TRUE(hasItem(items, "iap.IAP_TRANSPORT_COMPONENT_NAME type=1 index=3 size=19 value=CinemoWIFIComponent",
                            active));
        EXPECT_TRUE(hasItem(items, "iap.IAP_SEND_MSGS type=2 index=45 size=4 value=22275", active));
        EXPECT_TRUE(hasItem(items, "iap.IAP_RECV_MSGS type=2 index=17 size=4 value=22274", active));
        EXPECT_TRUE(hasItem(items, "iap.IAP_RECV_MSGS type=2 index=10 size=4 value=19981", active));
        EXPECT_TRUE(hasItem(items, "iap.IAP_SUPPORTS_CARPLAY type=2 index=3", active));
        // Eight items depend on CarPlay, but only five are looked up by text above, so the total
        // is what notices a change in the other three.
        EXPECT_EQ(items.size(), active ? 63U : 55U);
        EXPECT_TRUE(hasItem(items, "iap.IAP_ACCESSORY_CAPS type=3 index=0 size=8 value=789008"));
        // The looked-up text is only a prefix, so of the 35 bytes just the first six are compared
        // here, though the size is compared in full.
        EXPECT_TRUE(hasItem(items, "iap.IAP_HID_REPORT_DESCRIPTOR type=6 index=1 size=35 value=050c0901a101"));
        EXPECT_TRUE(hasItem(items, "iap.IAP_LINK_CUMULATIVE_ACK_TIMEOUT type=2 index=2 size=4 value=700"));
        EXPECT_TRUE(hasItem(items, "iap.IAP_ACCESSORY_PRODUCT_PLAN_UUID type=6 index=0 size=18 value=a0a1a2"));
        EXPECT_EQ(items[0], "iap.IAP_ACCESSORY_NAME type=1 index=0 size=14 value=Zorv Head Unit");
        EXPECT_EQ(items[3], "iap.IAP_MANUFACTURER type=1 index=0 size=4 value=Zorv");
        pool->Release();
    }
}

TEST_F(SolvayEngineSetup, TextsAreCutAtTheirLimitsAndLanguagesSplitAtEachBlank)
{
    st_iap2work_param param = identity();
    // The field is filled to its last byte and has no terminator, so the name's end can come only
    // from a limit: 43 characters go into the item.
    std::memset(param.accessoryName, 'N', sizeof(param.accessoryName));
    param.serialNumber[0] = '\0';
    ICinemoMetapool* pool = nullptr;
    ASSERT_EQ(create_identification_settings(&pool, &param), 0);
    std::vector<std::string> items = argsOf("Metapool.AddItem");
    EXPECT_EQ(items[0], "iap.IAP_ACCESSORY_NAME type=1 index=0 size=43 value=" + std::string(43, 'N'));
    // An empty text still makes an item, of size 0, so the items after it keep their positions.
    EXPECT_EQ(items[2], "iap.IAP_SERIAL_NO type=1 index=0 size=0 value=");
    pool->Release();

    struct Case {
        const char* languages;
        std::vector<std::string> expected;
    };
    // Each blank ends an entry. Two blanks in a row therefore give an empty language at index 2
    // and move fr to index 3, while a blank at the very end adds nothing.
    const Case cases[] = {
        {"en de  fr",
         {"index=0 size=2 value=en", "index=1 size=2 value=de", "index=2 size=0 value=", "index=3 size=2 value=fr"}},
        {"en de ", {"index=0 size=2 value=en", "index=1 size=2 value=de"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        StandIn::instance().reset();
        std::strcpy(param.supportedLanguages, c.languages);
        plumex::LogCapture log;
        CinemoAutoPtr<ICinemoMetapool> languages;
        // The function is given a pool of its own, so the record holds the language items alone.
        ASSERT_EQ(CinemoCreateMetapool(languages.put()), 0);
        add_to_lang_metapool(languages.get(), &param);
        items = argsOf("Metapool.AddItem");
        // The current language always comes first and takes one item, so even an empty list leaves
        // a record of one.
        ASSERT_EQ(items.size(), c.expected.size() + 1) << c.languages;
        EXPECT_EQ(items[0], "iap.IAP_CURRENT_LANGUAGE type=1 index=0 size=2 value=en");
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(items[i + 1], "iap.IAP_SUPPORTED_LANGUAGES type=1 " + c.expected[i]) << c.languages;
        }
        EXPECT_THAT(log, zorv::test::Logged("supported lang size : " + std::to_string(c.expected.size())));
    }
}

TEST_F(SolvayEngineSetup, AFailedItemIsLoggedAndTheNextOnesAreStillAdded)
{
    StandIn::instance().failCall("Metapool.AddItem", 11);
    CinemoAutoPtr<ICinemoMetapool> pool;
    ASSERT_EQ(CinemoCreateMetapool(pool.put()), 0);
    plumex::LogCapture log;
    add_to_metapool(pool.get(), iap2_native_hid_entries, kNativeHidEntryCount);
    // All five entries are tried although each one fails, and the log then has a line for each of
    // them.
    EXPECT_EQ(argsOf("Metapool.AddItem").size(), 5U);
    EXPECT_THAT(log, zorv::test::LoggedTimes("ICinemoMetaPool::AddItem(\"iap.", 5U));
}

TEST_F(SolvayEngineSetup, PrintDataShowsEightBytesOrEveryByte)
{
    const uint8_t bytes[] = {1, 2, 3};
    plumex::LogCapture log;
    print_data(0, bytes, 3, false);
    EXPECT_THAT(log, zorv::test::Logged("BT#CONN:print_data: 3 bytes -> ["));
    // The values 1, 2 and 3 are all below 0x10, so their hex texts share the start 0x0 and one
    // search counts them.
    EXPECT_THAT(log, zorv::test::LoggedTimes("BT#CONN:print_data:0x0", 3U));
    EXPECT_THAT(log, zorv::test::Logged("BT#CONN:print_data:...]"));
    // Without this the lines of the first call would be counted with those of the second.
    log.clear();
    print_data(11, bytes, 3, true);
    EXPECT_EQ(log.texts().size(), 1U);
}

} // namespace
