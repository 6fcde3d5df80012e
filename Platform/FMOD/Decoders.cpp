// Byte sources and the decoder adapters: libsndfile (WAV), libvorbisfile (Ogg Vorbis), libmpg123
// (MPEG layers 1-3), libopenmpt (IT, MOD, S3M, XM) and the kit's own raw PCM reader.
//
// In this file: plain files; libsndfile; libvorbisfile; libmpg123; libopenmpt; raw PCM.
#include "Platform/FMOD/Internal/Decoders.h"

#include "Platform/FMOD/Internal/KitMemory.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <mutex>
#include <sndfile.h>
#include <sys/stat.h>
#include <thread>
#include <vorbis/vorbisfile.h>

namespace FMOD
{
namespace Internal
{
namespace
{
// ---------------------------------------------------------------------------------------------
// Plain files, for systems without file callbacks.

FMOD_RESULT PlainOpen(const char* name, unsigned int* fileSize, void** handle, void**)
{
    // Binary mode keeps the bytes as stored. The FILE* becomes the opaque handle that PlainRead,
    // PlainSeek and PlainClose cast back, and the user data slot is left untouched because none of
    // them needs it.
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    struct stat info = {};
    // Only regular files pass, since a directory or pipe has no usable size or seek. The size must
    // also fit the 32-bit fileSize: 0xFFFFFFFF bytes is the largest accepted, and one byte more is
    // refused rather than truncated.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 0xFFFFFFFFll)
    {
        std::fclose(file);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    *fileSize = static_cast<unsigned int>(info.st_size);
    *handle = file;
    return FMOD_OK;
}

FMOD_RESULT PlainClose(void* handle, void*)
{
    std::fclose(static_cast<FILE*>(handle));
    return FMOD_OK;
}

FMOD_RESULT PlainRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    *read = static_cast<unsigned int>(std::fread(buffer, 1, size, static_cast<FILE*>(handle)));
    // A short count is reported as end of file, yet *read still holds the bytes that did arrive.
    // FileSource::Read counts them before it looks at the result, so the tail of a file is kept.
    return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT PlainSeek(void* handle, unsigned int position, void*)
{
    return std::fseek(static_cast<FILE*>(handle), static_cast<long>(position), SEEK_SET) == 0
               ? FMOD_OK
               : FMOD_ERR_FILE_COULDNOTSEEK;
}

// How long a read or open waits between "not ready" answers.
constexpr auto kNotReadyPause = std::chrono::milliseconds(1);

// A window of m_Size bytes starting at m_Base within an open file. Positions seen by callers are
// relative to the window. The object owns the handle from construction on and closes it in its
// destructor, so copying is disabled to prevent a second close.
class FileSource final : public ByteSource
{
  public:
    FileSource(const FileCallbacks& callbacks, void* handle, void* userData, uint64_t base, uint64_t size,
               const std::atomic<bool>* abandon)
        : m_Callbacks(callbacks), m_Handle(handle), m_UserData(userData), m_Base(base), m_Size(size), m_Abandon(abandon)
    {
    }
    ~FileSource() override { m_Callbacks.close(m_Handle, m_UserData); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    long long Read(void* buffer, size_t size) override
    {
        // At the end of the window this returns 0 without touching the callbacks. It also keeps
        // the subtraction below from wrapping.
        if (m_Position >= m_Size)
            return 0;
        if (size > m_Size - m_Position)
            size = static_cast<size_t>(m_Size - m_Position);
        // The real file is moved only when its position differs from the wanted one, so sequential
        // reads cost no seeks. With base 100 and position 50 the file must stand at 150.
        if (m_FilePosition != m_Base + m_Position)
        {
            if (!Wait(
                    [&]
                    { return m_Callbacks.seek(m_Handle, static_cast<unsigned int>(m_Base + m_Position), m_UserData); }))
                return -1;
            // This is recorded only after the seek succeeded. After a failed one the old value
            // stays, and the next Read tries the seek again.
            m_FilePosition = m_Base + m_Position;
        }
        size_t done = 0;
        // The callback may deliver less than asked, so the loop gathers pieces until the request
        // is full, the file ends or nothing more arrives.
        while (done < size)
        {
            unsigned int got = 0;
            // The cast loses nothing for a window made by OpenFileSource, because it lies inside a
            // file whose size is itself an unsigned int.
            const unsigned int ask = static_cast<unsigned int>(size - done);
            const FMOD_RESULT result =
                m_Callbacks.read(m_Handle, static_cast<uint8_t*>(buffer) + done, ask, &got, m_UserData);
            // A callback that reports more than was asked for is cut back to the request.
            // Otherwise done could pass size, and size - done would wrap to a huge next request.
            got = got > ask ? ask : got;
            done += got;
            m_FilePosition += got;
            // Only an empty "not ready" answer pauses. If some bytes came with it, the loop goes
            // straight on to ask for the rest.
            if (result == FMOD_ERR_NOTREADY && got == 0)
            {
                if (Abandoned())
                    return -1;
                std::this_thread::sleep_for(kNotReadyPause);
                continue;
            }
            // On an error m_FilePosition has already moved by the bytes received but m_Position
            // has not. The two then disagree, so a later Read seeks back and repeats the whole
            // request.
            if (result != FMOD_OK && result != FMOD_ERR_FILE_EOF && result != FMOD_ERR_NOTREADY)
                return -1;
            if (result == FMOD_ERR_FILE_EOF || got == 0)
                break;
        }
        m_Position += done;
        return static_cast<long long>(done);
    }
    bool Seek(uint64_t position) override
    {
        if (position > m_Size)
            return false;
        // Only the wanted position is stored; the file itself moves at the next Read. Seeking
        // exactly to m_Size is allowed and makes that Read return 0.
        m_Position = position;
        return true;
    }
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Size; }

  private:
    // Relaxed order is enough because the flag only says "stop waiting"; no other data is read on
    // the strength of it. A null pointer means the wait cannot be cut short.
    bool Abandoned() const { return m_Abandon != nullptr && m_Abandon->load(std::memory_order_relaxed); }
    // Repeats a callback for as long as it answers "not ready". It gives true only for FMOD_OK,
    // and false for any other error or once the abandon flag is set. The flag is checked after the
    // call, so at least one attempt is made.
    template <typename Call> bool Wait(Call call)
    {
        for (;;)
        {
            const FMOD_RESULT result = call();
            if (result != FMOD_ERR_NOTREADY)
                return result == FMOD_OK;
            if (Abandoned())
                return false;
            std::this_thread::sleep_for(kNotReadyPause);
        }
    }

    FileCallbacks m_Callbacks;
    void* m_Handle;
    void* m_UserData;
    uint64_t m_Base;
    uint64_t m_Size;
    uint64_t m_Position = 0;
    // A value no 32-bit file position can equal, so the first Read seeks even when the window
    // starts at byte 0.
    uint64_t m_FilePosition = ~0ull;
    const std::atomic<bool>* m_Abandon;
};

// Reads from a block it neither copies nor frees. The block must stay valid and unchanged in size
// until the source is destroyed. Since Seek and Read keep m_Position at or below m_Size, the
// subtraction in Read cannot wrap.
class MemorySource final : public ByteSource
{
  public:
    MemorySource(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    long long Read(void* buffer, size_t size) override
    {
        const size_t left = m_Size - m_Position;
        if (size > left)
            size = left;
        std::memcpy(buffer, m_Data + m_Position, size);
        m_Position += size;
        return static_cast<long long>(size);
    }
    bool Seek(uint64_t position) override
    {
        if (position > m_Size)
            return false;
        m_Position = static_cast<size_t>(position);
        return true;
    }
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Size; }

  private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

// Presents a user's PCM callback as a byte stream of fixed size. The callback fills whole requests
// and has no way to report a short count, so a successful Read always advances by the clamped
// size.
class UserPCMSource final : public ByteSource
{
  public:
    UserPCMSource(const UserPCMCallbacks& callbacks, uint64_t size, unsigned int frameBytes)
        : m_Callbacks(callbacks), m_Size(size), m_FrameBytes(frameBytes)
    {
    }
    long long Read(void* buffer, size_t size) override
    {
        const uint64_t left = m_Size - m_Position;
        if (size > left)
            size = static_cast<size_t>(left);
        // At the end of the stream the user's callback is not called with an empty buffer.
        if (size == 0)
            return 0;
        const FMOD_RESULT result = m_Callbacks.read(m_Callbacks.sound, buffer, static_cast<unsigned int>(size));
        // Late data becomes silence of the same length, and the position still advances, so the
        // stream keeps its timing. Any other failure gives 0, which the reader takes as the end.
        if (result == FMOD_ERR_NOTREADY)
            std::memset(buffer, 0, size);
        else if (result != FMOD_OK)
            return 0;
        m_Position += size;
        return static_cast<long long>(size);
    }
    bool Seek(uint64_t position) override
    {
        if (position > m_Size)
            return false;
        // The callback counts PCM frames rather than bytes: byte 4096 with 4-byte frames is frame
        // 1024. The division rounds down if the position falls inside a frame. Without a callback
        // only the stored position changes.
        if (m_Callbacks.setPosition != nullptr)
            m_Callbacks.setPosition(m_Callbacks.sound, 0, static_cast<unsigned int>(position / m_FrameBytes),
                                    FMOD_TIMEUNIT_PCM);
        m_Position = position;
        return true;
    }
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Size; }

  private:
    UserPCMCallbacks m_Callbacks;
    uint64_t m_Size;
    unsigned int m_FrameBytes;
    uint64_t m_Position = 0;
};

// Whence-style seeks shared by the library adapters; false when the target is outside the window.
bool SeekWhence(ByteSource& source, long long offset, int whence)
{
    // Any whence other than SEEK_CUR or SEEK_END counts from the start. For a 1000-byte source,
    // offset -128 from SEEK_END gives 872.
    long long base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<long long>(source.Tell());
    else if (whence == SEEK_END)
        base = static_cast<long long>(source.Size());
    const long long target = base + offset;
    // The sign is tested before the cast, because -1 would turn into a huge unsigned position. The
    // upper bound is left to the source's own Seek.
    return target >= 0 && source.Seek(static_cast<uint64_t>(target));
}

// ---------------------------------------------------------------------------------------------
// libsndfile: WAV only (RIFF, RIFX, RF64).

sf_count_t SfLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<ByteSource*>(user)->Size());
}
sf_count_t SfSeek(sf_count_t offset, int whence, void* user)
{
    ByteSource& source = *static_cast<ByteSource*>(user);
    if (!SeekWhence(source, offset, whence))
        return -1;
    return static_cast<sf_count_t>(source.Tell());
}
sf_count_t SfRead(void* buffer, sf_count_t count, void* user)
{
    const long long read = static_cast<ByteSource*>(user)->Read(buffer, static_cast<size_t>(count));
    // A failed read is passed on as 0 items, so libsndfile sees it as the end of the data and not
    // as a negative count.
    return read < 0 ? 0 : read;
}
sf_count_t SfWrite(const void*, sf_count_t, void*)
{
    // The table needs a write entry, but files are opened with SFM_READ; writing nothing is the
    // answer if it is called.
    return 0;
}
sf_count_t SfTell(void* user)
{
    return static_cast<sf_count_t>(static_cast<ByteSource*>(user)->Tell());
}

// Owns both the libsndfile handle and the source behind it. The source pointer is the user pointer
// of the Sf callbacks, so it has to outlive the handle.
class WavDecoder final : public Decoder
{
  public:
    WavDecoder(ByteSource* source, SNDFILE* file) : m_Source(source), m_File(file) {}
    ~WavDecoder() override
    {
        // The handle closes first, while the source its callbacks point to still exists.
        sf_close(m_File);
        DestroySource(m_Source);
    }
    WavDecoder(const WavDecoder&) = delete;
    WavDecoder& operator=(const WavDecoder&) = delete;
    unsigned int Read(float* out, unsigned int frames) override
    {
        // The readf variant counts frames, not samples, so out must have room for frames *
        // channels floats. Negative results are folded into 0.
        const sf_count_t read = sf_readf_float(m_File, out, frames);
        return read > 0 ? static_cast<unsigned int>(read) : 0;
    }
    bool Seek(uint64_t frame) override { return sf_seek(m_File, static_cast<sf_count_t>(frame), SEEK_SET) >= 0; }

