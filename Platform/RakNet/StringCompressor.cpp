/*
 * Puts a string on a BitStream with a count before it and takes it off again. EncodeString scans
 * all the characters it will send before choosing 7 or 8 bits for each, and DecodeString reads the
 * same fields in the same order, testing the count first against the stream and then against the
 * caller's buffer.
 */
#include "Platform/RakNet/StringCompressor.h"

#include "Platform/RakNet/BitStream.h"

#include <cstring>

namespace RakNet
{
StringCompressor* StringCompressor::Instance()
{
    static StringCompressor instance;
    return &instance;
}

void StringCompressor::EncodeString(const char* input, uint32_t maxCharsToWrite, BitStream* output) const
{
    size_t count = input != nullptr ? std::strlen(input) : 0;
    // The limit counts a terminator, so a limit of 4 sends "abc" of "abcdef".
    if (maxCharsToWrite > 0 && count > maxCharsToWrite - 1)
        count = maxCharsToWrite - 1;
    bool seven = true;
    for (size_t i = 0; i < count; ++i)
        seven = seven && static_cast<unsigned char>(input[i]) < 128;
    output->WriteNetworkOrder(static_cast<uint32_t>(count));
    output->Write(seven);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t c = static_cast<uint8_t>(input[i]);
        output->WriteBits(&c, seven ? 7 : 8);
    }
}

bool StringCompressor::DecodeString(char* output, uint32_t maxCharsToRead, BitStream* input) const
{
    if (maxCharsToRead > 0)
        output[0] = '\0';
    const uint32_t start = input->GetReadOffset();
    uint32_t count = 0;
    bool seven = false;
    if (!input->ReadNetworkOrder(count) || !input->ReadBit(seven))
    {
        input->SetReadOffset(start);
        return false;
    }
    const uint32_t bitsPerChar = seven ? 7 : 8;
    // Tested before any character is read: a count from a peer never outruns the stream.
    if (count > input->GetNumberOfUnreadBits() / bitsPerChar)
    {
        input->SetReadOffset(start);
        return false;
    }
    // Equality fails too, since 8 characters need 9 bytes. The multiplication cannot overflow
    // because the test above bounds it by the unread bits.
    if (count >= maxCharsToRead)
    {
        input->IgnoreBits(count * bitsPerChar);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t c = 0;
        input->ReadBits(&c, bitsPerChar);
        output[i] = static_cast<char>(c);
    }
    output[count] = '\0';
    return true;
}
} // namespace RakNet
