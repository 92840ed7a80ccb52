// The media service's cover art against the stack kit's cover-art client and the scripted
// phone's image service: thumbnails and images with the variant the preferences choose and the
// descriptor that asks for it, aborts at each step, busy and refused requests, reconnection,
// the phone's transport loss and authentication, and the object buffer's growth and cap with
// results that stay the application's until it releases them.

#include "bt-stack/quenta/media/tests/MediaFixture.h"

#include <stackkit/bip.h>
#include <stackkit/bip_control.h>
#include <stackkit/browsing_control.h>
#include <stackkit/player_control.h>

#include <quenta/quenta_service.h>

#include <fstream>
#include <iterator>
#include <string>

namespace quenta::test {
namespace {

// Seven characters, the length the first test cuts a longer handle down to. The literal in
// properties() and several expected strings repeat it, so a change here must be made there as
// well.
constexpr const char* kHandle = "1000001";

// One delivered result, copied out of the service's record so that tests can compare it after the
// record has been released. The record pointer is set only while keepRecords is on; otherwise it
// is null and the copied fields are what remains.
struct ArtResult {
    uint32_t fid;
    uint32_t status;
    uint16_t aborted;
    std::string handle;
    uint32_t encoding;
    Bytes data;
    QUENTA_MediaArtData* record; // the application's until released
};

// Filled by the event callback and read by the test body, both under eventsMutex, the same mutex
// clearEvents() takes for mediaEvents. keepRecords is read by the callback without that mutex, so
// a test sets it before it sends a request.
std::vector<ArtResult> artResults;
bool keepRecords = false;

// Cover-art results are taken here; every other event goes to the media service's recorder.
void onArtEvent(uint32_t event, uint32_t service, uint32_t fid, void* param)
{
    // The cast alone reads nothing. The condition below tests event, service and null first, and
    // its short-circuit keeps data->kind from being read when param is null or belongs to another
    // event.
    const auto* data = static_cast<const QJMEDIA_MediaData*>(param);
    if (event != QUENTA_EVENT_SERVICE_DATA || service != QUENTA_SERVICE_MEDIA_AUDIO || param == nullptr ||
        data->kind != QJMEDIA_DATA_COVER_ART) {
        onMediaEvent(event, service, fid, param);
        return;
    }
    auto* record = static_cast<QUENTA_MediaArtData*>(data->pData);
    // Everything is copied before the release further down, after which the record may not be
    // read. strnlen stops at 8, so a handle that filled its field without a NUL would not be read
    // past it.
    ArtResult r{fid, record->status, record->aborted, std::string(record->imgHandle, strnlen(record->imgHandle, 8)),
                record->encoding, Bytes(record->pData, record->pData + record->dataLength), nullptr};
    if (keepRecords) {
        r.record = record;
    } else {
        // Gives the record back at once, and before eventsMutex is taken, so the library is not
        // called with the lock held.
        QUENTA_ServiceDataRelease(data->id, record);
    }
    std::lock_guard<std::mutex> lock(eventsMutex);
    artResults.push_back(std::move(r));
}

std::vector<ArtResult> results()
{
    // Returns a copy made under the lock, so a caller can walk it while further results arrive.
    // Each call is a new snapshot: two calls in one test may differ if a get is still running.
    std::lock_guard<std::mutex> lock(eventsMutex);
    return artResults;
}

// The completions of cover-art functions.
std::vector<MediaEvent> completions()
{
    std::vector<MediaEvent> found;
    for (const MediaEvent& e : events(QUENTA_EVENT_FUNCTION_COMPLETE)) {
        // Relies on the cover-art function ids lying next to each other, with the thumbnail get
        // lowest and the abort highest. An id added outside that span would not be counted here,
        // and waitResults() would wait for it in vain.
        if (e.fid >= QUENTA_MEDIA_FID_ART_GET_THUMBNAIL && e.fid <= QUENTA_MEDIA_FID_ART_ABORT) {
            found.push_back(e);
        }
    }
    return found;
}

Bytes fixture(const std::string& name)
{
    // Opened as binary so that the image bytes come through unchanged. A file that cannot be
    // opened yields no bytes and no error here; a test then notices it in its comparison with the
    // received data.
    std::ifstream in(std::string(QUENTA_MEDIA_FIXTURES) + "/art/" + name, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes textBytes(const std::string& text)
{
    // Adds no terminating NUL; a test that expects one on the wire appends it itself.
    return Bytes(text.begin(), text.end());
}

std::string phoneRequests()
{
    // Zeroed so that the text is terminated even when nothing is written. The log gathers
    // requests, one per line, across a whole test, and clearEvents() does not empty it. A search
    // for a request is therefore conclusive only if no earlier step of the test sent the same one.
    char text[4096] = {};
    STACKKIT_BipReceived(kPhone, text, sizeof text);
    return text;
}

Bytes lastDescriptor()
{
    // Starts with room for 512 bytes and is then cut to the length the kit reports. An empty
    // result is how the tests recognise a get that sent no descriptor.
    Bytes out(512);
    out.resize(STACKKIT_BipLastDescriptor(kPhone, out.data(), static_cast<U32>(out.size())));
    return out;
}

// The defaults suit properties, native images and thumbnails, which are found by handle and kind.
// A variant also needs the encoding and the pixel size under which the descriptor will ask for it.
void setObject(char kind, const Bytes& data, const char* encoding = "", uint16_t w = 0, uint16_t h = 0,
               const char* handle = kHandle)
{
    STACKKIT_BipSetObject(kPhone, handle, kind, encoding, w, h, data.data(), static_cast<U32>(data.size()));
}

std::string properties(const std::string& elements)
{
    // The handle attribute stays the same whichever handle the document is stored under. The
    // variant test stores it under other handles and still expects its choices, so the choice may
    // not depend on this attribute.
    return "<image-properties version=\"1.0\" handle=\"1000001\">\n" + elements + "</image-properties>\n";
}

// Each test starts with no results, a reset kit and a phone that serves images. The usual course
// is serveStandard(), artUp(), a request, waitResults() and then checks on results(), with
// clearEvents() before the next request.
class Art : public MediaFixture {
protected:
    static void SetUpTestSuite()
    {
        MediaFixture::SetUpTestSuite();
        // Set after the base class has done its part, so nothing in that setup can replace this
        // handler. Events that are not cover art still reach the base's recorder through
        // onArtEvent().
        CallLibrary::otherServices = onArtEvent;
    }

    void SetUp() override
    {
        MediaFixture::SetUp();
        {
            std::lock_guard<std::mutex> lock(eventsMutex);
            artResults.clear();
        }
        keepRecords = false;
        STACKKIT_BipReset();
        STACKKIT_BrowseReset();
        // Comes after the reset, which would otherwise undo it. The folder-change test likewise
        // turns serving on again after each of its own resets.
        STACKKIT_BipServe(kPhone, TRUE);
    }

    void TearDown() override
    {
        // Held records go back before the base class tears down, while the service they belong to
        // can still take them. The loop walks a copy, so eventsMutex is not held during the
        // releases.
        for (const ArtResult& r : results()) {
            if (r.record != nullptr) {
                QUENTA_ServiceDataRelease(kMedia, r.record);
            }
        }
        MediaFixture::TearDown();
        STACKKIT_BipReset();
        STACKKIT_BrowseReset();
    }

    static bool artConnected()
    {
        // Only the newest update counts: after connected, disconnected, connected this is true
        // again. With no update recorded both this and artDisconnected() are false, so neither can
        // stand in for the negation of the other.
        const std::vector<MediaEvent> art = updates(QJMEDIA_UPDATE_COVER_ART);
        return !art.empty() && art.back().value == QJMEDIA_COVER_ART_CONNECTED;
    }

    static bool artDisconnected()
    {
        const std::vector<MediaEvent> art = updates(QJMEDIA_UPDATE_COVER_ART);
        return !art.empty() && art.back().value == QJMEDIA_COVER_ART_DISCONNECTED;
    }

    // The phone streams, its control channel comes up and the application opens browsing, which
    // brings the imaging channel.
    void artUp(QJMEDIA_ServiceSettings settings = defaults())
    {
        // The order matters: the phone needs a service to open to, and browsing needs the control
        // channel, since the imaging channel follows browsing. A failed assertion below leaves
        // this helper only, and the calling test runs on with the failure recorded.
        create(settings);
        phoneOpens();
        openBrowsing();
        ASSERT_TRUE(advanceUntil(artConnected));
        awaitBringUp();
    }

    // Waits for `n` results with their completions; the callers stop when they are not there.
    static bool waitResults(size_t n)
    {
        // A get reports twice, once with its data and once with its completion, so both counts
        // must be reached. `n` counts from the last clearEvents(), so a second get without
        // clearing waits for 2. Settling afterwards lets a surplus event arrive, which gives
        // checks for exactly one completion their meaning.
        const bool arrived = waitFor([n] { return results().size() >= n && completions().size() >= n; });
        settle();
        return arrived;
    }

    static void serveStandard()
    {
        // The same handle carries four objects with different contents, so comparing the received
        // bytes is enough to tell which one the service asked for.
        setObject(STACKKIT_BIP_PROPERTIES, fixture("properties.xml"));
        setObject(STACKKIT_BIP_NATIVE, fixture("image-1280x960.jpg"));
        setObject(STACKKIT_BIP_VARIANT, fixture("image-160x120.jpg"), "JPEG", 160, 120);
        setObject(STACKKIT_BIP_THUMBNAIL, fixture("thumbnail.jpg"));
    }

    static QJSTATUS_t image(uint32_t format, uint16_t w, uint16_t h, const char* handle = kHandle)
    {
        const QUENTA_MediaArtImageFormat f{format, w, h};
        return QJMEDIA_ArtGetImage(kMedia, handle, &f);
    }

    // The track-changed notification is registered: the playing track's identifier is known.
    static bool trackRegistered()
    {
        STACKKIT_PlayerState state{};
        STACKKIT_PlayerGetState(kPhone, &state);
        // The phone's mask has one bit per notification, placed one below the AVRCP event number:
        // track changed is event 2, hence bit 1.
        return (state.registered & (1u << 1)) != 0;
    }

    // The imaging channel's connects the phone received.
    static size_t imagingConnects()
    {
        const std::string text = phoneRequests();
        size_t n = 0;
        // The text is matched at the start of a line only, because "DISCONNECT\n" contains
        // "CONNECT\n" too. In "CONNECT\nDISCONNECT\n" the match at 0 counts, the one at 11 follows
        // an 'S' and does not, so the answer is 1. A "CONNECT digest" line is not matched at all.
        for (size_t at = text.find("CONNECT\n"); at != std::string::npos; at = text.find("CONNECT\n", at + 1)) {
            n += at == 0 || text[at - 1] == '\n' ? 1 : 0;
        }
        return n;
    }

    // Empties both lists under one lock, so that the next waitResults(1) cannot be met by an
    // earlier get. It also drops the record pointers that TearDown() needs for its releases, so it
    // does not belong in a test that holds records.
    static void clearEvents()
    {
        std::lock_guard<std::mutex> lock(eventsMutex);
        mediaEvents.clear();
        artResults.clear();
    }
};

TEST_F(Art, TheThumbnailArrivesWithItsHandleAndCompletion)
{
    serveStandard();
    artUp();
    EXPECT_NE(phoneRequests().find("CONNECT\n"), std::string::npos);
    // A handle of more than seven characters keeps its first seven.
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, "10000019"), QJSTATUS_OK);
    ASSERT_TRUE(waitResults(1));
    const ArtResult r = results()[0];
    EXPECT_EQ(r.fid, QUENTA_MEDIA_FID_ART_GET_THUMBNAIL);
    EXPECT_EQ(r.status, QJSTATUS_OK);
    EXPECT_EQ(r.aborted, 0);
    // The result names the shortened handle, not the eight characters that were passed in, and the
    // phone's log below shows the same seven.
    EXPECT_EQ(r.handle, kHandle);
    EXPECT_EQ(r.encoding, QJMEDIA_ART_ENCODING_JPEG);
    EXPECT_EQ(r.data, fixture("thumbnail.jpg"));
    ASSERT_EQ(completions().size(), 1u);
    EXPECT_EQ(completions()[0].fid, QUENTA_MEDIA_FID_ART_GET_THUMBNAIL);
    EXPECT_EQ(completions()[0].status, QJSTATUS_OK);
    EXPECT_NE(phoneRequests().find("GET x-bt/img-thm 1000001\n"), std::string::npos);
}

TEST_F(Art, TheSmallVariantIsChosenOverTheLargeNativeImage)
{
    serveStandard();
    artUp();
    // Both formats must lead to the same variant: under a maximum of 160x120 the native 1280x960
    // is too large, and with any size allowed the variant lies nearer the preferred size.
    for (uint32_t format : {QUENTA_MEDIA_ART_FORMAT_MAX_SIZE, QUENTA_MEDIA_ART_FORMAT_ANY_SIZE}) {
        ASSERT_EQ(image(format, 160, 120), QJSTATUS_OK) << format;
        ASSERT_TRUE(waitResults(1));
        const ArtResult r = results()[0];
        EXPECT_EQ(r.fid, QUENTA_MEDIA_FID_ART_GET_IMAGE);
        EXPECT_EQ(r.status, QJSTATUS_OK) << format;
        EXPECT_EQ(r.encoding, QJMEDIA_ART_ENCODING_JPEG);
        EXPECT_EQ(r.data, fixture("image-160x120.jpg")) << format;
        // The descriptor, byte for byte, with its terminating NUL.
        const std::string text = "<image-descriptor version=\"1.0\">\r\n\t<image encoding=\"JPEG\" pixel=\"160*120\" "
                                 "/>\r\n</image-descriptor>";
        Bytes expected = textBytes(text);
        expected.push_back(0);
        EXPECT_EQ(lastDescriptor(), expected);
        // 98 bytes in all: 4 for "JPEG", 7 for "160*120" and 87 for the fixed text with its NUL.
        EXPECT_EQ(expected.size(), 87u + 4u + 7u);
        clearEvents();
    }
    // Without preferences the largest image in the best encoding: the native one, asked for
    // without a descriptor.
    ASSERT_EQ(QJMEDIA_ArtGetImage(kMedia, kHandle, nullptr), QJSTATUS_OK);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].data, fixture("image-1280x960.jpg"));
    // The two gets before this one did send a descriptor, so an empty one shows that the kit
    // reports the latest get and that this get sent none.
    EXPECT_TRUE(lastDescriptor().empty());
}