  private:
    ByteSource* m_Source;
    SNDFILE* m_File;
};

// Takes ownership of the source only when it returns a decoder. On each null return the source is
// still the caller's, which lets OpenDecoder try another type on it. The other Open functions
// called through OpenByType keep the same rule.
Decoder* OpenWav(ByteSource* source)
{
    static SF_VIRTUAL_IO io = {&SfLength, &SfSeek, &SfRead, &SfWrite, &SfTell};
    // For reading a format with a header, libsndfile expects the format field to be zero on entry
    // and fills the structure in itself.
    SF_INFO info = {};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, source);
    if (file == nullptr)
        return nullptr;
    // libsndfile recognises many containers, so a successful open is not enough: whatever is not
    // WAV, extensible WAV or RF64 is closed again here.
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_RF64) || info.frames < 0)
    {
        sf_close(file);
        return nullptr;
    }
    WavDecoder* decoder = KitNew<WavDecoder>(source, file);
    if (decoder == nullptr)
    {
        sf_close(file);
        return nullptr;
    }
    decoder->type = FMOD_SOUND_TYPE_WAV;
    decoder->channels = info.channels;
    decoder->rate = info.samplerate;
    decoder->length = static_cast<uint64_t>(info.frames);
    // This describes how the file stores its samples; Read delivers floats in any case. Encodings
    // without a case keep the values a new Decoder starts with.
    switch (info.format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        decoder->format = FMOD_SOUND_FORMAT_PCM8;
        decoder->bits = 8;
        break;
    case SF_FORMAT_PCM_24:
        decoder->format = FMOD_SOUND_FORMAT_PCM24;
        decoder->bits = 24;
        break;
    case SF_FORMAT_PCM_32:
        decoder->format = FMOD_SOUND_FORMAT_PCM32;
        decoder->bits = 32;
        break;
    case SF_FORMAT_FLOAT:
    // Doubles are reported as 32-bit float too, matching what Read hands out.
    case SF_FORMAT_DOUBLE:
        decoder->format = FMOD_SOUND_FORMAT_PCMFLOAT;
        decoder->bits = 32;
        break;
    default:
        break;
    }
    return decoder;
}

