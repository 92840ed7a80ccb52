// What quenta-host's command files share: binding by name against a loaded library, reading a
// command's words, and the reply lines.

#include "bt-stack/host/CommandTable.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <sstream>
#include <string>

namespace quenta::host {
namespace {

// Checks the helpers that the command files share, using string streams for the command line and
// the output. Binding runs against the test program itself, with two C string functions as the
// names that exist and invented names as the missing ones. The remaining tests cover command
// lookup, the parsing of numbers, addresses, ids and hex bytes, and the exact text of the replies.
struct Functions {
    decltype(&std::strlen) length = nullptr;
    decltype(&std::strcmp) compare = nullptr;
};

// The libraries the test program has loaded answer as quenta-host's loaded library does.
void* loaded()
{
    // A null file name makes dlopen return a handle for the running program and the libraries
    // loaded with it. The static keeps one handle for all tests.
    static void* self = dlopen(nullptr, RTLD_NOW);
    return self;
}

TEST(CommandTable, BindsEveryNameOrNamesTheFirstMissing)
{
    Functions f;
    std::string missing;
    EXPECT_TRUE(bindSymbols(loaded(), {{f.length, "strlen"}}, &missing));
    EXPECT_EQ(f.length("four"), 4u);
    EXPECT_TRUE(missing.empty());

    EXPECT_FALSE(bindSymbols(loaded(), {{f.length, "no_such_function_a"}, {f.compare, "no_such_function_b"}}, &missing));
    EXPECT_EQ(missing, "no_such_function_a");
    // The pointer was bound to strlen above; a failed lookup resets it to null rather than leaving
    // the earlier address.
    EXPECT_EQ(f.length, nullptr);
    // A name already given stays: the first of several tables is the one reported.
    EXPECT_FALSE(bindSymbols(loaded(), {{f.compare, "no_such_function_b"}}, &missing));
    EXPECT_EQ(missing, "no_such_function_a");
}

TEST(CommandTable, FunctionsThatWorkTogetherAreBoundAllOrNone)
{
    Functions f;
    EXPECT_FALSE(bindAllOrNone(loaded(), {{f.length, "strlen"}, {f.compare, "no_such_function"}}));
    // strlen does exist, but its partner does not, so the pointer that could be bound is null as
    // well.
    EXPECT_EQ(f.length, nullptr);
    EXPECT_EQ(f.compare, nullptr);

    EXPECT_TRUE(bindAllOrNone(loaded(), {{f.length, "strlen"}, {f.compare, "strcmp"}}));
    EXPECT_NE(f.compare, nullptr);

    Functions each;
    // In contrast to bindAllOrNone, one missing name leaves the other pointer bound, so the caller
    // has to check each pointer before using it.
    bindEach(loaded(), {{each.length, "strlen"}, {each.compare, "no_such_function"}});
    EXPECT_NE(each.length, nullptr);
    EXPECT_EQ(each.compare, nullptr);
}

TEST(CommandTable, RunsACommandByItsWord)
{
    const auto ran = [](std::istringstream& words, std::ostream& out) {
        out << "ran " << restOfLine(words);
        return true;
    };
    std::istringstream words("  the rest");
    std::ostringstream out;
    EXPECT_TRUE(runCommand({{"first", ran}, {"second", ran}}, "second", words, out));
    EXPECT_EQ(out.str(), "ran the rest");
    // An unknown word returns false and runs no handler, which lets a caller try another table.
    EXPECT_FALSE(runCommand({{"first", ran}}, "third", words, out));
}

TEST(CommandTable, NumbersTakeTheirFallbackOnlyAtTheLineEnd)
{
    const struct {
        const char* line;
        unsigned fallback;
        unsigned read;
    } cases[] = {
        {"7", 255, 7},
        {"", 255, 255},
        {"  ", 3, 3},
        // A word that is no number reads as 0, as the stream's extraction has it.
        {"x", 255, 0},
    };
    // A line of blanks counts as ended and gives the fallback 3, while "x" gives 0 and not its
    // fallback 255, because a word is there.
    for (const auto& c : cases) {
        std::istringstream words(c.line);
        EXPECT_EQ(readNumber(words, c.fallback), c.read) << '"' << c.line << '"';
    }
}

TEST(CommandTable, AddressesAreReadMostSignificantByteFirst)
{
    std::istringstream words("11:22:33:44:55:6f rest");
    std::ostringstream out;
    bdAddr address{};
    ASSERT_TRUE(readAddress(words, address, out, "pim connect"));
    // The bytes are stored in reverse of the text: the last pair, 6f, comes first and 11 sixth.
    // The seventh byte, 0x20, is not in the text; the reader sets it.
    const uint8_t expected[7] = {0x6f, 0x55, 0x44, 0x33, 0x22, 0x11, 0x20};
    EXPECT_EQ(std::memcmp(address.addr, expected, sizeof expected), 0);
    EXPECT_EQ(formatAddress(address), "11:22:33:44:55:6F");
    EXPECT_TRUE(out.str().empty());

    // Nothing, five pairs, a trailing letter and a plain word are all refused: the whole word has
    // to be an address. The reply starts with the command name passed in.
    for (const char* line : {"", "11:22:33:44:55", "11:22:33:44:55:66x", "phone"}) {
        std::istringstream bad(line);
        std::ostringstream reply;
        EXPECT_FALSE(readAddress(bad, address, reply, "pim connect")) << line;
        EXPECT_EQ(reply.str(), "pim connect: address as 11:22:33:44:55:66\n");
    }
    std::istringstream none("");
    std::ostringstream reply;
    EXPECT_FALSE(readAddress(none, address, reply, "spp connect", kDeviceAddressUsage));
    EXPECT_EQ(reply.str(), "spp connect: give a device address\n");
}

TEST(CommandTable, ServiceIdsHexBytesAndReplies)
{
    std::istringstream words("64 2 0a ff 1");
    QUENTA_ServiceId id{};
    ASSERT_TRUE(readServiceId(words, id));
    EXPECT_EQ(id.service, 64u);
    EXPECT_EQ(id.id, 2);
    // Continues on the same stream after the id's two numbers and reads to the end of the line;
    // the single digit 1 becomes the byte 0x01.
    const std::vector<uint8_t> bytes = readHexBytes(words);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x0a, 0xff, 0x01}));
    std::istringstream onlyType("64");
    EXPECT_FALSE(readServiceId(onlyType, id));

    std::ostringstream line;
    writeHexBytes(line, bytes.data(), bytes.size());
    line << ' ' << 10;
    EXPECT_EQ(line.str(), " 0a ff 01 10") << "the stream is decimal again after the bytes";

    std::ostringstream out;
    reply(out, "call dial", QJSTATUS_NOT_SUPPORTED);
    EXPECT_EQ(out.str(), "call dial: " + std::to_string(QJSTATUS_NOT_SUPPORTED) + "\n");
    out.str("");
    // replyNamed prints a status by name, so the names are bound first; reply above needs no
    // binding, as it prints the number.
    ASSERT_TRUE(bindStatusNames(loaded()));
    replyNamed(out, "init", QJSTATUS_OK);
    EXPECT_EQ(out.str(), "init: QJSTATUS_OK\n");
    out.str("");
    // Returns true although nothing was run, so a handler can return this result to say that its
    // command was recognised and answered.
    EXPECT_TRUE(replyNoScriptedPhone(out, "gateway"));
    EXPECT_EQ(out.str(), "gateway: the library has no scripted phone\n");
}

} // namespace
} // namespace quenta::host
