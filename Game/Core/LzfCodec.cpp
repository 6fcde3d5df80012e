#include "Game/Core/LzfCodec.h"

#include <cerrno>
#include <liblzf/lzf.h>

namespace Game
{
namespace
{
// The decoded length of a stream, from its control bytes alone (no output is written): false for a
// stream whose items run past its end or reach before the output's start, and for one that decodes
// past `cap`. One pass over the items, so the decoder gets an exact array and never retries.
bool DecodedLength(const uint8_t* in, size_t size, size_t cap, size_t& length, bool& pastCap)
{
    pastCap = false;
    size_t at = 0;
    size_t out = 0;
    while (at < size)
    {
        const unsigned control = in[at++];
        if (control < 32)
        {
            const size_t run = size_t(control) + 1;
            if (run > size - at)
                return false;
            at += run;
            out += run;
        }
        else
        {
            size_t run = control >> 5;
            if (run == 7)
            {
                if (at >= size)
                    return false;
                run += in[at++];
            }
            if (at >= size)
                return false;
            const size_t back = (size_t(control & 0x1f) << 8) + in[at++] + 1;
            if (back > out)
                return false;
            out += run + 2;
        }
        if (out > cap)
        {
            pastCap = true;
            return false;
        }
    }
    length = out;
    return true;
}
} // namespace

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
    // doubling only guards against a compressor that reports otherwise. The work array is the
    // calling thread's own, kept between calls and never zeroed: only the bytes the compressor wrote
    // are copied out.
    thread_local std::vector<uint8_t> work;
    size_t capacity = size * 2;
    for (;;)
    {
        if (work.size() < capacity)
            work.resize(capacity);
        unsigned int n = lzf_compress(data, unsigned(size), work.data(), unsigned(capacity));
        if (n != 0)
        {
            out.assign(work.data(), work.data() + n);
            // A huge save does not pin its work array for the rest of the run.
            if (work.size() > (size_t(8) << 20))
                std::vector<uint8_t>().swap(work);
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
    size_t length = 0;
    bool pastCap = false;
    if (!DecodedLength(data, size, kMaxDecompressedSize, length, pastCap))
    {
        error = pastCap ? "LZF stream decodes past " + std::to_string(kMaxDecompressedSize >> 20) + " MiB"
                        : "corrupt LZF stream";
        return false;
    }
    out.resize(length);
    errno = 0;
    unsigned int n = lzf_decompress(data, unsigned(size), out.data(), unsigned(length));
    if (n != length)
    {
        // The sizing pass and the decoder read the same format; a disagreement is a corrupt stream.
        out.clear();
        error = errno == E2BIG ? "LZF stream longer than its items say" : "corrupt LZF stream";
        return false;
    }
    return true;
}
} // namespace Game