// ---------------------------------------------------------------------------------------------
// libvorbisfile.

size_t OvRead(void* buffer, size_t size, size_t count, void* user)
{
    // A zero item size would divide by zero below.
    if (size == 0)
        return 0;
    const long long read = static_cast<ByteSource*>(user)->Read(buffer, size * count);
    // fread-style callbacks return whole items, not bytes: 10 bytes read with items of 4 give 2. A
    // failed read gives 0.
    return read < 0 ? 0 : static_cast<size_t>(read) / size;
}
int OvSeek(void* user, ogg_int64_t offset, int whence)
{
    return SeekWhence(*static_cast<ByteSource*>(user), offset, whence) ? 0 : -1;
}
long OvTell(void* user)
{
    return static_cast<long>(static_cast<ByteSource*>(user)->Tell());
}

// Planes of `frames` floats into interleaved frames; mono and stereo (nearly every stream) get
// loops the compiler can vectorise.
void Interleave(float* const* planes, int channels, long frames, float* __restrict out)
{
    if (channels == 1)
    {
        std::memcpy(out, planes[0], static_cast<size_t>(frames) * sizeof(float));
        return;
    }
    // out may not overlap the planes, as __restrict promises the compiler.
    if (channels == 2)
    {
        const float* __restrict left = planes[0];
        const float* __restrict right = planes[1];
        long f = 0;
        // Four frames a step: about a third fewer instructions per frame than one by one.
        for (; f + 4 <= frames; f += 4)
        {
            float* __restrict o = out + 2 * f;
            o[0] = left[f];
            o[1] = right[f];
            o[2] = left[f + 1];
            o[3] = right[f + 1];
            o[4] = left[f + 2];
            o[5] = right[f + 2];
            o[6] = left[f + 3];
            o[7] = right[f + 3];
        }
        // Takes the zero to three frames the unrolled loop leaves: of 10 frames, it has done 8 and
        // 2 remain.
        for (; f < frames; ++f)
        {
            out[2 * f] = left[f];
            out[2 * f + 1] = right[f];
        }
        return;
    }
    // Other layouts go plane by plane, stepping through out by the channel count. With 6 channels,
    // frame 2 of plane 3 lands at index 2 * 6 + 3 = 15.
    for (int c = 0; c < channels; ++c)
    {
        const float* __restrict plane = planes[c];
        for (long f = 0; f < frames; ++f)
            out[f * channels + c] = plane[f];
    }
}

