#include "Game/Core/LzfCodec.h"

#include <cerrno>
#include <liblzf/lzf.h>

namespace Game
{
std::vector<uint8_t> LzfCodec::Compress(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    if (size == 0)
        return out;
    if (size == 1)
    {
        // liblzf needs two bytes to start its hash; one literal run of one byte is the same stream.
        out = {0, data[0]};
        return out;
    }
    // Incompressible data grows by one control byte per 32, so twice the input always fits; the
    // doubling only guards against a compressor that reports otherwise.
    size_t capacity = size * 2;
    for (;;)
    {
        out.resize(capacity);
        unsigned int n = lzf_compress(data, unsigned(size), out.data(), unsigned(capacity));
        if (n != 0)
        {
            out.resize(n);
            return out;
        }
        capacity *= 2;
    }
}

bool LzfCodec::Decompress(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    if (size == 0)
    {
        error = "empty LZF stream";
        return false;
    }
    size_t capacity = size * 2;
    if (capacity > kMaxDecompressedSize)
        capacity = kMaxDecompressedSize;
    for (;;)
    {
        out.resize(capacity);
        errno = 0;
        unsigned int n = lzf_decompress(data, unsigned(size), out.data(), unsigned(capacity));
        if (n != 0)
        {
            out.resize(n);
            return true;
        }
        if (errno != E2BIG)
        {
            out.clear();
            error = "corrupt LZF stream";
            return false;
        }
        if (capacity >= kMaxDecompressedSize)
        {
            out.clear();
            error = "LZF stream decodes past " + std::to_string(kMaxDecompressedSize >> 20) + " MiB";
            return false;
        }
        capacity = capacity * 2 > kMaxDecompressedSize ? kMaxDecompressedSize : capacity * 2;
    }
}
} // namespace Game