TEST_F(Art, VariantChoiceFollowsPreferencesPropertiesAndFormats)
{
    // Each row is one properties document with one preference, and the expected choice. Encoding
    // outranks size: a PNG of exactly 160x120 loses to a 1280x960 JPEG when any size will do, and
    // an unknown encoding loses to a known one even if it fits better, as BMP 100*75 against TIFF
    // 160*120.
    struct Case {
        const char* what;
        // In a range such as "40**-400*300" the missing height follows from the ratio of the top
        // size: width 200 gives 200 * 300 / 400 = 150, which is why a minimum of 200x150 expects
        // "200*150". Ranges with both ends given, such as "80*60-640*480", are fitted to the
        // preference in the same way.
        const char* elements;
        // A maximum includes its own value: 1280x960 admits a native image of that size, while
        // 1000x1000 refuses it for its width. With a minimum of 800x600 a 640x480 native image is
        // below on both sides and is taken as it is. With 800x400 its height is not below, so that
        // rule does not apply, and as nothing reaches a width of 800 the answer is not found.
        uint32_t format;
        uint16_t w, h;
        // The three forms steer both the setup and the checks below. A pixel text makes the loop
        // store a variant of that size; the empty text and null store none.
        const char* descriptor; // the pixel asked for in the descriptor; "" native; nullptr nothing fits
        // Null wherever no variant is expected; it is read only for rows whose descriptor names a
        // pixel size. It holds the spelling that is sent, so the row offering "png" expects "PNG".
        const char* encoding;
    } cases[] = {
        {"a fixed JPEG variant under the maximum", "<native encoding=\"JPEG\" pixel=\"1280*960\"/>\n"
                                                   "<variant encoding=\"JPEG\" pixel=\"160*120\"/>\n",
         QUENTA_MEDIA_ART_FORMAT_MAX_SIZE, 160, 120, "160*120", "JPEG"},
        {"any size: the same encoding nearer the preferred width", "<native encoding=\"JPEG\" pixel=\"1280*960\"/>\n"
                                                                   "<variant encoding=\"JPEG\" pixel=\"160*120\"/>\n",
         QUENTA_MEDIA_ART_FORMAT_ANY_SIZE, 160, 120, "160*120", "JPEG"},
        {"a PNG variant of the size loses to the native JPEG", "<native encoding=\"JPEG\" pixel=\"1280*960\"/>\n"
                                                               "<variant encoding=\"PNG\" pixel=\"160*120\"/>\n",
         QUENTA_MEDIA_ART_FORMAT_ANY_SIZE, 160, 120, "", nullptr},
        {"a PNG range fitted to the maximum", "<native encoding=\"JPEG\" pixel=\"1280*960\"/>\n"
                                              "<variant encoding=\"png\" pixel=\"80*60-640*480\"/>\n",
         QUENTA_MEDIA_ART_FORMAT_MAX_SIZE, 160, 120, "160*120", "PNG"},
        {"larger preferences than the native image: the native form", "<native encoding=\"JPEG\" pixel=\"640*480\"/>\n"
                                                                     "<variant encoding=\"JPEG\" pixel=\"40**-400*300\"/>\n",
         QUENTA_MEDIA_ART_FORMAT_MIN_SIZE, 800, 600, "", nullptr},
        {"a range entirely below the minimum", "<native encoding=\"JPEG\" pixel=\"640*480\"/>\n"
                                               "<variant encoding=\"JPEG\" pixel=\"40**-400*300\"/>\n",
         QUENTA_MEDIA_ART_FORMAT_MIN_SIZE, 800, 400, nullptr, nullptr},
        {"a fixed-aspect range meets the minimum nearer than the native", "<native encoding=\"GIF\" pixel=\"640*480\"/>\n"
                                                                          "<variant encoding=\"GIF\" pixel=\"40**-400*300\"/>\n",
         QUENTA_MEDIA_ART_FORMAT_MIN_SIZE, 200, 150, "200*150", "GIF"},
        {"the native JPEG beats a GIF range at the minimum", "<native encoding=\"JPEG\" pixel=\"640*480\"/>\n"
                                                             "<variant encoding=\"GIF\" pixel=\"40**-400*300\"/>\n",
         QUENTA_MEDIA_ART_FORMAT_MIN_SIZE, 200, 150, "", nullptr},
        {"native only, larger than the maximum: nothing", "<native encoding=\"JPEG\" pixel=\"1280*960\"/>\n",
         QUENTA_MEDIA_ART_FORMAT_MAX_SIZE, 1000, 1000, nullptr, nullptr},
        {"native only, within the preferences", "<native encoding=\"JPEG\" pixel=\"1280*960\"/>\n",
         QUENTA_MEDIA_ART_FORMAT_MAX_SIZE, 1280, 960, "", nullptr},
        {"no native element: the native form", "<variant encoding=\"JPEG\" pixel=\"160*120\"/>\n",
         QUENTA_MEDIA_ART_FORMAT_MAX_SIZE, 160, 120, "", nullptr},
        {"an unknown encoding alone is no choice", "<native encoding=\"JPEG\" pixel=\"1280*960\"/>\n"
                                                   "<variant encoding=\"TIFF\" pixel=\"160*120\"/>\n",
         QUENTA_MEDIA_ART_FORMAT_MAX_SIZE, 160, 120, nullptr, nullptr},
        {"an unknown encoding never beats a known one", "<native encoding=\"JPEG\" pixel=\"1280*960\"/>\n"
                                                        "<variant encoding=\"TIFF\" pixel=\"160*120\"/>\n"
                                                        "<variant encoding=\"BMP\" pixel=\"100*75\"/>\n",
         QUENTA_MEDIA_ART_FORMAT_MAX_SIZE, 160, 120, "100*75", "BMP"},
        {"a native size of 0 gives no ratio: only fixed variants", "<native encoding=\"JPEG\" pixel=\"0*0\"/>\n"
                                                                    "<variant encoding=\"PNG\" pixel=\"80*60-640*480\"/>\n"
                                                                    "<variant encoding=\"GIF\" pixel=\"0*120\"/>\n",
         QUENTA_MEDIA_ART_FORMAT_ANY_SIZE, 0, 0, nullptr, nullptr},
        {"a range with a zero top is rejected", "<native encoding=\"JPEG\" pixel=\"640*480\"/>\n"
                                                "<variant encoding=\"PNG\" pixel=\"80**-0*0\"/>\n",
         QUENTA_MEDIA_ART_FORMAT_ANY_SIZE, 100, 100, "", nullptr},
        {"a cut element at the end of the bytes", "<native encoding=\"JPEG\" pixel=\"1280*960\"/>\n"
                                                  "<variant encoding=\"JPEG\" pixel=\"160*1",
         QUENTA_MEDIA_ART_FORMAT_MAX_SIZE, 1280, 960, "", nullptr},
    };
    artUp();
    // Each case under a handle of its own number.
    int n = 0;
    for (const Case& c : cases) {
        // Runs from 1000100 to 1000115 over the sixteen rows, so it keeps the seven characters a
        // handle may have. Separate handles keep an object stored for one row from answering
        // another.
        const std::string handle = std::to_string(1000100 + n++);
        std::string xml = properties(c.elements);
        // properties() would append its closing tag after the cut, and the bytes would no longer
        // end inside the element. The row is found by its description, so rewording that text in
        // the table means rewording it here too.
        if (std::string(c.what) == "a cut element at the end of the bytes") {
            xml = std::string("<image-properties version=\"1.0\">\n") + c.elements;
        }
        setObject(STACKKIT_BIP_PROPERTIES, textBytes(xml), "", 0, 0, handle.c_str());
        // The bodies are plain markers, "native" here and the pixel text for a variant, so the
        // received bytes name the object that was pulled. The native form is stored for each row,
        // even where nothing should fit, so a wrong pull of it would show up as data.
        setObject(STACKKIT_BIP_NATIVE, textBytes("native"), "", 0, 0, handle.c_str());
        if (c.descriptor != nullptr && *c.descriptor != 0) {
            const std::string pixel = c.descriptor;
            // Splits at the first '*': "160*120" has it at index 3, which gives 160 before it and
            // 120 after it.
            const uint16_t w = static_cast<uint16_t>(std::stoi(pixel.substr(0, pixel.find('*'))));
            const uint16_t h = static_cast<uint16_t>(std::stoi(pixel.substr(pixel.find('*') + 1)));
            setObject(STACKKIT_BIP_VARIANT, textBytes(c.descriptor), c.encoding, w, h, handle.c_str());
        }
        ASSERT_EQ(image(c.format, c.w, c.h, handle.c_str()), QJSTATUS_OK) << c.what;
        ASSERT_TRUE(waitResults(1));
        const ArtResult r = results()[0];
        if (c.descriptor == nullptr) {
            // Finding no fitting image is reported as an ordinary result with a status and no
            // bytes. The request itself was accepted, since the choice can be made only after the
            // properties have arrived.
            EXPECT_EQ(r.status, QJSTATUS_NOT_FOUND) << c.what;
            EXPECT_EQ(r.encoding, QJMEDIA_ART_ENCODING_NATIVE) << c.what;
            EXPECT_TRUE(r.data.empty()) << c.what;
        } else if (*c.descriptor == 0) {
            EXPECT_EQ(r.status, QJSTATUS_OK) << c.what;
            EXPECT_EQ(r.data, textBytes("native")) << c.what;
            EXPECT_TRUE(lastDescriptor().empty()) << c.what;
        } else {
            EXPECT_EQ(r.status, QJSTATUS_OK) << c.what;
            EXPECT_EQ(r.data, textBytes(c.descriptor)) << c.what;
            const Bytes descriptor = lastDescriptor();
            const std::string sent(descriptor.begin(), descriptor.end());
            // Looks for encoding and pixel as one piece, so that both must belong to the same
            // image element. The exact bytes around them are covered by the test above.
            EXPECT_NE(sent.find(std::string("encoding=\"") + c.encoding + "\" pixel=\"" + c.descriptor + "\""),
                      std::string::npos)
                << c.what << ": " << sent;
        }
        clearEvents();
    }
}

