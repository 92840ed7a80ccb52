// The window and the projection source: the source decodes the H.264 stream for real, with
// libavcodec, and keeps what it decoded in the process's video record.
#include "platform/mediasdk/StandIn.h"
#include "platform/mediasdk/VideoRecord.h"
#include "platform/mediasdk/cinemo/CinemoLog.h"
#include "platform/mediasdk/cinemo/CinemoVideo.h"
#include "platform/mediasdk/codec/H264Decoder.h"
#include "platform/mediasdk/codec/PngWriter.h"
#include "platform/mediasdk/cinemo/ProjectionAudio.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/frame.h>
}

namespace mediasdk {
namespace {

// One record serves the whole process, so all projections add to the same counts. The mutex guards
// both the counts and the kept picture.
struct VideoRecordState {
    std::mutex mutex;
    std::condition_variable unitTaken; // waiters for a count of units
    VideoCounts counts;
    AVFrame* last = nullptr; // a reference to the last picture's buffers
};

VideoRecordState& videoRecord()
{
    // Allocated on first use and never deleted, so a thread that is still decoding while the
    // process exits cannot meet a destroyed mutex.
    static auto* state = new VideoRecordState();
    return *state;
}

// Runs while WriteVideo holds its projection's mMutex, so the lock order is mMutex first, then the
// record's mutex. Code that holds the record's mutex must not call into a projection.
void noteUnit(uint64_t timestamp, bool refused)
{
    VideoRecordState& record = videoRecord();
    {
        std::lock_guard<std::mutex> hold(record.mutex);
        ++record.counts.units;
        record.counts.refused += refused ? 1 : 0;
        record.counts.lastTimestamp = timestamp;
    }
    // Notified after the lock is released, so a woken waiter does not block at once on the mutex.
    record.unitTaken.notify_all();
}

void notePicture(const AVFrame& picture)
{
    VideoRecordState& record = videoRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    ++record.counts.frames;
    record.counts.width = static_cast<uint32_t>(picture.width);
    record.counts.height = static_cast<uint32_t>(picture.height);
    // The frame is allocated once and reused for later pictures. If allocation fails, the picture
    // is still counted but not kept, which is why writeLastPicturePng tests the pointer as well as
    // the count.
    if (record.last == nullptr) {
        record.last = av_frame_alloc();
    }
    if (record.last != nullptr) {
        // av_frame_ref needs an empty destination: without the unref, the previous picture's
        // buffers would leak. Taking a reference avoids copying the pixels.
        av_frame_unref(record.last);
        av_frame_ref(record.last, &picture);
    }
}

std::string textOf(const char* value)
{
    // Building a std::string from a null pointer is undefined behaviour, and the marker keeps a
    // null argument distinguishable from an empty one in the recorded call.
    return value == nullptr ? std::string("<null>") : std::string(value);
}

class Window : public CinemoRefCounted<ICinemoWindow> {
public:
    explicit Window(std::string url) : mUrl(std::move(url)) {}

    CinemoError GetDeviceName(char* name, size_t size) override
    {
        const CinemoError result = StandIn::instance().record("Window.GetDeviceName", "");
        if (result != CinemoNoError) {
            return result;
        }
        // A size of 0 must be refused here, because size - 1 below would wrap to the largest
        // size_t and the copy would overrun the buffer.
        if (name == nullptr || size == 0) {
            return CinemoErrorInvalidArgument;
        }
        // Leaves room for the terminator: a 10-byte URL and a size of 8 give min(10, 7) = 7 bytes
        // copied and the zero at name[7]. A cut name is still reported as success.
        const size_t length = std::min(mUrl.size(), size - 1);
        std::memcpy(name, mUrl.data(), length);
        name[length] = '\0';
        return CinemoNoError;
    }

private:
    std::string mUrl;
};

// Two conditions open the stream for units: a decoder, made by WriteVideoFormat, and mPlaying, set
// by StartPlayback. They may come in either order. mMutex guards both.
class Projection : public CinemoRefCounted<ICinemoProjection>, public ICinemoPlaybackSource {
public:
    CinemoError WriteVideoFormat(const CinemoMediaType& type) override
    {
        const CinemoError result = StandIn::instance().record(
            "Projection.WriteVideoFormat", "major=" + std::to_string(type.major) + " subtype=" +
                                               std::to_string(type.subtype) + " size=" + std::to_string(type.first) +
                                               "x" + std::to_string(type.second));
        if (result != CinemoNoError) {
            return result;
        }
        if (type.major != kCinemoMajorVideo || type.subtype != kCinemoSubtypeH264) {
            return CinemoErrorInvalidMediaType;
        }
        std::lock_guard<std::mutex> hold(mMutex);
        // A further format replaces the decoder and leaves mPlaying alone, so a playing stream
        // needs no new StartPlayback. The callback captures nothing and reaches only process-wide
        // state, so the decoder holds no pointer back to the projection.
        mDecoder = std::make_unique<H264Decoder>([](const AVFrame& picture) {
            notePicture(picture);
            // Asked first so that the text is not built for each picture when the log is closed.
            if (sdkLogOpen()) {
                sdkLog(0, "/Cinemo/video/avcodec", "picture " + std::to_string(picture.width) + "x" +
                                                   std::to_string(picture.height) + " decoded");
            }
        });
        if (!mDecoder->isOpen()) {
            // Dropping a decoder that did not open lets WriteVideo rely on the null test alone.
            mDecoder.reset();
            return CinemoErrorNotFound;
        }
        sdkLog(2, "/Cinemo/video", "H.264 stream of " + std::to_string(type.first) + "x" + std::to_string(type.second));
        return CinemoNoError;
    }

