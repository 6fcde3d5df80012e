/*
 * Builds a whole movie in memory and returns its bytes. The media goes in first: each picture or
 * run of sound is appended while its offset, size and duration are noted, and the movie box
 * written after it turns those notes into tables. Offsets count from the start of the same buffer,
 * so nothing may be inserted ahead of the media once it is written. Box fields are big-endian, and
 * a nested box has to be closed before the box around it.
 */
#include "tools/datagen/content/MovieFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>

namespace
{
class Writer
{
  public:
    std::vector<uint8_t> bytes;
    void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v)
    {
        U8(v >> 8);
        U8(v);
    }
    void U32(uint32_t v)
    {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void U64(uint64_t v)
    {
        U32(static_cast<uint32_t>(v >> 32));
        U32(static_cast<uint32_t>(v));
    }
    void Type(const char* t) { bytes.insert(bytes.end(), t, t + 4); }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    // Writes a placeholder size and returns its position, which the matching End needs to patch
    // it. Positions rather than pointers are kept because the vector moves its bytes as it grows.
    size_t Begin(const char* type)
    {
        const size_t at = bytes.size();
        U32(0);
        Type(type);
        return at;
    }
    void End(size_t at)
    {
        // The size counts its own four bytes and the type, so an empty box has size 8. The field
        // is 32 bits wide: a box with all it contains must stay below 4 GiB.
        const uint32_t size = static_cast<uint32_t>(bytes.size() - at);
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    }
};

// `bgra` must hold width × height × 4 bytes, as rows are found by offset alone. The library's
// standard error handler ends the process on a fatal error, so a return means a finished picture.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The library allocates the output and may move it while compressing; `out` and `size` are
    // final only after jpeg_finish_compress, and freeing the buffer is left to this function.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    // The input colour space has to be set before jpeg_set_defaults, which picks the file's colour
    // space from it. The fourth byte of each pixel is skipped.
    info.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height)
    {
        JSAMPROW row = const_cast<uint8_t*>(bgra.data()) + static_cast<size_t>(info.next_scanline) * width * 4;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// Parallel lists: index i in each describes the same sample. Durations are in the track's own time
// scale.
struct TrackMedia
{
    std::vector<uint64_t> offsets; // one chunk per sample
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> durations;
};

void Track(Writer& w, uint32_t id, const char* handler, uint32_t timeScale, const TrackMedia& media,
           const std::vector<uint8_t>& description, uint32_t width, uint32_t height)
{
    uint64_t duration = 0;
    for (uint32_t d : media.durations)
        duration += d;
    const size_t trak = w.Begin("trak");
    const size_t tkhd = w.Begin("tkhd");
    // Version 0 with flags 1 (enabled) and 2 (used in the movie).
    w.U32(3);
    w.U32(0);
    w.U32(0);
    w.U32(id);
    w.U32(0);
    w.U32(static_cast<uint32_t>(duration));
    w.Zeros(52);
    // Sizes are 16.16 fixed point: 640 becomes 0x02800000. The sound track passes 0 for both.
    w.U32(width << 16);
    w.U32(height << 16);
    w.End(tkhd);
    const size_t mdia = w.Begin("mdia");
    const size_t mdhd = w.Begin("mdhd");
    w.U32(0);
    w.U32(0);
    w.U32(0);
    w.U32(timeScale);
    w.U32(static_cast<uint32_t>(duration));
    w.U32(0);
    w.End(mdhd);
    const size_t hdlr = w.Begin("hdlr");
    w.U32(0);
    w.U32(0);
    w.Type(handler);
    w.Zeros(13);
    w.End(hdlr);
    const size_t minf = w.Begin("minf");
    const size_t stbl = w.Begin("stbl");
    const size_t stsd = w.Begin("stsd");
    w.U32(0);
    w.U32(1);
    w.bytes.insert(w.bytes.end(), description.begin(), description.end());
    w.End(stsd);
    const size_t stts = w.Begin("stts");
    w.U32(0);
    // One run of length 1 per sample; equal neighbours are not merged, so the entry count equals
    // the sample count.
    w.U32(static_cast<uint32_t>(media.durations.size()));
    for (uint32_t d : media.durations)
    {
        w.U32(1);
        w.U32(d);
    }
    w.End(stts);
    const size_t stsc = w.Begin("stsc");
    w.U32(0);
    // One entry covers the whole track: from chunk 1 on, one sample per chunk, using description
    // 1. This is why the offset table can have one entry per sample.
    w.U32(1);
    w.U32(1);
    w.U32(1);
    w.U32(1);
    w.End(stsc);
    const size_t stsz = w.Begin("stsz");
    w.U32(0);
    // A common size of 0 says that the sizes follow one by one.
    w.U32(0);
    w.U32(static_cast<uint32_t>(media.sizes.size()));
    for (uint32_t s : media.sizes)
        w.U32(s);
    w.End(stsz);
    const size_t co64 = w.Begin("co64");
    w.U32(0);
    w.U32(static_cast<uint32_t>(media.offsets.size()));
    for (uint64_t o : media.offsets)
        w.U64(o);
    w.End(co64);
    w.End(stbl);
    w.End(minf);
    w.End(mdia);
    w.End(trak);
}
} // namespace

