/*
 * Turns the boxes of a movie file into tracks with one flat sample table each, and decodes single
 * pictures or runs of PCM frames from those tables. LoadMovieTracks walks a byte source's
 * top-level boxes until it meets "moov", and ParseMovieBox, ReadTrack and ReadSampleTable expand
 * that box into samples with an offset, size, time and duration. Codec, range and size checks
 * happen during parsing, and DecodeVideoSample and ReadAudioFrames rely on them, so they need a
 * track from a successful parse. Sample offsets count from the start of the source, which for
 * MovieFileSource may lie inside a larger file.
 */
#include "Platform/AVFoundation/MovieDecoding.h"

#include "Platform/AVFoundation/IsoBoxes.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <fcntl.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace isobox;

namespace
{
// Checked before the movie box is allocated, so a size field in the file cannot ask for more than
// 64 MiB.
constexpr uint64_t kMaxMovieBox = uint64_t(64) << 20;
// Caps the entry count of a table. It matters most where the count is not backed by bytes: with
// one common sample size a few bytes can claim billions of samples. It also keeps chunkCount + 1
// from wrapping.
constexpr size_t kMaxSamples = size_t(1) << 22;
// With both sides at the limit a BGRA picture takes 16384 * 16384 * 4 = 2^30 bytes, which bounds
// the frame buffer.
constexpr uint32_t kMaxPictureSide = 16384;

// A full box's entry table: `count` entries of `entryBytes` after the version word and the count.
bool EntryTable(const Box& box, size_t entryBytes, uint32_t& count, const uint8_t*& entries)
{
    // The version word and the count must be present before either is read; this also keeps
    // box.size - 8 below from wrapping.
    if (box.size < 8)
        return false;
    count = Read32(box.payload + 4);
    entries = box.payload + 8;
    return count <= kMaxSamples && static_cast<uint64_t>(count) * entryBytes <= box.size - 8;
}

// Reads the first entry of the sample description and rejects codecs and formats the decoders
// below cannot handle. Tracks that are neither video nor audio pass with just their codec stored.
bool ReadSampleDescription(const Box& stsd, MovieTrack& track, std::string& error)
{
    uint32_t count = 0;
    const uint8_t* entries = nullptr;
    // An entry size of 0 turns off the table's byte check, because descriptions vary in length.
    // The 16 bytes common to every description are therefore checked here, and the entry's own
    // size right after.
    if (!EntryTable(stsd, 0, count, entries) || count == 0 || stsd.size - 8 < 16)
    {
        error = "a track has no sample description";
        return false;
    }
    const uint64_t entrySize = Read32(entries);
    if (entrySize < 16 || entrySize > stsd.size - 8)
    {
        error = "a track's sample description is damaged";
        return false;
    }
    std::memcpy(track.codec, entries + 4, 4);
    const uint8_t* e = entries + 16; // past size, format, 6 reserved bytes and the data reference
    // Field offsets below are relative to e, so each branch compares its furthest read with this
    // count first.
    const size_t left = static_cast<size_t>(entrySize) - 16;
    const std::string codec = track.codec;
    if (track.IsVideo())
    {
        if (codec != "raw " && codec != "jpeg")
        {
            error = "the video codec '" + codec + "' is not one this player decodes (\"raw \", \"jpeg\")";
            return false;
        }
        if (left < 70)
        {
            error = "a video sample description is damaged";
            return false;
        }
        track.width = Read16(e + 16);
        track.height = Read16(e + 18);
        track.depth = Read16(e + 66);
        // Raw pictures are unpacked as four bytes per pixel, hence the depth of 32; a JPEG carries
        // its own format, so its depth is not checked.
        if (track.width == 0 || track.height == 0 || track.width > kMaxPictureSide || track.height > kMaxPictureSide ||
            (codec == "raw " && track.depth != 32))
        {
            error = "a video sample description gives no usable picture size or depth";
            return false;
        }
        return true;
    }
    if (!track.IsAudio())
        return true;
    if (codec != "sowt" && codec != "lpcm")
    {
        error = "the audio codec '" + codec + "' is not one this player decodes (\"sowt\", \"lpcm\")";
        return false;
    }
    if (left < 20)
    {
        error = "an audio sample description is damaged";
        return false;
    }
    const uint16_t version = Read16(e);
    if (codec == "sowt" && version < 2)
    {
        track.channels = Read16(e + 8);
        const uint32_t bits = Read16(e + 10);
        // The rate is 16.16 fixed point: 0xAC440000 shifted right by 16 gives 44100.
        track.sampleRate = Read32(e + 16) >> 16;
        track.bigEndian = false;
        if (bits != 16)
        {
            error = "\"sowt\" audio is not 16-bit";
            return false;
        }
    }
    else
    {
        // Version 2: the rate as a double, the channel count, bits per channel and format flags.
        if (version != 2 || left < 56)
        {
            error = "an \"lpcm\" sample description is damaged";
            return false;
        }
        // The double is stored big-endian, so its bits are assembled as an integer first and then
        // copied over, which avoids an unaligned or wrongly ordered read.
        uint64_t rateBits = Read64(e + 24);
        double rate = 0.0;
        std::memcpy(&rate, &rateBits, sizeof rate);
        track.channels = Read32(e + 32);
        const uint32_t bits = Read32(e + 40);
        const uint32_t flags = Read32(e + 44);
        // The range test comes before the cast because converting a double that does not fit is
        // undefined. NaN fails both comparisons and becomes 0, which the check at the end rejects.
        // A fraction is dropped.
        track.sampleRate = rate >= 1.0 && rate <= 768000.0 ? static_cast<uint32_t>(rate) : 0;
        track.bigEndian = (flags & 2) != 0;
        // Flag 1 marks floating point, 2 big-endian and 4 signed integers, so 4 must be set and 1
        // clear.
        if (bits != 16 || (flags & 1) != 0 || (flags & 4) == 0)
        {
            error = "\"lpcm\" audio is not 16-bit signed integers";
            return false;
        }
    }
    // ReadAudioFrames divides by the channel count and splits a fixed buffer by it. A count from 1
    // to 32 rules out division by zero and leaves room for at least 128 frames per read.
    if (track.channels == 0 || track.channels > 32 || track.sampleRate == 0)
    {
        error = "an audio sample description gives no channels or rate";
        return false;
    }
    return true;
}

// Expands the run-length tables of a track into one entry per sample. Sizes come first because the
// chunk pass adds them up to find offsets; the times and the chunks must then each account for
// exactly sampleCount samples.
bool ReadSampleTable(const Box& stbl, uint64_t sourceSize, MovieTrack& track, std::string& error)
{
    bool damaged = false;
    Box stsd, stts, stsc, stsz, stco;
    if (!FindChild(stbl, "stsd", stsd, damaged))
    {
        error = "a track has no sample description";
        return false;
    }
    if (!ReadSampleDescription(stsd, track, error))
        return false;
    // Chunk offsets are 32-bit in "stco" and 64-bit in "co64". The second is looked up only when
    // the first is absent, and both land in the same box, so a null payload below means neither
    // was found.
    const bool wideOffsets = !FindChild(stbl, "stco", stco, damaged) && FindChild(stbl, "co64", stco, damaged);
    if (!FindChild(stbl, "stts", stts, damaged) || !FindChild(stbl, "stsc", stsc, damaged) ||
        !FindChild(stbl, "stsz", stsz, damaged) || stco.payload == nullptr || damaged)
    {
        error = "a track's sample table is incomplete";
        return false;
    }
    // Sizes: one for all (the first word) or a table.
    if (stsz.size < 12)
    {
        error = "a track's sample sizes are damaged";
        return false;
    }
    // A nonzero common size applies to all samples and no table follows; zero means one 32-bit
    // size per sample from byte 12 on.
    const uint32_t commonSize = Read32(stsz.payload + 4);
    const uint32_t sampleCount = Read32(stsz.payload + 8);
    if (sampleCount > kMaxSamples || (commonSize == 0 && static_cast<uint64_t>(sampleCount) * 4 > stsz.size - 12))
    {
        error = "a track's sample sizes are damaged";
        return false;
    }
    track.samples.resize(sampleCount);
    for (uint32_t i = 0; i < sampleCount; ++i)
        track.samples[i].size = commonSize != 0 ? commonSize : Read32(stsz.payload + 12 + 4 * i);
    // Times.
    uint32_t count = 0;
    const uint8_t* entries = nullptr;
    if (!EntryTable(stts, 8, count, entries))
    {
        error = "a track's sample times are damaged";
        return false;
    }
    // Each entry gives a number of samples and their shared duration. Entries (3, 1001) and (1,
    // 500) produce the times 0, 1001, 2002 and 3003, the last sample lasting 500. Durations are
    // unsigned, so times never decrease, which the binary searches in SampleAtMicroseconds and
    // ReadAudioFrames depend on. With at most 2^22 samples of less than 2^32 units, the sum fits
    // in 64 bits.
    size_t next = 0;
    int64_t time = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t n = Read32(entries + 8 * i), delta = Read32(entries + 8 * i + 4);
        // The test on next keeps an oversized run from writing past the sample vector.
        for (uint32_t k = 0; k < n && next < sampleCount; ++k, ++next)
        {
            track.samples[next].time = time;
            track.samples[next].duration = delta;
            time += delta;
        }
    }
    if (next != sampleCount)
    {
        error = "a track's sample times do not cover its samples";
        return false;
    }
    // Chunks: offsets, and runs of samples per chunk.
    uint32_t chunkCount = 0, runCount = 0;
    const uint8_t* chunks = nullptr;
    const uint8_t* runs = nullptr;
    if (!EntryTable(stco, wideOffsets ? 8 : 4, chunkCount, chunks) || !EntryTable(stsc, 12, runCount, runs))
    {
        error = "a track's chunk tables are damaged";
        return false;
    }
    next = 0;
    // A run holds from its first chunk up to the next run's first chunk, and the last run goes to
    // the end. With 5 chunks and the runs (1, 4) and (4, 2), chunks 1 to 3 hold four samples each
    // and chunks 4 and 5 hold two, 16 in all.
    for (uint32_t r = 0; r < runCount; ++r)
    {
        const uint32_t first = Read32(runs + 12 * r), perChunk = Read32(runs + 12 * r + 4);
        const uint32_t end = r + 1 < runCount ? Read32(runs + 12 * (r + 1)) : chunkCount + 1;
        // Chunks are numbered from 1 and runs must ascend. These tests keep c - 1 below within the
        // offset table.
        if (first == 0 || end <= first || end > chunkCount + 1)
        {
            error = "a track's chunk tables are damaged";
            return false;
        }
        for (uint32_t c = first; c < end; ++c)
        {
            uint64_t offset = wideOffsets ? Read64(chunks + 8 * (c - 1)) : Read32(chunks + 4 * (c - 1));
            for (uint32_t k = 0; k < perChunk && next < sampleCount; ++k, ++next)
            {
                MovieSample& s = track.samples[next];
                // Comparing the offset first means the subtraction cannot wrap, and it also covers
                // offset + s.size, so the running offset stays inside the source.
                if (offset > sourceSize || s.size > sourceSize - offset)
                {
                    error = "a sample lies outside the movie's bytes";
                    return false;
                }
                s.offset = offset;
                offset += s.size;
            }
        }
    }
    if (next != sampleCount)
    {
        error = "a track's chunks do not hold its samples";
        return false;
    }
    if (track.IsAudio())
    {
        const uint32_t frameBytes = track.channels * 2;
        for (MovieSample& s : track.samples)
        {
            // One frame per sample with a size of 1 is the older form of PCM tables.
            if (s.size == 1 && s.duration == 1)
                s.size = frameBytes;
            // ReadAudioFrames finds a frame by multiplying from the sample's start, so size and
            // duration must agree: a stereo sample lasting 1024 frames has to be 4096 bytes.
            if (static_cast<uint64_t>(s.duration) * frameBytes != s.size || s.offset + s.size > sourceSize)
            {
                error = "a PCM sample's size does not match its frames";
                return false;
            }
        }
        // Equal scales let ReadAudioFrames use sample times directly as frame numbers.
        if (track.timeScale != track.sampleRate)
        {
            error = "a PCM track's time scale is not its sample rate";
            return false;
        }
    }
    return true;
}