TEST_F(Art, RequestsAreRefusedWhileDownAndBusyWhileOneIsOut)
{
    create();
    EXPECT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_NO_CONNECTION) << "no control channel";
    phoneOpens();
    openBrowsing();
    ASSERT_TRUE(advanceUntil(artConnected));
    serveStandard();
    // Set before the request so that the get stays unfinished at the phone, which keeps the
    // service busy for the checks that follow.
    STACKKIT_BipStallNext(kPhone);
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_OK);
    // One get at a time, whatever its kind: an image request is refused while a thumbnail is under
    // way.
    EXPECT_EQ(QJMEDIA_ArtGetImage(kMedia, kHandle, nullptr), QJSTATUS_BUSY) << "queued or running";
    settle();
    EXPECT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_BUSY) << "running at the phone";
    EXPECT_EQ(QJMEDIA_ArtAbort(kMedia), QJSTATUS_OK);
    // Waiting for the aborted get to be reported first is what makes the next abort find nothing;
    // before that it could still meet the running get.
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(QJMEDIA_ArtAbort(kMedia), QJSTATUS_NO_ACTION) << "nothing left to abort";

    // The phone closes the imaging channel: requests answer no connection.
    STACKKIT_BipDrop(kPhone, 0x13, 0);
    ASSERT_TRUE(advanceUntil(artDisconnected));
    EXPECT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QJMEDIA_ArtAbort(kMedia), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QJMEDIA_ArtGetThumbnail(QUENTA_ServiceId{1, QUENTA_SERVICE_MEDIA_AUDIO}, kHandle),
              QJSTATUS_NO_CONNECTION);
}

