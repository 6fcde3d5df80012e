#pragma once
// Writes or reads one state through the kit's bit stream. With a base (the last state) each value
// costs one change bit and is written only when it moved beyond its tolerance; the state kept for
// the next delta holds the base's value for an unchanged one, so drift within the tolerance never
// accumulates. Values in the kept state lie in host order: bool and char 1 byte, int and float 4,
// a view ID 12. Reading past a shorter base gives 0.
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>
#include <vector>

namespace RakNet
{
class BitStream;
}

class StatePacker
{
  public:
    // Writing: `newState` null packs every value whole (no delta); else `base` (may be empty) is the
    // last state and `newState` receives this one.
    static StatePacker ForWriting(RakNet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* base,
                                  uint32_t baseSize);
    static StatePacker ForReading(RakNet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* base,
                                  uint32_t baseSize);

    ~StatePacker();
    StatePacker(const StatePacker&) = delete;
    StatePacker& operator=(const StatePacker&) = delete;

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float tolerance);
    void Serialize(NetworkViewID& value);
    void Serialize(Vector3f& value, float tolerance);
    void Serialize(Quaternionf& value, float tolerance);
    // A block of `length` bytes, whole (no delta, as RPC parameters use it).
    void Serialize(uint8_t* data, uint32_t length);

    bool IsReading() const { return m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    RakNet::BitStream& GetStream() { return *m_Stream; }
    uint32_t UnreadBits() const;

  private:
    StatePacker(RakNet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* base, uint32_t baseSize,
                bool reading);
    // Delta writing of `Count` floats (the hot path of a state pass; the count fixed, so the base's
    // values copy as one block).
    template <int Count> void WriteDeltaFloats(const float* values, float tolerance);
    template <typename T> T ReadBase();
    template <typename T> void Append(const T& value);
    template <typename T, typename Equal, typename WriteWhole, typename ReadWhole>
    void SerializeValue(T& value, Equal equal, WriteWhole writeWhole, ReadWhole readWhole);

    RakNet::BitStream* m_Stream;
    uint32_t m_BaseOffset = 0;
    const uint8_t* m_Base;
    uint32_t m_BaseSize;
    std::vector<uint8_t>* m_NewState;
    uint32_t m_NewOffset = 0;
    bool m_Changed = false;
    bool m_Reading;
    bool m_Ok = true;
};
