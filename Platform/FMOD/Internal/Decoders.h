#pragma once
// Bytes in and decoded float frames out. A byte source is a window of a file (read through file
// callbacks, waiting out "not ready" answers until abandoned) or of memory; a decoder is a thin
// adapter over one Debian library (or the kit's own raw PCM reader). Every decoder answers 32-bit
// float frames, interleaved, exactly as its library decodes them.
#include "Platform/FMOD/FMODSound.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace FMOD
{
namespace Internal
{
class ByteSource
{
  public:
    virtual ~ByteSource() = default;
    // Bytes read, 0 at the end of the window, -1 on a failure (also an abandoned wait).
    virtual long long Read(void* buffer, size_t size) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Tell() const = 0;
    virtual uint64_t Size() const = 0;
};

struct FileCallbacks
{
    FMOD_FILE_OPENCALLBACK open = nullptr;
    FMOD_FILE_CLOSECALLBACK close = nullptr;
    FMOD_FILE_READCALLBACK read = nullptr;
    FMOD_FILE_SEEKCALLBACK seek = nullptr;
};

// The kit's own file access (plain files) for systems without callbacks.
FileCallbacks PlainFileCallbacks();

// Opens `name` and keeps the window [offset, offset + length) (length 0: to the end). Reads (and,
// with `waitForOpen`, the open) wait while the callbacks answer FMOD_ERR_NOTREADY, until `abandon`
// is set. FMOD_ERR_FORMAT when the window does not lie inside the file.
ByteSource* OpenFileSource(const FileCallbacks& callbacks, const char* name, unsigned int offset, unsigned int length,
                           const std::atomic<bool>* abandon, bool waitForOpen, FMOD_RESULT* result);
// A window over bytes the caller keeps alive.
ByteSource* OpenMemorySource(const uint8_t* data, size_t size);

void DestroySource(ByteSource* source);

// What raw PCM (and the decoders' checks) need.
struct RawFormat
{
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0;
    int rate = 0;
};

// The bytes of a user sound (FMOD_OPENUSER): `size` bytes asked of the read callback in order; a
// seek tells the position callback (if any) the frame. A read answered with FMOD_ERR_NOTREADY gives
// silence (the producer is behind), any other failure ends the data.
struct UserPCMCallbacks
{
    Sound* sound = nullptr;
    FMOD_SOUND_PCMREADCALLBACK read = nullptr;
    FMOD_SOUND_PCMSETPOSCALLBACK setPosition = nullptr;
};
ByteSource* OpenUserPCMSource(const UserPCMCallbacks& callbacks, uint64_t size, const RawFormat& format);

class Decoder
{
  public:
    virtual ~Decoder() = default;
    // Frames decoded into `out` (frames x channels floats); 0 at the end or on a failure.
    virtual unsigned int Read(float* out, unsigned int frames) = 0;
    virtual bool Seek(uint64_t frame) = 0;

    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
    int bits = 16;
    int channels = 0;
    int rate = 0;
    uint64_t length = 0; // frames
};

struct DecoderRequest
{
    FMOD_SOUND_TYPE suggested = FMOD_SOUND_TYPE_UNKNOWN;
    bool raw = false;
    RawFormat rawFormat;
    bool accurateLength = false; // scan MPEG data for the exact length
    int trackerRate = 48000;     // tracker modules are rendered at the mix rate
};

// Takes the source (destroyed with the decoder, or here on failure). FMOD_ERR_FORMAT when no
// decoder reads the data or it has more than 8 channels or a rate outside 1-192000.
Decoder* OpenDecoder(ByteSource* source, const DecoderRequest& request, FMOD_RESULT* result);
void DestroyDecoder(Decoder* decoder);

constexpr int kMaxSoundChannels = 8;
constexpr int kMaxSoundRate = 192000;
} // namespace Internal
} // namespace FMOD