TEST_F(Art, AbortsEndTheGetAtEachStep)
{
    serveStandard();
    artUp();
    // An abort that takes effect yields a single completion, and it carries the abort's function
    // id, not the get's. The get still delivers its result, with status OK and the aborted mark
    // set.
    const auto abortedResult = [] {
        ASSERT_TRUE(waitResults(1));
        const ArtResult r = results()[0];
        EXPECT_EQ(r.status, QJSTATUS_OK);
        EXPECT_EQ(r.aborted, 1);
        const std::vector<MediaEvent> done = completions();
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].fid, QUENTA_MEDIA_FID_ART_ABORT);
        EXPECT_EQ(done[0].status, QJSTATUS_OK);
    };

    // During the properties: only marked; their end ends the get, and no image is pulled.
    STACKKIT_BipSetChunkSize(64);
    STACKKIT_BipStallAfter(kPhone, 1);
    ASSERT_EQ(QJMEDIA_ArtGetImage(kMedia, kHandle, nullptr), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return phoneRequests().find("x-bt/img-properties") != std::string::npos; }));
    settle();
    // Taken just before the abort and compared right after it, because the kit's call count may
    // already hold calls from earlier tests.
    const uint32_t aborts = STACKKIT_CallCount("AVRCP_CtCoverArtAbort");
    EXPECT_EQ(QJMEDIA_ArtAbort(kMedia), QJSTATUS_OK);
    EXPECT_EQ(STACKKIT_CallCount("AVRCP_CtCoverArtAbort"), aborts) << "the properties run to their end";
    STACKKIT_BipResume(kPhone);
    abortedResult();
    // Conclusive because no earlier step of this test pulled an image, and the phone's log has
    // been kept since the start.
    EXPECT_EQ(phoneRequests().find("x-bt/img-img"), std::string::npos);
    clearEvents();

    // During the pull: the phone is told to stop.
    STACKKIT_BipStallNext(kPhone);
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return phoneRequests().find("x-bt/img-thm") != std::string::npos; }));
    settle();
    EXPECT_EQ(QJMEDIA_ArtAbort(kMedia), QJSTATUS_OK);
    abortedResult();
    EXPECT_NE(phoneRequests().find("ABORT\n"), std::string::npos);
    clearEvents();

    // Right after the request, before or as it starts. In the moment between the get's move to
    // its transfer and the kit's start of the pull, the kit refuses the abort: then the get ends
    // as usual, with the whole thumbnail.
    ASSERT_TRUE(waitFor(librarySettled));
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_OK);
    // Both answers are valid, depending on how far the get has come, so the test follows the
    // answer it receives. If the abort is refused, the result must be complete and unmarked.
    if (QJMEDIA_ArtAbort(kMedia) == QJSTATUS_OK) {
        abortedResult();
    } else {
        ASSERT_TRUE(waitResults(1));
        EXPECT_EQ(results()[0].aborted, 0);
        EXPECT_EQ(results()[0].data, fixture("thumbnail.jpg"));
    }
    clearEvents();

    // The next request runs as usual.
    STACKKIT_BipSetChunkSize(4096);
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_OK);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].data, fixture("thumbnail.jpg"));
    EXPECT_EQ(results()[0].aborted, 0);
}