std::vector<uint8_t> WriteMovieFile(const MovieContents& contents)
{
    Writer w;
    const size_t ftyp = w.Begin("ftyp");
    w.Type("qt  ");
    w.U32(0);
    w.End(ftyp);
    const size_t mdat = w.Begin("mdat");
    TrackMedia video, audio;
    for (const std::vector<uint8_t>& frame : contents.frames)
    {
        std::vector<uint8_t> sample;
        // Raw pixels are turned from B, G, R, A to A, R, G, B: 10 20 30 FF becomes FF 30 20 10.
        // Bytes short of a full pixel at the end are dropped.
        if (contents.videoCodec == "jpeg")
            sample = EncodeJpeg(frame, contents.width, contents.height);
        else
            for (size_t i = 0; i + 3 < frame.size(); i += 4)
                sample.insert(sample.end(), {frame[i + 3], frame[i + 2], frame[i + 1], frame[i]});
        // Taken before the sample is appended, so it points at its first byte. The first is 24: 16
        // bytes of "ftyp" and the 8-byte "mdat" header.
        video.offsets.push_back(w.bytes.size());
        video.sizes.push_back(static_cast<uint32_t>(sample.size()));
        video.durations.push_back(1);
        w.bytes.insert(w.bytes.end(), sample.begin(), sample.end());
    }
    const uint32_t channels = contents.channels;
    // Counts whole frames only; values left over at the end are not written. No channels means no
    // sound and avoids dividing by zero.
    const size_t audioFrames = channels != 0 ? contents.audio.size() / channels : 0;
    for (size_t first = 0; first < audioFrames; first += contents.audioFramesPerSample)
    {
        // The last sample may be short: 2500 stereo frames at 1024 give 1024, 1024 and 452 frames,
        // or 4096, 4096 and 1808 bytes. The step must be above zero for the loop to advance.
        const size_t n = std::min<size_t>(contents.audioFramesPerSample, audioFrames - first);
        audio.offsets.push_back(w.bytes.size());
        audio.sizes.push_back(static_cast<uint32_t>(n * channels * 2));
        audio.durations.push_back(static_cast<uint32_t>(n));
        for (size_t i = first * channels; i < (first + n) * channels; ++i)
        {
            // 0x1234 is stored as 12 34 for big-endian "lpcm" and as 34 12 otherwise; "sowt"
            // ignores the flag.
            const uint16_t v = static_cast<uint16_t>(contents.audio[i]);
            if (contents.audioCodec == "lpcm" && contents.audioBigEndian)
                w.U16(v);
            else
            {
                w.U8(v & 0xFF);
                w.U8(v >> 8);
            }
        }
    }
    w.End(mdat);

    const size_t moov = w.Begin("moov");
    const uint32_t movieScale = 1000;
    // In thousandths of a second: 25 frames at 10 a second give 2500.
    const uint64_t length =
        contents.framesPerSecond != 0 ? contents.frames.size() * 1000 / contents.framesPerSecond : 0;
    {
        const size_t mvhd = w.Begin("mvhd");
        w.U32(0);
        w.U32(0);
        w.U32(0);
        w.U32(movieScale);
        w.U32(static_cast<uint32_t>(length));
        w.Zeros(80);
        w.End(mvhd);
    }
    Writer d;
    // This size is written by hand, not by Begin and End, so it must equal the sum of the fields
    // below: adding or resizing one means changing 86 too.
    d.U32(86);
    // Exactly four characters are copied, so the codec name has to be four long, blanks included.
    d.Type(contents.videoCodec.c_str());
    d.Zeros(6);
    d.U16(1);
    d.Zeros(16);
    d.U16(contents.width);
    d.U16(contents.height);
    // 72 pixels per inch in 16.16 fixed point, across and down.
    d.U32(0x00480000);
    d.U32(0x00480000);
    d.U32(0);
    d.U16(1);
    d.Zeros(32);
    d.U16(32);
    // As a signed value this is -1: no colour table.
    d.U16(0xFFFF);
    Track(w, 1, "vide", contents.framesPerSecond, video, d.bytes, contents.width, contents.height);
    if (channels != 0)
    {
        Writer a;
        if (contents.audioCodec == "lpcm")
        {
            a.U32(72);
            a.Type("lpcm");
            a.Zeros(6);
            a.U16(1);
            a.U16(2); // version 2
            a.Zeros(6);
            // Version 2 fixes the values from here to 65536; the real rate, channel count and
            // sample width come after them.
            a.U16(3);
            a.U16(16);
            a.U16(0xFFFE);
            a.U16(0);
            a.U32(65536);
            a.U32(72);
            const double rate = contents.sampleRate;
            uint64_t bits = 0;
            // The rate is stored as the bits of a 64-bit float, copied out so that U64 can put
            // them in big-endian order.
            std::memcpy(&bits, &rate, sizeof bits);
            a.U64(bits);
            a.U32(channels);
            a.U32(0x7F000000);
            a.U32(16);
            // The value 2 marks big-endian samples, giving 14 instead of 12. It must agree with
            // the byte order chosen when the samples were written.
            a.U32(4 | 8 | (contents.audioBigEndian ? 2 : 0)); // signed, packed
            a.U32(channels * 2);
            a.U32(1);
        }
        else
        {
            a.U32(36);
            a.Type("sowt");
            a.Zeros(6);
            a.U16(1);
            a.Zeros(8);
            a.U16(channels);
            a.U16(16);
            a.U32(0);
            // 16.16 fixed point, so the rate must be below 65536: 44100 becomes 0xAC440000.
            a.U32(contents.sampleRate << 16);
        }
        // With the sample rate as time scale, a duration is simply a number of audio frames.
        Track(w, 2, "soun", contents.sampleRate, audio, a.bytes, 0, 0);
    }
    w.End(moov);
    return w.bytes;
}