    CinemoError WriteVideo(const uint8_t* data, size_t size, uint64_t timestamp, bool hasTimestamp) override
    {
        if (data == nullptr || size == 0) {
            return CinemoErrorInvalidArgument;
        }
        std::lock_guard<std::mutex> hold(mMutex);
        // Refused calls return before noteUnit and recordData, so they appear neither in the
        // counts nor among the recorded data. The refused count covers only units that reached the
        // decoder.
        if (!mPlaying || !mDecoder) {
            return CinemoErrorInvalidState;
        }
        // A damaged unit is taken all the same, as a hardware decoder takes it: the picture is
        // lost, the stream goes on. The record counts it as refused.
        const bool decoded = mDecoder->decode(data, size, hasTimestamp ? static_cast<int64_t>(timestamp) : 0);
        // Noted after decode has returned, so whoever waits for the nth unit wakes when the
        // decoder is done with it. The time stamp is kept as passed, even when hasTimestamp is
        // false and the decoder was given 0.
        noteUnit(timestamp, !decoded);
        StandIn::instance().recordData("ProjectionSource.WriteVideo", "", static_cast<int64_t>(timestamp), size);
        return CinemoNoError;
    }

    CinemoError StopVideo() override
    {
        // The recorded result is only handed back: the stream ends even when it is an error,
        // unlike in WriteVideoFormat, where an error returns early.
        const CinemoError result = StandIn::instance().record("Projection.StopVideo", "");
        std::lock_guard<std::mutex> hold(mMutex);
        end();
        return result;
    }

    CinemoError SetAudioParams(uint32_t stream, const CinemoAudioParams& params) override
    {
        return mAudio.setParams(stream, params);
    }
    CinemoError WriteAudioFormat(uint32_t stream, const CinemoMediaType& type) override
    {
        return mAudio.writeFormat(stream, type);
    }
    CinemoError WriteAudio(uint32_t stream, const uint8_t* data, size_t size, uint64_t timestamp, uint32_t flags) override
    {
        return mAudio.write(stream, data, size, timestamp, flags);
    }
    CinemoError FlushAudio(uint32_t stream) override { return mAudio.flush(stream); }
    CinemoError DrainAudio(uint32_t stream) override { return mAudio.drain(stream); }

    CinemoError StartPlayback() override
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mPlaying = true;
        return CinemoNoError;
    }

    void StopPlayback() override
    {
        std::lock_guard<std::mutex> hold(mMutex);
        end();
    }

    ~Projection() override
    {
        // Members are destroyed after this body, so the decoder is still alive to be drained, and
        // the guard releases mMutex before the mutex itself goes.
        std::lock_guard<std::mutex> hold(mMutex);
        end();
    }

private:
    // The pictures the decoder still holds are put out before the stream ends.
    void end()
    {
        // The caller must hold mMutex, which is not recursive and so is not taken here. StopVideo,
        // StopPlayback and the destructor can each get here for the same decoder, so drain may run
        // more than once on it.
        if (mDecoder) {
            mDecoder->drain();
        }
        // The decoder stays in place, so StartPlayback alone makes WriteVideo accept units again.
        mPlaying = false;
    }

    std::mutex mMutex;
    std::unique_ptr<H264Decoder> mDecoder;
    bool mPlaying = false;
    // Audio calls do not take mMutex, so they need not wait for a picture being decoded, and they
    // do not depend on mPlaying.
    ProjectionAudio mAudio;
};

} // namespace

VideoCounts videoCounts()
{
    VideoRecordState& record = videoRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    return record.counts;
}

// The number is a total since the last reset, not an increase: with 5 units counted, a caller that
// wants 3 more passes 8. Units counted as refused are included. The predicate is tested before
// sleeping, so units that came earlier are not missed, and false means the limit ran out.
bool waitForVideoUnits(uint64_t units, std::chrono::milliseconds limit)
{
    VideoRecordState& record = videoRecord();
    std::unique_lock<std::mutex> hold(record.mutex);
    return record.unitTaken.wait_for(hold, limit, [&] { return record.counts.units >= units; });
}

bool writeLastPicturePng(const std::string& path)
{
    VideoRecordState& record = videoRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    // The lock is held while the file is written, so the picture cannot be replaced midway;
    // notePicture waits for that time.
    return record.last != nullptr && record.counts.frames > 0 && writePicturePng(*record.last, path);
}

void resetVideoRecord()
{
    VideoRecordState& record = videoRecord();
    std::lock_guard<std::mutex> hold(record.mutex);
    record.counts = VideoCounts{};
    // Also sets the pointer to null, which makes notePicture allocate a new frame for the next
    // picture.
    av_frame_free(&record.last);
}

} // namespace mediasdk

CinemoError CinemoCreateWindow(ICinemoWindow** out, const char* url)
{
    const CinemoError result = mediasdk::StandIn::instance().record("CinemoCreateWindow", mediasdk::textOf(url));
    *out = result == CinemoNoError && url != nullptr ? new mediasdk::Window(url) : nullptr;
    // An error from the recorded call takes precedence over the null check. In both failing cases
    // *out has already been set to null.
    return result == CinemoNoError && url == nullptr ? CinemoErrorInvalidArgument : result;
}

CinemoError CinemoCreateProjection(ICinemoProjection** out, const char* parameters)
{
    // The parameters go into the recorded call only; they do not change how the projection
    // behaves.
    const CinemoError result = mediasdk::StandIn::instance().record("CinemoCreateProjection", mediasdk::textOf(parameters));
    *out = result == CinemoNoError ? new mediasdk::Projection() : nullptr;
    return result;
}