TEST_F(Art, LargeObjectsGrowTheBufferUpToTheCap)
{
    QJMEDIA_ServiceSettings settings = defaults();
    EXPECT_EQ(settings.artMaxObjectSize, QJMEDIA_ART_DEFAULT_MAX_OBJECT);
    settings.artMaxObjectSize = 1200000;
    // 1,100,000 bytes stay below the cap of 1,200,000 set above and need 19 chunks of 60,000.
    Bytes big(1100000);
    for (size_t i = 0; i < big.size(); ++i) {
        // Multiplying by 7 alone would repeat every 256 bytes; adding i / 251 shifts the pattern
        // as it goes. Byte 0 is 0 and byte 60,000 is (160 + 239) mod 256 = 143, so a chunk written
        // to its neighbour's place while the buffer grows would not compare equal.
        big[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }
    setObject(STACKKIT_BIP_THUMBNAIL, big);
    // 1,260,001 bytes: 20 chunks of 60,000 reach the cap exactly, the 21st passes it, and one byte
    // is left for a last chunk. The stall after 21 chunks below holds that byte back, so the get
    // cannot finish by itself before it is stopped.
    setObject(STACKKIT_BIP_THUMBNAIL, Bytes(1200000 + 60001, 0x5A), "", 0, 0, "2000002");
    STACKKIT_BipSetChunkSize(60000);
    artUp(settings);
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_OK);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].status, QJSTATUS_OK);
    EXPECT_TRUE(results()[0].data == big) << "an object above twice the first buffer, whole";
    clearEvents();

    // Above the cap: the operation ends with an error when the chunk that passes it arrives, and
    // the phone, which holds its last chunk back, is told to stop.
    STACKKIT_BipStallAfter(kPhone, 21);
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, "2000002"), QJSTATUS_OK);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].status, QJSTATUS_ERROR);
    EXPECT_TRUE(results()[0].data.empty());
    EXPECT_NE(phoneRequests().find("ABORT\n"), std::string::npos);
    // The service stopped this get by itself, so the completion bears the get's own id and the
    // error; an abort by the application would be reported under the abort's id.
    ASSERT_EQ(completions().size(), 1u);
    EXPECT_EQ(completions()[0].fid, QUENTA_MEDIA_FID_ART_GET_THUMBNAIL);
    EXPECT_EQ(completions()[0].status, QJSTATUS_ERROR);
    clearEvents();

    // The kit's answer to that abort ends nothing else.
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_OK);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].status, QJSTATUS_OK);
    EXPECT_EQ(results()[0].data.size(), big.size());
}

