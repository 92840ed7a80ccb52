#include "platform/airplay/StreamObjects.h"

AudioStreamObject::AudioStreamObject(uint32_t type, const airplay::AudioStreamFunctions& streamFunctions)
    : CFObject(airplay::kTypeAudioStream), streamType(type), functions(streamFunctions)
{
}

AudioStreamObject::~AudioStreamObject()
{
    if (initialized) {
        functions.finalize(this);
    }
    MirroredRingBufferFree(&phoneAudio);
    MirroredRingBufferFree(&captured);
}

ScreenStreamObject::ScreenStreamObject(const airplay::ScreenStreamFunctions& streamFunctions)
    : CFObject(airplay::kTypeScreenStream), functions(streamFunctions)
{
}

ScreenStreamObject::~ScreenStreamObject()
{
    if (initialized) {
        functions.finalize(this);
    }
}

void* AudioStreamGetContext(AudioStreamRef stream)
{
    return stream != nullptr ? stream->context.load() : nullptr;
}

void AudioStreamSetContext(AudioStreamRef stream, void* context)
{
    if (stream != nullptr) {
        stream->context = context;
    }
}

void* ScreenStreamGetContext(ScreenStreamRef stream)
{
    return stream != nullptr ? stream->context.load() : nullptr;
}

void ScreenStreamSetContext(ScreenStreamRef stream, void* context)
{
    if (stream != nullptr) {
        stream->context = context;
    }
}

uint32_t AudioStreamGetType(AudioStreamRef stream)
{
    return stream != nullptr ? stream->streamType : 0;
}