// Open must succeed before Read or Seek is used. m_Open tells the destructor whether m_File holds
// anything to clear, and m_Source is null after Disown, so a failed open can destroy the object
// without destroying the source.
class VorbisDecoder final : public Decoder
{
  public:
    explicit VorbisDecoder(ByteSource* source) : m_Source(source) {}
    ~VorbisDecoder() override
    {
        // ov_clear comes before the source goes away, since m_File still refers to it.
        if (m_Open)
            ov_clear(&m_File);
        if (m_Source != nullptr)
            DestroySource(m_Source);
    }
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    bool Open()
    {
        if (!OpenFile())
            return false;
        const vorbis_info* info = ov_info(&m_File, -1);
        // The total over all links is negative when the stream cannot be measured, and such a
        // stream is refused.
        const ogg_int64_t total = ov_pcm_total(&m_File, -1);
        if (info == nullptr || total < 0 || info->channels < 1)
            return false;
        type = FMOD_SOUND_TYPE_OGGVORBIS;
        channels = info->channels;
        rate = static_cast<int>(info->rate);
        length = static_cast<uint64_t>(total);
        // The first audio packet decodes now, so a stream whose headers or start are corrupt fails
        // here; the stream then opens again, so reading starts at frame 0 without a seek.
        float** planes = nullptr;
        int section = 0;
        // Starting from OV_HOLE gets the loop going. Holes are gaps in the data that the library
        // can step over, so up to 16 attempts are made. A last result of OV_HOLE is negative and
        // fails below, while 0, a stream without audio, passes.
        long got = OV_HOLE;
        for (int holes = 0; got == OV_HOLE && holes < kMaxHoles; ++holes)
            got = ov_read_float(&m_File, &planes, 1, &section);
        if (got < 0)
            return false;
        // The callback table has no close function, so clearing the file leaves the source usable
        // for the second open.
        ov_clear(&m_File);
        m_Open = false;
        // The source is rewound first because the library reads headers from wherever it stands. A
        // second pass that finds a different length counts as a failed open.
        return SeekWhence(*m_Source, 0, SEEK_SET) && OpenFile() && ov_pcm_total(&m_File, -1) == total;
    }
    unsigned int Read(float* out, unsigned int frames) override
    {
        // The library's state after a failed decode is not sound: seeking and decoding on from it
        // can divide by zero inside the library, so a failed stream is never used again.
        if (m_Bad)
            return 0;
        unsigned int done = 0;
        int holes = 0;
        while (done < frames)
        {
            float** planes = nullptr;
            int section = 0;
            const long got = ov_read_float(&m_File, &planes, static_cast<int>(frames - done), &section);
            // Holes are counted over the whole call. The first 15 are skipped; the 16th fails this
            // test, falls through as a negative result and marks the stream bad.
            if (got == OV_HOLE && ++holes < kMaxHoles)
                continue;
            if (got < 0)
                m_Bad = true;
            // Zero is the normal end of the stream and leaves m_Bad unset. Frames gathered before
            // the stop are still returned.
            if (got <= 0)
                break;
            // A chained stream that changes its layout ends here.
            const vorbis_info* info = ov_info(&m_File, section);
            // The block just decoded is dropped, because its number of planes no longer fits the
            // caller's frame layout.
            if (info == nullptr || info->channels != channels)
                break;
            Interleave(planes, channels, got, out + static_cast<size_t>(done) * channels);
            // The library usually returns less than was asked, so the loop continues behind the
            // frames already written.
            done += static_cast<unsigned int>(got);
        }
        return done;
    }
    bool Seek(uint64_t frame) override
    {
        if (m_Bad)
            return false;
        // A failed seek is final: from then on Read returns 0 and Seek returns false.
        if (ov_pcm_seek(&m_File, static_cast<ogg_int64_t>(frame)) != 0)
            m_Bad = true;
        return !m_Bad;
    }
    // A failed open leaves the source to the caller.
    void Disown() { m_Source = nullptr; }

  private:
    static constexpr int kMaxHoles = 16;
    bool OpenFile()
    {
        // The null entry is the close callback. It leaves the lifetime of the source to this
        // class, which opens the same source twice.
        const ov_callbacks callbacks = {&OvRead, &OvSeek, nullptr, &OvTell};
        if (ov_open_callbacks(m_Source, &m_File, nullptr, 0, callbacks) != 0)
            return false;
        m_Open = true;
        return true;
    }