TEST_F(Art, AResultStaysTheApplicationsUntilItIsReleased)
{
    serveStandard();
    artUp();
    // Must be on before the request, because the callback decides on arrival whether to keep or
    // release a record. This test never releases the two records; TearDown() does.
    keepRecords = true;
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_OK);
    ASSERT_TRUE(waitResults(1));
    ASSERT_EQ(image(QUENTA_MEDIA_ART_FORMAT_MAX_SIZE, 160, 120), QJSTATUS_OK);
    // Two, not one: the list is not cleared between the gets, because clearing it would lose the
    // first record's pointer.
    ASSERT_TRUE(waitResults(2));
    const std::vector<ArtResult> held = results();
    ASSERT_EQ(held.size(), 2u);
    ASSERT_NE(held[0].record, nullptr);
    // The later operations wrote elsewhere: the first record's bytes are still the thumbnail's.
    EXPECT_EQ(Bytes(held[0].record->pData, held[0].record->pData + held[0].record->dataLength),
              fixture("thumbnail.jpg"));
    EXPECT_EQ(Bytes(held[1].record->pData, held[1].record->pData + held[1].record->dataLength),
              fixture("image-160x120.jpg"));
}

TEST_F(Art, ThePhonesTransportLossEndsTheRunningPull)
{
    serveStandard();
    artUp();
    STACKKIT_BipStallNext(kPhone);
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_OK);
    // Waits until the phone has the request, so that the loss hits a pull in progress and not one
    // still queued.
    ASSERT_TRUE(waitFor([] { return phoneRequests().find("x-bt/img-thm") != std::string::npos; }));
    settle();
    STACKKIT_BipDrop(kPhone, 0x08, 0x08);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].status, QJSTATUS_NO_CONNECTION);
    ASSERT_TRUE(advanceUntil(artDisconnected));
    EXPECT_TRUE(events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty()) << "the stream and control channel stay";
    EXPECT_TRUE(waitFor([] { return lib().logHas("Disconnected TP from cover art channel"); }));
}

TEST_F(Art, TheImagingChannelGoesWithTheControlChannel)
{
    // An AVRCP-only phone: its service is reported disconnected once the imaging channel is gone.
    QJMEDIA_ServiceSettings settings = defaults();
    // With audio streaming off, the control channel is the service's only other link, so losing it
    // must end the service. That is why the phone connects AVRCP directly here instead of calling
    // phoneOpens().
    settings.a2dpEnabled = 0;
    create(settings);
    STACKKIT_AvrcpConnect(kPhone);
    openBrowsing();
    ASSERT_TRUE(advanceUntil(artConnected));
    STACKKIT_AvrcpDisconnect(kPhone, 0x13);
    ASSERT_TRUE(advanceUntil([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
    // Checked as soon as the service is reported gone, with no wait of its own: the imaging
    // channel's update has to come first.
    EXPECT_TRUE(artDisconnected());
    EXPECT_EQ(events(QUENTA_EVENT_SERVICE_DISCONNECTED).size(), 1u);
    EXPECT_FALSE(STACKKIT_BipConnected(kPhone));
}

TEST_F(Art, AnAuthenticationChallengeIsAnsweredWithoutPassword)
{
    // The answer carries no password: a phone that accepts the empty one connects.
    STACKKIT_BipSetPassword(kPhone, "");
    artUp();
    EXPECT_NE(phoneRequests().find("CONNECT digest\n"), std::string::npos);
    // The "CONNECT digest" line above is the answer as the phone saw it; the log entry shows the
    // service noticing the challenge.
    EXPECT_TRUE(waitFor([] { return lib().logHas("Cover-Art: Operation is requesting authentication"); }));
}

TEST_F(Art, WithoutAHandleThePlayingTracksHandleIsAsked)
{
    serveStandard();
    artUp();
    // The phone's player plays its first track, whose image handle is "1000001".
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, nullptr), QJSTATUS_OK);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].status, QJSTATUS_OK);
    EXPECT_EQ(results()[0].handle, kHandle);
    EXPECT_EQ(results()[0].data, fixture("thumbnail.jpg"));
    EXPECT_TRUE(waitFor([] { return lib().logHas("Continue getting current image"); }));

    // A track without an image handle, asked for without a handle and with an empty one.
    const STACKKIT_Track plain{"Plain", "Nobody", "None", "Ambient", 1, 1, 60000, nullptr, 0};
    STACKKIT_PlayerSetTracks(kPhone, &plain, 1);
    // The cast gives both list elements the type const char*; a bare nullptr beside "" would leave
    // the loop's list without a common type.
    for (const char* handle : {static_cast<const char*>(nullptr), ""}) {
        clearEvents();
        ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, handle), QJSTATUS_OK);
        ASSERT_TRUE(waitResults(1));
        EXPECT_EQ(results()[0].status, QJSTATUS_NOT_FOUND);
        EXPECT_EQ(results()[0].handle, "");
        ASSERT_EQ(completions().size(), 1u);
        EXPECT_EQ(completions()[0].status, QJSTATUS_NOT_FOUND);
    }
    EXPECT_TRUE(waitFor([] { return lib().logHas("Image handle was not found"); }));
}

