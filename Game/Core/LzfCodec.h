#pragma once
// LZF block compression of save data (liblzf: literal runs of up to 32 bytes, back-references of up
// to 8192 bytes distance and 264 bytes length; no header, no length prefix). Streams come from files
// and are hostile: decoding first walks the items to learn the exact decoded length (refusing a
// corrupt stream or one past kMaxDecompressedSize before anything is allocated), then decodes once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Game
{
class LzfCodec
{
  public:
    static constexpr size_t kMaxDecompressedSize = size_t(64) << 20;

    // Empty in gives empty out; one byte gives a one-literal stream. Each call has its own state, so
    // the writer thread and the main thread may compress at once.
    static std::vector<uint8_t> Compress(const uint8_t* data, size_t size);
    static std::vector<uint8_t> Compress(const std::vector<uint8_t>& data)
    {
        return Compress(data.data(), data.size());
    }
    // False with `error` set for an empty, corrupt or over-cap stream (`out` is then empty).
    static bool Decompress(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& error);
};
} // namespace Game