    ByteSource* m_Source;
    OggVorbis_File m_File = {};
    bool m_Open = false;
    bool m_Bad = false;
};

Decoder* OpenVorbis(ByteSource* source)
{
    VorbisDecoder* decoder = KitNew<VorbisDecoder>(source);
    if (decoder == nullptr)
        return nullptr;
    // Without Disown, deleting the failed decoder would also destroy the source, which the caller
    // still needs for another attempt or for its own cleanup.
    if (!decoder->Open())
    {
        decoder->Disown();
        KitDelete(decoder);
        return nullptr;
    }
    return decoder;
}

// ---------------------------------------------------------------------------------------------
// libmpg123, decoding to floats.

mpg123_ssize_t MpgRead(void* user, void* buffer, size_t size)
{
    // A failed source read stays -1 here, which is libmpg123's own sign for a reader error.
    return static_cast<mpg123_ssize_t>(static_cast<ByteSource*>(user)->Read(buffer, size));
}
off_t MpgSeek(void* user, off_t offset, int whence)
{
    ByteSource& source = *static_cast<ByteSource*>(user);
    if (!SeekWhence(source, offset, whence))
        return -1;
    return static_cast<off_t>(source.Tell());
}

class MpegDecoder final : public Decoder
{
  public:
    MpegDecoder(ByteSource* source, mpg123_handle* handle) : m_Source(source), m_Handle(handle) {}
    ~MpegDecoder() override
    {
        // No cleanup function was given to the library, so closing the handle leaves the source
        // alone; it is destroyed last.
        mpg123_close(m_Handle);
        mpg123_delete(m_Handle);
        DestroySource(m_Source);
    }
    MpegDecoder(const MpegDecoder&) = delete;
    MpegDecoder& operator=(const MpegDecoder&) = delete;
    unsigned int Read(float* out, unsigned int frames) override
    {
        const size_t frameBytes = static_cast<size_t>(channels) * sizeof(float);
        size_t done = 0;
        // mpg123_read counts bytes, so the request is converted from frames: 512 stereo frames are
        // 512 * 2 * 4 = 4096 bytes.
        const size_t want = frames * frameBytes;
        int rounds = 0;
        // The round limit bounds the loop should the library keep answering without delivering
        // data.
        while (done < want && ++rounds < 1024)
        {
            size_t got = 0;
            const int result = mpg123_read(m_Handle, reinterpret_cast<unsigned char*>(out) + done, want - done, &got);
            // Bytes are counted before the result is examined, because a call that ends in a
            // format notice or the end of the stream may still have delivered some.
            done += got;
            if (result == MPG123_NEW_FORMAT)
            {
                long newRate = 0;
                int newChannels = 0, encoding = 0;
                // A stream whose layout changes ends here.
                if (mpg123_getformat(m_Handle, &newRate, &newChannels, &encoding) != MPG123_OK ||
                    newChannels != channels || newRate != rate)
                    break;
                // A format notice with the same rate and channels is no change for the caller, so
                // decoding goes on.
                continue;
            }
            if (result != MPG123_OK)
                break;
        }
        return static_cast<unsigned int>(done / frameBytes);
    }
    bool Seek(uint64_t frame) override { return mpg123_seek(m_Handle, static_cast<off_t>(frame), SEEK_SET) >= 0; }

  private:
    ByteSource* m_Source;
    mpg123_handle* m_Handle;
};

Decoder* OpenMpeg(ByteSource* source, bool accurateLength)
{
    static std::once_flag initialized;
    // The library is initialised once per process; call_once makes threads that open their first
    // streams together wait for it.
    std::call_once(initialized, [] { mpg123_init(); });
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
        return nullptr;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0.0);
    // All output formats are cleared, then only 32-bit float in mono or stereo is allowed at each
    // rate the library supports. This way it cannot choose an integer encoding, which Read would
    // misinterpret as floats.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    long rate = 0;
    int channels = 0, encoding = 0;
    // The order matters: the reader callbacks are installed before the handle is opened on the
    // source, and mpg123_getformat then reads up to the first frame. Data with no valid MPEG frame
    // therefore fails here.
    if (mpg123_replace_reader_handle(handle, &MpgRead, &MpgSeek, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle, source) != MPG123_OK ||
        mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32)
    {
        mpg123_close(handle);
        mpg123_delete(handle);
        return nullptr;
    }
    // The scan walks through the whole stream to count its frames, which is slow on large files.
    // Without it the length may be an estimate.
    if (accurateLength)
        mpg123_scan(handle);
    const off_t length = mpg123_length(handle);
    MpegDecoder* decoder = KitNew<MpegDecoder>(source, handle);
    if (decoder == nullptr)
    {
        mpg123_close(handle);
        mpg123_delete(handle);
        return nullptr;
    }
    decoder->type = FMOD_SOUND_TYPE_MPEG;
    decoder->channels = channels;
    decoder->rate = static_cast<int>(rate);
    // A negative answer means the length is not known, and it is stored as 0.
    decoder->length = length > 0 ? static_cast<uint64_t>(length) : 0;
    return decoder;
}

// ---------------------------------------------------------------------------------------------
// libopenmpt: tracker modules, rendered as stereo at the mix rate.

