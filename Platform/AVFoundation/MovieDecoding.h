#pragma once
// Decoding of the movies this player reads: ISO base media files whose video samples are
// uncompressed 32-bit pixels ("raw ", alpha first) or JPEG pictures ("jpeg") and whose audio is
// 16-bit PCM ("sowt" little-endian; "lpcm" with its format flags). The file is hostile input: only
// the movie box is held in memory (at most 64 MiB); samples are read from the byte source on
// demand and checked against its size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where a movie's bytes come from: a file, a region of one, a resource loader's answers.
class MovieByteSource
{
  public:
    virtual ~MovieByteSource() = default;
    virtual uint64_t Size() const = 0;
    // False when the bytes could not be read (past the end included).
    virtual bool ReadAt(uint64_t offset, void* destination, size_t size) = 0;
};

// A file, or the region [offset, offset + size) of it (size 0: to the end). Open fails for a
// missing file or a region past the file's end.
class MovieFileSource final : public MovieByteSource
{
  public:
    MovieFileSource() = default;
    ~MovieFileSource() override;
    MovieFileSource(const MovieFileSource&) = delete;
    MovieFileSource& operator=(const MovieFileSource&) = delete;
    bool Open(const std::string& path, uint64_t offset, uint64_t size, std::string& error);
    uint64_t Size() const override { return m_Size; }
    bool ReadAt(uint64_t offset, void* destination, size_t size) override;

  private:
    int m_FD = -1;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;
};

struct MovieSample
{
    uint64_t offset = 0; // in the source
    uint32_t size = 0;
    int64_t time = 0; // in the track's time scale
    uint32_t duration = 0;
};

struct MovieTrack
{
    uint32_t id = 0;
    char handler[5] = {}; // "vide", "soun"
    char codec[5] = {};   // the first sample description's format
    uint32_t timeScale = 0;
    uint64_t duration = 0; // in the track's time scale
    // Video: picture size and bits per pixel.
    uint32_t width = 0, height = 0, depth = 0;
    // Audio: 16-bit integer samples.
    uint32_t channels = 0, sampleRate = 0;
    bool bigEndian = false;
    std::vector<MovieSample> samples;

    bool IsVideo() const { return std::string(handler) == "vide"; }
    bool IsAudio() const { return std::string(handler) == "soun"; }
    double Seconds() const { return timeScale != 0 ? static_cast<double>(duration) / timeScale : 0.0; }
    // Video frames per second from the samples (0 without samples).
    double NominalFrameRate() const;
    // The sample shown at the time (the last one past the end; -1 without samples).
    int64_t SampleAtMicroseconds(int64_t microseconds) const;
};

struct MovieTracks
{
    uint32_t timeScale = 0;
    uint64_t duration = 0;
    std::vector<MovieTrack> tracks;
    const MovieTrack* FirstVideo() const;
};

// Reads the movie box and every track's sample table. Fails with a message for a damaged or
// truncated movie box, a sample outside the source, or a codec this player does not decode.
bool LoadMovieTracks(MovieByteSource& source, MovieTracks& out, std::string& error);
// The same over the bytes of a movie box's payload (for tests and callers holding it).
bool ParseMovieBox(const uint8_t* moov, size_t size, uint64_t sourceSize, MovieTracks& out, std::string& error);

// A video sample as BGRA rows, top row first (width × 4 bytes a row).
bool DecodeVideoSample(MovieByteSource& source, const MovieTrack& track, size_t index, std::vector<uint8_t>& bgra,
                       std::string& error);
// Audio frames [first, first + count) of a PCM track as interleaved floats in [-1, 1); returns the
// frames read (fewer at the end of the track, 0 on a read failure).
size_t ReadAudioFrames(MovieByteSource& source, const MovieTrack& track, uint64_t first, size_t count, float* out);