// Reads one track's headers and, for video and audio, its sample table. Tracks of other kinds
// succeed with an empty table, so their presence does not stop a movie from loading.
bool ReadTrack(const Box& trak, uint64_t sourceSize, MovieTrack& track, std::string& error)
{
    bool damaged = false;
    Box tkhd, mdia, mdhd, hdlr, minf, stbl;
    // Version 1 headers store the two dates ahead of the ID in 64 bits, which moves it from byte
    // 12 to 20; 24 bytes cover both. A missing or short header is tolerated and leaves the ID as
    // it was.
    if (FindChild(trak, "tkhd", tkhd, damaged) && tkhd.size >= 24)
        track.id = Read32(tkhd.payload + (tkhd.payload[0] == 1 ? 20 : 12));
    if (!FindChild(trak, "mdia", mdia, damaged) || !FindChild(mdia, "mdhd", mdhd, damaged) ||
        !FindChild(mdia, "hdlr", hdlr, damaged) || hdlr.size < 12 || mdhd.size < 4)
    {
        error = "a track's media header is missing or damaged";
        return false;
    }
    std::memcpy(track.handler, hdlr.payload + 8, 4);
    const bool wide = mdhd.payload[0] == 1;
    // The last field read is the duration: 4 bytes at 16 in the narrow layout, 8 bytes at 24 in
    // the wide one.
    if (mdhd.size < (wide ? 32u : 20u))
    {
        error = "a track's media header is damaged";
        return false;
    }
    track.timeScale = Read32(mdhd.payload + (wide ? 20 : 12));
    track.duration = wide ? Read64(mdhd.payload + 24) : Read32(mdhd.payload + 16);
    if (track.timeScale == 0)
    {
        error = "a track has no time scale";
        return false;
    }
    if (!track.IsVideo() && !track.IsAudio())
        return true;
    if (!FindChild(mdia, "minf", minf, damaged) || !FindChild(minf, "stbl", stbl, damaged))
    {
        error = "a track has no sample table";
        return false;
    }
    return ReadSampleTable(stbl, sourceSize, track, error);
}
} // namespace