size_t MptRead(void* user, void* buffer, size_t size)
{
    const long long read = static_cast<ByteSource*>(user)->Read(buffer, size);
    return read < 0 ? 0 : static_cast<size_t>(read);
}
int MptSeek(void* user, int64_t offset, int whence)
{
    // libopenmpt has its own whence constants, so they are translated before SeekWhence compares
    // them with the standard ones. Anything unrecognised counts from the start.
    const int mapped = whence == OPENMPT_STREAM_SEEK_CUR   ? SEEK_CUR
                       : whence == OPENMPT_STREAM_SEEK_END ? SEEK_END
                                                           : SEEK_SET;
    return SeekWhence(*static_cast<ByteSource*>(user), offset, mapped) ? 0 : -1;
}
int64_t MptTell(void* user)
{
    return static_cast<int64_t>(static_cast<ByteSource*>(user)->Tell());
}

class TrackerDecoder final : public Decoder
{
  public:
    TrackerDecoder(ByteSource* source, openmpt_module* module) : m_Source(source), m_Module(module) {}
    ~TrackerDecoder() override
    {
        openmpt_module_destroy(m_Module);
        DestroySource(m_Source);
    }
    TrackerDecoder(const TrackerDecoder&) = delete;
    TrackerDecoder& operator=(const TrackerDecoder&) = delete;
    unsigned int Read(float* out, unsigned int frames) override
    {
        // A module has no sample rate of its own. It is rendered at the decoder's rate, which
        // OpenTracker sets, and out needs room for two floats per frame.
        return static_cast<unsigned int>(openmpt_module_read_interleaved_float_stereo(m_Module, rate, frames, out));
    }
    bool Seek(uint64_t frame) override
    {
        // The library positions by time, so frames are divided by the render rate: frame 96000 at
        // 48000 Hz is 2.0 seconds.
        openmpt_module_set_position_seconds(m_Module, static_cast<double>(frame) / rate);
        return true;
    }

  private:
    ByteSource* m_Source;
    openmpt_module* m_Module;
};

// libopenmpt loads many more formats than the four named here. The others stay
// FMOD_SOUND_TYPE_UNKNOWN, which makes OpenTracker refuse them.
FMOD_SOUND_TYPE TrackerTypeOf(openmpt_module* module)
{
    const char* text = openmpt_module_get_metadata(module, "type");
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    if (text != nullptr)
    {
        if (std::strcmp(text, "it") == 0)
            type = FMOD_SOUND_TYPE_IT;
        else if (std::strcmp(text, "mod") == 0)
            type = FMOD_SOUND_TYPE_MOD;
        else if (std::strcmp(text, "s3m") == 0)
            type = FMOD_SOUND_TYPE_S3M;
        else if (std::strcmp(text, "xm") == 0)
            type = FMOD_SOUND_TYPE_XM;
    }
    // The library hands the string over to the caller. Freeing comes after the last comparison,
    // and a null string is accepted.
    openmpt_free_string(text);
    return type;
}

Decoder* OpenTracker(ByteSource* source, int rate)
{
    const openmpt_stream_callbacks callbacks = {&MptRead, &MptSeek, &MptTell};
    int error = 0;
    const char* message = nullptr;
    openmpt_module* module = openmpt_module_create2(callbacks, source, &openmpt_log_func_silent, nullptr,
                                                    &openmpt_error_func_ignore, nullptr, &error, &message, nullptr);
    // The error text is not used, but it belongs to the caller and must be freed on success and
    // failure alike.
    openmpt_free_string(message);
    if (module == nullptr)
        return nullptr;
    const FMOD_SOUND_TYPE type = TrackerTypeOf(module);
    const double duration = openmpt_module_get_duration_seconds(module);
    // For an unsupported type no decoder is built, so it shares the cleanup path with a failed
    // allocation.
    TrackerDecoder* decoder = type != FMOD_SOUND_TYPE_UNKNOWN ? KitNew<TrackerDecoder>(source, module) : nullptr;
    if (decoder == nullptr)
    {
        openmpt_module_destroy(module);
        return nullptr;
    }
    decoder->type = type;
    decoder->channels = 2;
    decoder->rate = rate;
    // Durations of zero or of a day and more, including infinite ones, are stored as 0. That also
    // keeps the conversion to an integer in range. 12.5 seconds at 48000 Hz give 600000 frames.
    decoder->length = duration > 0.0 && duration < 86400.0 ? static_cast<uint64_t>(duration * rate) : 0;
    return decoder;
}

// ---------------------------------------------------------------------------------------------
// Raw little-endian PCM, the kit's own.

int BytesOfFormat(FMOD_SOUND_FORMAT format)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8:
        return 1;
    case FMOD_SOUND_FORMAT_PCM16:
        return 2;
    case FMOD_SOUND_FORMAT_PCM24:
        return 3;
    case FMOD_SOUND_FORMAT_PCM32:
    case FMOD_SOUND_FORMAT_PCMFLOAT:
        return 4;
    default:
        // Zero marks a format that cannot be read as raw PCM. OpenRaw and OpenUserPCMSource both
        // test for it before they divide by a frame size.
        return 0;
    }
}