TEST_F(Art, APhoneWithoutTheCoverArtFeatureEndsAGetWithoutHandle)
{
    // Its track attributes are asked without the image handle: the get ends, it does not wait.
    STACKKIT_AvrcpSetVersion(kPhone, 0x0106, 0x00C1);
    // The feature bits were changed above before artUp(), because the service has to learn them as
    // the phone connects. The imaging channel still comes up without the bit, as artUp() asserts.
    serveStandard();
    artUp();
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, nullptr), QJSTATUS_OK);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].status, QJSTATUS_NOT_FOUND);
}

TEST_F(Art, AChangeOfThePhonesUidsOpensTheImagingChannelAnew)
{
    serveStandard();
    artUp();
    const auto uidsRegistered = [] {
        STACKKIT_PlayerState state{};
        STACKKIT_PlayerGetState(kPhone, &state);
        return (state.registered & (1u << 11)) != 0;
    };
    // The phone can announce a change only to a registered listener. An AVRCP notification is used
    // up by one change, so the second change further down waits for the registration again.
    ASSERT_TRUE(advanceUntil(uidsRegistered));
    ASSERT_EQ(imagingConnects(), 1u);
    STACKKIT_PlayerSetUids(kPhone, 7);
    // Both conditions are needed: artConnected() alone would already hold from the first
    // connection, and the second connect request alone does not show that the channel came up.
    ASSERT_TRUE(advanceUntil([&] { return imagingConnects() == 2 && artConnected(); }));
    // The newest update is connected again by now, so this searches all recorded updates for the
    // disconnect in between.
    EXPECT_TRUE(waitFor([] { return hasUpdate(QJMEDIA_UPDATE_COVER_ART, QJMEDIA_COVER_ART_DISCONNECTED); }));
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_OK);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].data, fixture("thumbnail.jpg"));

    // A phone that refuses the channel: the reconnection gives up, and requests answer that
    // there is no connection.
    ASSERT_TRUE(advanceUntil(uidsRegistered));
    // Leaves the open channel as it is and takes effect on the next connect, which the change of
    // UIDs brings about.
    STACKKIT_BipServe(kPhone, FALSE);
    STACKKIT_PlayerSetUids(kPhone, 8);
    ASSERT_TRUE(advanceUntil([] { return lib().logHas("Cover art reconnection given up"); }));
    ASSERT_TRUE(waitFor(librarySettled));
    EXPECT_TRUE(artDisconnected());
    EXPECT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_NO_CONNECTION);
}

TEST_F(Art, TheImagingChannelOpensAndClosesWithBrowsing)
{
    serveStandard();
    // The kit's call counts are compared with this starting value, as earlier tests may have added
    // to them.
    const uint32_t connectsBefore = STACKKIT_CallCount("AVRCP_CtCoverArtConnect");
    create();
    phoneOpens();
    ASSERT_TRUE(advanceUntil(controlConnected));
    // Gives a connect that should not happen the time to happen, so that the unchanged count below
    // says something.
    settle();
    EXPECT_EQ(STACKKIT_CallCount("AVRCP_CtCoverArtConnect"), connectsBefore) << "not with the control channel";
    EXPECT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_NO_CONNECTION);

    openBrowsing();
    ASSERT_TRUE(advanceUntil(artConnected));
    EXPECT_TRUE(waitFor([] { return lib().logHas("Automatically connecting to COVER-ART"); }));

    // The application closes browsing: the imaging channel goes, the stream and control stay.
    const QUENTA_MediaControlAdv_t close{{QJMEDIA_ADV_BROWSE_CHANNEL, QJMEDIA_FID_BROWSE_DISCONNECT}, {0, 0}};
    ASSERT_EQ(QJMEDIA_MediaControlAdv(kMedia, close), QJSTATUS_OK);
    // This also records a disconnected update as the newest one; without it the later wait for
    // artConnected() would be met by the first connection.
    ASSERT_TRUE(advanceUntil(artDisconnected));
    settle();
    EXPECT_TRUE(waitFor([] { return lib().logHas("Automatically disconnecting to COVER-ART"); }));
    EXPECT_FALSE(STACKKIT_BipConnected(kPhone));
    EXPECT_TRUE(events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty());
    EXPECT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_NO_CONNECTION);

    // Browsing opened again brings it back.
    openBrowsing();
    ASSERT_TRUE(advanceUntil(artConnected));
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, kHandle), QJSTATUS_OK);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].data, fixture("thumbnail.jpg"));
}

TEST_F(Art, AnAvrcp15PhoneBrowsesWithoutTheImagingChannel)
{
    // The features include the bit that the folder-change test drops for its phone without cover
    // art, so here it is the version, 1.5, that keeps the channel closed.
    STACKKIT_AvrcpSetVersion(kPhone, 0x0105, 0x01C1);
    const uint32_t connectsBefore = STACKKIT_CallCount("AVRCP_CtCoverArtConnect");
    create();
    phoneOpens();
    openBrowsing();
    settle();
    EXPECT_EQ(STACKKIT_CallCount("AVRCP_CtCoverArtConnect"), connectsBefore);
    EXPECT_TRUE(updates(QJMEDIA_UPDATE_COVER_ART).empty());
}

