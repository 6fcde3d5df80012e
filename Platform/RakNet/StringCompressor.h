#pragma once
// Strings in the kit's messages. The encoding is the stand-in's own: a 32-bit big-endian count of
// the characters (the terminator not sent), one bit that is 1 when every character is below 128,
// then each character in 7 bits (when that bit is set) or 8. Decoding gives back exactly the
// characters encoded, or fails.
#include <cstdint>

namespace RakNet
{
class BitStream;

class StringCompressor
{
  public:
    static StringCompressor* Instance();

    // Writes at most `maxCharsToWrite` - 1 characters of `input` (a zero `maxCharsToWrite`: no limit).
    void EncodeString(const char* input, uint32_t maxCharsToWrite, BitStream* output) const;
    // Reads one string into `output` (room for `maxCharsToRead` bytes with the terminator). False,
    // with `output` empty, when the string and its terminator would not fit or the stream is short;
    // a string too long for `output` is skipped whole, a short stream leaves the read offset where
    // it was.
    bool DecodeString(char* output, uint32_t maxCharsToRead, BitStream* input) const;
};
} // namespace RakNet