class RawDecoder final : public Decoder
{
  public:
    RawDecoder(ByteSource* source, int bytes) : m_Source(source), m_Bytes(bytes) {}
    ~RawDecoder() override { DestroySource(m_Source); }
    RawDecoder(const RawDecoder&) = delete;
    RawDecoder& operator=(const RawDecoder&) = delete;
    unsigned int Read(float* out, unsigned int frames) override
    {
        const size_t frameBytes = static_cast<size_t>(m_Bytes) * channels;
        uint8_t buffer[4096];
        // Only whole frames are read per round: 24-bit stereo has 6-byte frames, so 682 of them,
        // or 4092 bytes, fit. A frame must not be larger than the buffer, or perRound would be 0
        // and the loop would not advance.
        const unsigned int perRound = static_cast<unsigned int>(sizeof buffer / frameBytes);
        unsigned int done = 0;
        while (done < frames)
        {
            const unsigned int want = frames - done < perRound ? frames - done : perRound;
            const long long read = m_Source->Read(buffer, want * frameBytes);
            // Bytes of an incomplete last frame are dropped by the division, and a read error
            // counts as no frames.
            const unsigned int got = read > 0 ? static_cast<unsigned int>(static_cast<size_t>(read) / frameBytes) : 0;
            for (size_t i = 0; i < static_cast<size_t>(got) * channels; ++i)
                out[done * channels + i] = Convert(buffer + i * m_Bytes);
            done += got;
            // Fewer frames than wanted means the source has ended or failed, so it is not asked
            // again in this call.
            if (got < want)
                break;
        }
        return done;
    }
    bool Seek(uint64_t frame) override { return m_Source->Seek(frame * m_Bytes * channels); }

  private:
    // Turns one little-endian sample into a float. Integers are divided by the size of their
    // negative range, so the lowest value becomes exactly -1.0 and the highest stays just below
    // 1.0 or rounds to it.
    float Convert(const uint8_t* p) const
    {
        switch (format)
        {
        case FMOD_SOUND_FORMAT_PCM8:
            // 8-bit samples are taken as signed: 64 gives 0.5 and the byte 0x80 gives -1.0.
            return static_cast<int8_t>(p[0]) / 128.0f;
        case FMOD_SOUND_FORMAT_PCM16:
            return static_cast<int16_t>(p[0] | p[1] << 8) / 32768.0f;
        case FMOD_SOUND_FORMAT_PCM24:
            // The three bytes go into the top of a 32-bit integer so that their sign bit becomes
            // its sign, and dividing by 256 brings the value back to scale. Bytes 00 00 C0 give
            // -1073741824, then -4194304, then -0.5.
            return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                                           static_cast<uint32_t>(p[1]) << 16 |
                                                           static_cast<uint32_t>(p[2]) << 24) /
                                      256) /
                   8388608.0f;
        case FMOD_SOUND_FORMAT_PCM32:
            return static_cast<float>(
                       static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24)) /
                   2147483648.0f;
        default:
        {
            float value;
            // Copying the bytes avoids reading a float through a byte pointer. The value is passed
            // on as it is, without clamping to -1 to 1.
            std::memcpy(&value, p, sizeof value);
            return value;
        }
        }
    }

    ByteSource* m_Source;
    int m_Bytes;
};

Decoder* OpenRaw(ByteSource* source, const RawFormat& raw)
{
    const int bytes = BytesOfFormat(raw.format);
    // These limits are checked before anything is allocated, and they keep the divisor of the
    // length below above zero.
    if (bytes == 0 || raw.channels < 1 || raw.channels > kMaxSoundChannels || raw.rate < 1 || raw.rate > kMaxSoundRate)
        return nullptr;
    RawDecoder* decoder = KitNew<RawDecoder>(source, bytes);
    if (decoder == nullptr)
        return nullptr;
    decoder->type = FMOD_SOUND_TYPE_RAW;
    decoder->format = raw.format;
    decoder->bits = bytes * 8;
    decoder->channels = raw.channels;
    decoder->rate = raw.rate;
    // Only whole frames count: 1002 bytes of 16-bit stereo are 250 frames, and the last 2 bytes
    // are ignored.
    decoder->length = source->Size() / (static_cast<uint64_t>(bytes) * raw.channels);
    return decoder;
}