TEST_F(Art, ATrackWithoutHandleIsLookedUpInTheNowPlayingList)
{
    serveStandard();
    artUp();
    // The track's own attributes carry no handle; its entry in the now-playing list does.
    ASSERT_TRUE(advanceUntil(trackRegistered));
    // A null image handle makes the track's own attributes answer without one, which forces the
    // detour through the now-playing list. The list entry below shares the track's UID, 1, so the
    // lookup can find it.
    const STACKKIT_Track plain{"Plain", "Nobody", "None", "Ambient", 1, 1, 60000, nullptr, 0};
    STACKKIT_PlayerSetTracks(kPhone, &plain, 1);
    STACKKIT_BrowseItem entry{};
    entry.uid = 1; // the playing track's
    entry.type = AVRCP_ITEM_MEDIA_ELEMENT;
    entry.name = "Plain";
    entry.imageHandle = kHandle;
    ASSERT_TRUE(STACKKIT_BrowseAddItem(kPhone, &entry));
    const QUENTA_MediaControlAdv_t add{{QJMEDIA_ADV_ADD_TO_NOW_PLAYING, QJMEDIA_SCOPE_FILE_SYSTEM}, {1, 0}};
    ASSERT_EQ(QJMEDIA_MediaControlAdv(kMedia, add), QJSTATUS_OK);
    // Spelled out in full because it means the fixture's function, which filters by function id,
    // and not the cover-art completions() of this file.
    ASSERT_TRUE(waitFor([] { return !quenta::test::completions(QJMEDIA_FID_BROWSE_ADD_TO_NOW_PLAYING).empty(); }));
    clearEvents();

    const uint32_t lookups = STACKKIT_CallCount("AVRCP_CtGetItemAttributes");
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, nullptr), QJSTATUS_OK);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].status, QJSTATUS_OK);
    EXPECT_EQ(results()[0].handle, kHandle);
    EXPECT_EQ(results()[0].data, fixture("thumbnail.jpg"));
    // Exactly one lookup for the get, measured against the count taken just before the request.
    EXPECT_EQ(STACKKIT_CallCount("AVRCP_CtGetItemAttributes"), lookups + 1);
    EXPECT_THAT(lib().logView(), zorv::test::Logged("Try with GetItemAttributes"));
    EXPECT_TRUE(quenta::test::completions(QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES).empty()) << "the lookup is the library's own";

    // A handle given as an empty string asks the track's attributes only.
    clearEvents();
    // Null and the empty string differ here: only null goes on to the list lookup, so the count
    // stays where the first get left it.
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, ""), QJSTATUS_OK);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results()[0].status, QJSTATUS_NOT_FOUND);
    EXPECT_EQ(STACKKIT_CallCount("AVRCP_CtGetItemAttributes"), lookups + 1);

    // A lookup the phone leaves unanswered ends the get when the command times out.
    clearEvents();
    STACKKIT_BrowseSetAnswer(kPhone, AVRCP_PDU_GET_ITEM_ATTRIBUTES, STACKKIT_BROWSE_SILENT, nullptr, 0);
    ASSERT_EQ(QJMEDIA_ArtGetThumbnail(kMedia, nullptr), QJSTATUS_OK);
    // The end comes only with the command's timeout, so the test advances until it occurs instead
    // of using waitResults().
    ASSERT_TRUE(advanceUntil([] { return results().size() == 1 && completions().size() == 1; }));
    EXPECT_EQ(results()[0].status, QJSTATUS_NOT_FOUND);
    EXPECT_EQ(completions()[0].status, QJSTATUS_NOT_FOUND);
}

TEST_F(Art, AFolderChangeOnADatabaseUnawarePlayerOpensTheImagingChannelAnew)
{
    // Each row runs the service through its whole life, from creation to its end, inside one test.
    // Reconnection is expected only when the setting allows it and the phone announces the
    // feature.
    struct Case {
        const char* what;
        uint16_t artNoReconnect;
        // The values 0x01C1 and 0x00C1 differ in the single bit 0x0100, the one that announces
        // cover art.
        uint16_t features;
        bool reconnects;
    } cases[] = {
        {"a player without UIDs", 0, 0x01C1, true},
        {"reconnection switched off", 1, 0x01C1, false},
        {"a phone without the cover-art feature", 0, 0x00C1, false},
    };
    for (const Case& c : cases) {
        // Set before artUp() because the phone reports its version and features while it connects.
        STACKKIT_AvrcpSetVersion(kPhone, 0x0106, c.features);
        STACKKIT_BipServe(kPhone, TRUE);
        // The folder's UID is 1, the value the change of path below passes to enter it.
        const STACKKIT_BrowseItem albums{1, 0, AVRCP_ITEM_FOLDER, "Albums", 0, 1, 0, nullptr, nullptr, nullptr, 0, 0, 0, nullptr};
        ASSERT_TRUE(STACKKIT_BrowseAddItem(kPhone, &albums));
        QJMEDIA_ServiceSettings settings = defaults();
        settings.artNoReconnect = c.artNoReconnect;
        artUp(settings);
        ASSERT_EQ(imagingConnects(), 1u) << c.what;

        const QUENTA_MediaControlAdv_t down{{QJMEDIA_ADV_CHANGE_PATH, QJMEDIA_ADV_PATH_DOWN}, {1, 0}};
        ASSERT_EQ(QJMEDIA_MediaControlAdv(kMedia, down), QJSTATUS_OK);
        ASSERT_TRUE(waitFor([] { return !quenta::test::completions(QJMEDIA_FID_BROWSE_CHANGE_PATH).empty(); })) << c.what;
        if (c.reconnects) {
            ASSERT_TRUE(advanceUntil([] { return imagingConnects() == 2 && artConnected(); })) << c.what;
            EXPECT_TRUE(waitFor([] { return hasUpdate(QJMEDIA_UPDATE_COVER_ART, QJMEDIA_COVER_ART_DISCONNECTED); }))
                << c.what;
            EXPECT_TRUE(waitFor([] { return lib().logHas("Database unaware player, request BIP reconnection"); }))
                << c.what;
        } else {
            // The change of path has completed already; settling leaves room for an unwanted
            // reconnection before the three checks that none took place.
            settle();
            EXPECT_EQ(imagingConnects(), 1u) << c.what;
            EXPECT_FALSE(hasUpdate(QJMEDIA_UPDATE_COVER_ART, QJMEDIA_COVER_ART_DISCONNECTED)) << c.what;
            EXPECT_THAT(lib().logView(), ::testing::Not(zorv::test::Logged("Database unaware player, request BIP reconnection"))) << c.what;
        }

        // The service ends first, while the phone's side still stands. The browsing reset removes
        // the folder, which the next row adds again, and the imaging reset brings the connect
        // count back to zero.
        endService();
        STACKKIT_BrowseReset();
        STACKKIT_BipReset();
        // Without this the reconnection message logged in the first row would still be found in
        // the two rows that expect none.
        lib().forget();
        // Last, so that events raised by ending the service go too. A leftover change-of-path
        // completion would let the next row's wait pass too early.
        clearEvents();
    }
}

} // namespace
} // namespace quenta::test