MovieFileSource::~MovieFileSource()
{
    if (m_FD >= 0)
        close(m_FD);
}

// Opens a region of a file; a size of 0 means up to the file's end. For a 1000-byte file, offset
// 200 with size 0 gives an 800-byte source whose byte 0 is file byte 200.
bool MovieFileSource::Open(const std::string& path, uint64_t offset, uint64_t size, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st
    {
    };
    if (fd < 0 || fstat(fd, &st) != 0)
    {
        // The text is built before close, which may overwrite errno.
        error = "cannot open '" + path + "': " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    const uint64_t length = static_cast<uint64_t>(st.st_size);
    if (offset > length || size > length - offset)
    {
        error = "the region at " + std::to_string(offset) + " of " + std::to_string(size) +
                " bytes passes the end of '" + path + "' (" + std::to_string(length) + " bytes)";
        close(fd);
        return false;
    }
    // The old descriptor is closed only once the new region has been accepted, so a failed Open
    // leaves the source reading what it read before.
    if (m_FD >= 0)
        close(m_FD);
    m_FD = fd;
    m_Offset = offset;
    m_Size = size != 0 ? size : length - offset;
    return true;
}

// Reads the full size or fails; after a failure part of the destination may already be written.
// pread takes its position as an argument, so reads do not depend on an earlier one.
bool MovieFileSource::ReadAt(uint64_t offset, void* destination, size_t size)
{
    if (m_FD < 0 || offset > m_Size || size > m_Size - offset)
        return false;
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (size > 0)
    {
        const ssize_t n = pread(m_FD, out, size, static_cast<off_t>(m_Offset + offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended early, for instance because it shrank after Open. Without this
        // exit the loop would not finish.
        if (n <= 0)
            return false;
        out += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The average over the whole track: 48 samples of 1001 units at a scale of 24000 give 48 * 24000 /
// 48048, about 23.976. An empty track or one without length gives 0.
double MovieTrack::NominalFrameRate() const
{
    if (samples.empty() || timeScale == 0)
        return 0.0;
    const int64_t span = samples.back().time + samples.back().duration;
    return span > 0 ? static_cast<double>(samples.size()) * timeScale / static_cast<double>(span) : 0.0;
}

// Finds the sample showing at a time, or -1 for a track without samples. Negative times count as
// 0, and times past the end give the last sample.
int64_t MovieTrack::SampleAtMicroseconds(int64_t microseconds) const
{
    if (samples.empty())
        return -1;
    // The product of a 64-bit time and the scale can exceed 64 bits, hence the 128-bit step. At a
    // scale of 600, 50000 microseconds become 30 units.
    const int64_t t =
        static_cast<int64_t>(static_cast<__int128>(std::max<int64_t>(0, microseconds)) * timeScale / 1000000);
    // This finds the first sample starting after t, and the one before it is showing. With samples
    // at 0, 20 and 40 and t = 30 it stops at index 2, so the result is 1.
    auto it = std::upper_bound(samples.begin(), samples.end(), t,
                               [](int64_t value, const MovieSample& s) { return value < s.time; });
    return it == samples.begin() ? 0 : static_cast<int64_t>(it - samples.begin()) - 1;
}

// The pointer refers into the tracks vector and stays valid only while that vector is unchanged.
const MovieTrack* MovieTracks::FirstVideo() const
{
    for (const MovieTrack& t : tracks)
        if (t.IsVideo())
            return &t;
    return nullptr;
}

// Parses the payload of a movie box, without its box header. One unreadable track fails the whole
// movie, and out may then hold the tracks read before it.
bool ParseMovieBox(const uint8_t* moov, size_t size, uint64_t sourceSize, MovieTracks& out, std::string& error)
{
    out = MovieTracks();
    bool damaged = false;
    // Wraps the bare payload as a box so that FindChild can search it.
    const Box box{{}, moov, size};
    Box mvhd;
    if (!FindChild(box, "mvhd", mvhd, damaged) || mvhd.size < 4 || mvhd.size < (mvhd.payload[0] == 1 ? 32u : 20u))
    {
        error = "the movie header is missing or damaged";
        return false;
    }
    const bool wide = mvhd.payload[0] == 1;
    out.timeScale = Read32(mvhd.payload + (wide ? 20 : 12));
    out.duration = wide ? Read64(mvhd.payload + 24) : Read32(mvhd.payload + 16);
    size_t offset = 0;
    Box trak;
    while (NextBox(moov, size, offset, trak, damaged))
    {
        if (std::memcmp(trak.type, "trak", 4) != 0)
            continue;
        MovieTrack track;
        if (!ReadTrack(trak, sourceSize, track, error))
            return false;
        out.tracks.push_back(std::move(track));
    }
    // NextBox returns false both at a clean end and at a broken box; the flag tells them apart.
    if (damaged)
    {
        error = "the movie box is damaged";
        return false;
    }
    return true;
}

// Reads just the headers of top-level boxes and steps over their contents, so a movie box placed
// after the media data is found without reading that data.
bool LoadMovieTracks(MovieByteSource& source, MovieTracks& out, std::string& error)
{
    const uint64_t size = source.Size();
    uint64_t offset = 0;
    while (offset < size)
    {
        uint8_t header[16];
        if (size - offset < 8 || !source.ReadAt(offset, header, 8))
            break;
        uint64_t boxSize = Read32(header);
        uint64_t headerSize = 8;
        if (boxSize == 1)
        {
            if (size - offset < 16 || !source.ReadAt(offset + 8, header + 8, 8))
                break;
            boxSize = Read64(header + 8);
            headerSize = 16;
        }
        else if (boxSize == 0)
            boxSize = size - offset;
        // A box is at least as long as its header, so the offset advances on each turn and cannot
        // pass the end.
        if (boxSize < headerSize || boxSize > size - offset)
        {
            error = "the movie file is truncated or damaged (a box passes its end)";
            return false;
        }
        if (std::memcmp(header + 4, "moov", 4) == 0)
        {
            if (boxSize - headerSize > kMaxMovieBox)
            {
                error = "the movie box is too large for this player";
                return false;
            }
            std::vector<uint8_t> moov(static_cast<size_t>(boxSize - headerSize));
            if (!source.ReadAt(offset + headerSize, moov.data(), moov.size()))
            {
                error = "the movie box could not be read";
                return false;
            }
            // The whole source's size goes along because chunk offsets count from the source's
            // start, not from the movie box.
            return ParseMovieBox(moov.data(), moov.size(), size, out, error);
        }
        offset += boxSize;
    }
    error = "not a movie file (no movie box)";
    return false;
}

namespace
{
// The manager has to stay the first member: the library hands back a pointer to it, and JpegFail
// casts that to the enclosing struct to reach the jump buffer.
struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The library requires its error exit not to return, so this jumps back to the setjmp in
// DecodeJpeg.
void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Drops the library's warnings and traces. Damage it can recover from therefore does not fail the
// decode.
void JpegQuiet(j_common_ptr, int) {}

// Kept apart from the caller's objects: a longjmp out of the library skips no destructor.
bool DecodeJpeg(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* bgra)
{
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &JpegFail;
    error.manager.emit_message = &JpegQuiet;
    // Set before the decompressor is created, since creation itself can fail. The zeroed info
    // makes destroying a half-created one valid.
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    // The caller's buffer is sized from the track, so a JPEG with other dimensions has to be
    // refused before rows are written.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width != width || info.image_height != height)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Must come after jpeg_read_header, which sets the default output format, and before
    // decompression starts. This is a libjpeg-turbo extension that writes four bytes per pixel,
    // matching the row stride below.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = bgra + static_cast<size_t>(info.output_scanline) * width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
} // namespace

// Decodes one sample into tightly packed BGRA rows. The buffer is resized before the picture is
// decoded, so after a failure its contents are not a usable frame.
bool DecodeVideoSample(MovieByteSource& source, const MovieTrack& track, size_t index, std::vector<uint8_t>& bgra,
                       std::string& error)
{
    if (!track.IsVideo() || index >= track.samples.size())
    {
        error = "no such video sample";
        return false;
    }
    const MovieSample& sample = track.samples[index];
    std::vector<uint8_t> bytes(sample.size);
    if (!source.ReadAt(sample.offset, bytes.data(), bytes.size()))
    {
        error = "video sample " + std::to_string(index) + " could not be read";
        return false;
    }
    const size_t frameBytes = static_cast<size_t>(track.width) * track.height * 4;
    bgra.resize(frameBytes);
    if (std::string(track.codec) == "raw ")
    {
        // Raw rows carry no padding, so a 640 by 480 picture must be exactly 1228800 bytes; the
        // loop below indexes both buffers up to that size.
        if (bytes.size() != frameBytes)
        {
            error = "video sample " + std::to_string(index) + " is not one picture";
            return false;
        }
        // Alpha first, big-endian: A R G B to B G R A.
        for (size_t i = 0; i < frameBytes; i += 4)
        {
            bgra[i] = bytes[i + 3];
            bgra[i + 1] = bytes[i + 2];
            bgra[i + 2] = bytes[i + 1];
            bgra[i + 3] = bytes[i];
        }
        return true;
    }
    if (!DecodeJpeg(bytes.data(), bytes.size(), track.width, track.height, bgra.data()))
    {
        error = "video sample " + std::to_string(index) + " is not a JPEG picture of the track's size";
        return false;
    }
    return true;
}

// Fills out with interleaved floats from frame number first on and returns the frames delivered,
// fewer than count at the track's end or after a failed read. The caller provides room for count *
// channels values.
size_t ReadAudioFrames(MovieByteSource& source, const MovieTrack& track, uint64_t first, size_t count, float* out)
{
    if (!track.IsAudio() || track.samples.empty() || count == 0)
        return 0;
    const uint32_t channels = track.channels;
    auto it = std::upper_bound(track.samples.begin(), track.samples.end(), static_cast<int64_t>(first),
                               [](int64_t value, const MovieSample& s) { return value < s.time; });
    if (it == track.samples.begin())
        return 0;
    --it;
    size_t done = 0;
    int16_t buffer[4096];
    for (; it != track.samples.end() && done < count; ++it)
    {
        // Samples that end at or before the wanted frame are passed over, which keeps the
        // subtraction below from exceeding the duration.
        const uint64_t start = first + done;
        if (start >= static_cast<uint64_t>(it->time) + it->duration)
            continue;
        // For a stereo sample covering frames 1024 to 2047 and first = 1500, within is 476, which
        // is byte 1904 of the sample. A request for 1000 frames takes 548 here and the other 452
        // from the next sample.
        uint64_t within = start - static_cast<uint64_t>(it->time);
        size_t frames = std::min<uint64_t>(count - done, it->duration - within);
        while (frames > 0)
        {
            // The buffer holds 4096 values over all channels, so a stereo read moves at most 2048
            // frames at a time.
            const size_t step = std::min<size_t>(frames, std::size(buffer) / channels);
            if (!source.ReadAt(it->offset + within * channels * 2, buffer, step * channels * 2))
                return done;
            const uint8_t* b = reinterpret_cast<const uint8_t*>(buffer);
            for (size_t i = 0; i < step * channels; ++i)
            {
                // Values are put together byte by byte in the track's order, so the result does
                // not depend on the machine's own.
                const int16_t v = track.bigEndian ? static_cast<int16_t>((b[2 * i] << 8) | b[2 * i + 1])
                                                  : static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
                // Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.0.
                out[(done + (i / channels)) * channels + i % channels] = v / 32768.0f;
            }
            done += step;
            within += step;
            frames -= step;
        }
    }
    return done;
}