// The decoder the first bytes point to.
FMOD_SOUND_TYPE SniffType(ByteSource& source)
{
    // The bytes start as zero, so those a short read does not fill cannot match a signature by
    // chance. The source is rewound before and after, leaving it ready for a decoder.
    uint8_t head[12] = {};
    source.Seek(0);
    const long long read = source.Read(head, sizeof head);
    source.Seek(0);
    if (read < 4)
        return FMOD_SOUND_TYPE_UNKNOWN;
    // RIFF is a general container, so the form name at byte 8 must be WAVE as well. Other RIFF
    // files fall through to the tracker guess at the end.
    if ((std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RIFX", 4) == 0 || std::memcmp(head, "RF64", 4) == 0) &&
        read >= 12 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return FMOD_SOUND_TYPE_WAV;
    if (std::memcmp(head, "OggS", 4) == 0)
        return FMOD_SOUND_TYPE_OGGVORBIS;
    // Either an ID3v2 tag or a bare MPEG frame, which starts with 11 set bits. For FF FB the
    // second byte masked with E0 is E0, so it matches.
    if (std::memcmp(head, "ID3", 3) == 0 || (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0))
        return FMOD_SOUND_TYPE_MPEG;
    return FMOD_SOUND_TYPE_MOD; // any tracker type: libopenmpt tells them apart
}

Decoder* OpenByType(ByteSource* source, FMOD_SOUND_TYPE type, const DecoderRequest& request)
{
    // An earlier attempt with another library may have left the source anywhere, and each decoder
    // expects to start at byte 0.
    source->Seek(0);
    switch (type)
    {
    case FMOD_SOUND_TYPE_WAV:
        return OpenWav(source);
    case FMOD_SOUND_TYPE_OGGVORBIS:
        return OpenVorbis(source);
    case FMOD_SOUND_TYPE_MPEG:
        return OpenMpeg(source, request.accurateLength);
    case FMOD_SOUND_TYPE_IT:
    case FMOD_SOUND_TYPE_MOD:
    case FMOD_SOUND_TYPE_S3M:
    case FMOD_SOUND_TYPE_XM:
        return OpenTracker(source, request.trackerRate);
    default:
        // Types without a decoder, the unknown type among them, give null, and OpenDecoder then
        // goes by the first bytes instead.
        return nullptr;
    }
}
} // namespace

FileCallbacks PlainFileCallbacks()
{
    return {&PlainOpen, &PlainClose, &PlainRead, &PlainSeek};
}

// Opens a file through the callbacks and wraps the part from offset on; a length of 0 means up to
// the end of the file. Once the open has succeeded, each failing path closes the handle, and on
// success the returned source owns it. The abandon flag must outlive the source, which keeps the
// pointer.
ByteSource* OpenFileSource(const FileCallbacks& callbacks, const char* name, unsigned int offset, unsigned int length,
                           const std::atomic<bool>* abandon, bool waitForOpen, FMOD_RESULT* result)
{
    unsigned int fileSize = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    for (;;)
    {
        *result = callbacks.open(name, &fileSize, &handle, &userData);
        // Without waitForOpen, "not ready" goes back to the caller as the result, so it can try
        // again later.
        if (*result != FMOD_ERR_NOTREADY || !waitForOpen)
            break;
        // Giving up here leaves FMOD_ERR_NOTREADY in *result. There is no open handle to close
        // yet.
        if (abandon != nullptr && abandon->load(std::memory_order_relaxed))
            return nullptr;
        std::this_thread::sleep_for(kNotReadyPause);
    }
    if (*result != FMOD_OK)
        return nullptr;
    // The window must lie inside the file before anything is read or allocated for it.
    const uint64_t end = static_cast<uint64_t>(offset) + (length != 0 ? length : 0);
    // The sum is made in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits
    // and pass. An offset equal to the file size with length 0 is accepted and gives an empty
    // source.
    if (offset > fileSize || end > fileSize)
    {
        callbacks.close(handle, userData);
        *result = FMOD_ERR_FORMAT;
        return nullptr;
    }
    // For a file of 1000 bytes and offset 100, length 0 gives a window of 900 bytes.
    const uint64_t size = length != 0 ? length : fileSize - static_cast<uint64_t>(offset);
    ByteSource* source = KitNew<FileSource>(callbacks, handle, userData, offset, size, abandon);
    if (source == nullptr)
    {
        callbacks.close(handle, userData);
        *result = FMOD_ERR_MEMORY;
    }
    return source;
}

ByteSource* OpenMemorySource(const uint8_t* data, size_t size)
{
    return KitNew<MemorySource>(data, size);
}

ByteSource* OpenUserPCMSource(const UserPCMCallbacks& callbacks, uint64_t size, const RawFormat& format)
{
    // A format that BytesOfFormat does not know makes this 0. It is refused below, since
    // UserPCMSource::Seek divides by it.
    const unsigned int frameBytes = static_cast<unsigned int>(BytesOfFormat(format.format) * format.channels);
    return frameBytes != 0 && callbacks.read != nullptr ? KitNew<UserPCMSource>(callbacks, size, frameBytes) : nullptr;
}

void DestroySource(ByteSource* source)
{
    KitDelete(source);
}

// Takes over the source whatever happens: on success the decoder owns it, and on failure it has
// been destroyed, so the caller must not use it afterwards.
Decoder* OpenDecoder(ByteSource* source, const DecoderRequest& request, FMOD_RESULT* result)
{
    *result = FMOD_ERR_FORMAT;
    Decoder* decoder = nullptr;
    // Raw data has no header to recognise, so it is read exactly as the request describes, with no
    // second guess.
    if (request.raw)
        decoder = OpenRaw(source, request.rawFormat);
    else if (request.suggested != FMOD_SOUND_TYPE_FSB)
    {
        // The suggested type first, then what the bytes say.
        decoder = OpenByType(source, request.suggested, request);
        // After a success, sniffed is set to the suggested type, which skips the second attempt.
        // The same test avoids repeating a type that has just failed.
        const FMOD_SOUND_TYPE sniffed = decoder == nullptr ? SniffType(*source) : request.suggested;
        if (decoder == nullptr && sniffed != request.suggested)
            decoder = OpenByType(source, sniffed, request);
    }
    if (decoder == nullptr)
    {
        DestroySource(source);
        return nullptr;
    }
    // The rates and channel counts come from file headers, so they are checked here for all
    // decoders alike before a caller sizes buffers by them.
    if (decoder->channels < 1 || decoder->channels > kMaxSoundChannels || decoder->rate < 1 ||
        decoder->rate > kMaxSoundRate)
    {
        // The decoder's destructor also destroys the source, so it must not be destroyed
        // separately here.
        DestroyDecoder(decoder);
        return nullptr;
    }
    *result = FMOD_OK;
    return decoder;
}

void DestroyDecoder(Decoder* decoder)
{
    KitDelete(decoder);
}
} // namespace Internal
} // namespace FMOD
