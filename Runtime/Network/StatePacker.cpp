/*
 * Writes or reads a sequence of values through the same Serialize calls, the direction being fixed
 * by the factory used. Given a new-state vector it works in delta mode: values are compared with a
 * base state, and the resulting state is gathered for later use as a base. The stream carries no
 * names or types, so both sides must make the same calls in the same order, with equal bases.
 * Differences written set m_Changed and failed reads set m_Ok to false, without stopping the
 * sequence.
 */
#include "Runtime/Network/StatePacker.h"

#include "Platform/RakNet/BitStream.h"

#include <cmath>
#include <cstring>

// A null base forces its size to 0, so the later bounds tests also keep the null pointer from
// being read. The base is not copied and must outlive the packer.
StatePacker::StatePacker(RakNet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* base,
                         uint32_t baseSize, bool reading)
    : m_Stream(&stream), m_Base(base), m_BaseSize(base != nullptr ? baseSize : 0), m_NewState(newState),
      m_Reading(reading)
{
    // The kept state is written in place and cut to its length when the packer ends: about the
    // base's size, so growing is rare.
    const size_t room = m_BaseSize > 0 ? m_BaseSize : 64;
    if (m_NewState != nullptr && m_NewState->size() < room)
        m_NewState->resize(room);
}

StatePacker::~StatePacker()
{
    // Until this runs the vector may have spare bytes at its end, so its size means nothing while
    // the packer lives.
    if (m_NewState != nullptr)
        m_NewState->resize(m_NewOffset);
}

StatePacker StatePacker::ForWriting(RakNet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* base,
                                    uint32_t baseSize)
{
    return StatePacker(stream, newState, base, baseSize, false);
}

StatePacker StatePacker::ForReading(RakNet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* base,
                                    uint32_t baseSize)
{
    return StatePacker(stream, newState, base, baseSize, true);
}

uint32_t StatePacker::UnreadBits() const
{
    return m_Stream->GetNumberOfUnreadBits();
}

// Past the base's end the value is zero, and the offset advances all the same to stay in step with
// the sequence. With a 4-byte base, a second int32_t compares with 0, so a 0 there costs one bit.
template <typename T> T StatePacker::ReadBase()
{
    T value{};
    if (m_BaseOffset + sizeof(T) <= m_BaseSize)
        std::memcpy(&value, m_Base + m_BaseOffset, sizeof(T));
    m_BaseOffset += sizeof(T);
    return value;
}

template <typename T> void StatePacker::Append(const T& value)
{
    if (m_NewState == nullptr)
        return;
    // Adding sizeof(T) to the doubled size makes room for the value even when the vector is empty.
    if (m_NewOffset + sizeof(T) > m_NewState->size())
        m_NewState->resize(m_NewState->size() * 2 + sizeof(T));
    std::memcpy(m_NewState->data() + m_NewOffset, &value, sizeof(T));
    m_NewOffset += sizeof(T);
}

// The pattern every member but bool follows: whole without delta, else a change bit and the value
// when it changed (writing), or the base's value when not (reading).
template <typename T, typename Equal, typename WriteWhole, typename ReadWhole>
void StatePacker::SerializeValue(T& value, Equal equal, WriteWhole writeWhole, ReadWhole readWhole)
{
    // The new-state vector selects delta mode, not the base: with no base, values are still delta
    // coded, against zeros.
    const bool delta = m_NewState != nullptr;
    if (!m_Reading)
    {
        if (!delta)
        {
            writeWhole(value);
            // With nothing to compare against, every whole write counts as a change.
            m_Changed = true;
            return;
        }
        const T previous = ReadBase<T>();
        if (equal(value, previous))
        {
            m_Stream->Write0();
            Append(previous);
            return;
        }
        m_Stream->Write1();
        writeWhole(value);
        Append(value);
        m_Changed = true;
        return;
    }
    if (!delta)
    {
        if (!readWhole(value))
            m_Ok = false;
        return;
    }
    T result = ReadBase<T>();
    bool changed = false;
    if (!m_Stream->ReadBit(changed))
        m_Ok = false;
    else if (changed)
    {
        // Read into a copy, because a failed read may already have overwritten its target, as
        // ReadPackedViewID does by resetting the ID first. The base's value then survives.
        T read = result;
        if (readWhole(read))
            result = read;
        else
            m_Ok = false;
    }
    value = result;
    // Appended even after a failed read, so that later values keep their offsets in the new state.
    Append(result);
}

// A bool is itself one bit, so a change bit would save nothing: it is sent in both modes, and the
// base serves only to detect a change.
void StatePacker::Serialize(bool& value)
{
    if (!m_Reading)
    {
        if (m_NewState != nullptr)
        {
            const bool previous = ReadBase<uint8_t>() != 0;
            m_Changed = m_Changed || previous != value;
        }
        else
            m_Changed = true;
        m_Stream->Write(value);
        Append<uint8_t>(value ? 1 : 0);
        return;
    }
    // The result is dropped; the call only moves the base offset past this member.
    if (m_NewState != nullptr)
        ReadBase<uint8_t>();
    bool read = value;
    if (m_Stream->ReadBit(read))
        value = read;
    else
        m_Ok = false;
    Append<uint8_t>(value ? 1 : 0);
}

void StatePacker::Serialize(char& value)
{
    SerializeValue(
        value, [](char a, char b) { return a == b; }, [this](char v) { m_Stream->Write(static_cast<uint8_t>(v)); },
        [this](char& v)
        {
            uint8_t byte = 0;
            if (!m_Stream->Read(byte))
                return false;
            v = static_cast<char>(byte);
            return true;
        });
}

void StatePacker::Serialize(int32_t& value)
{
    SerializeValue(
        value, [](int32_t a, int32_t b) { return a == b; }, [this](int32_t v) { m_Stream->WriteNetworkOrder(v); },
        [this](int32_t& v) { return m_Stream->ReadNetworkOrder(v); });
}

// The delta write for floats, batched: callers must have checked that the packer is writing and
// has a new state. Its bits must match what SerializeValue reads back, a change bit per float
// followed by the float if changed. A vector in which only y changed takes 1 + 33 + 1 = 35 bits.
template <int Count> void StatePacker::WriteDeltaFloats(const float* values, float tolerance)
{
    constexpr uint32_t count = Count;
    // Offsets in locals: the byte stores below may alias any member, which would reload them.
    uint32_t baseOffset = m_BaseOffset;
    uint32_t newOffset = m_NewOffset;
    if (newOffset + 4u * count > m_NewState->size())
        m_NewState->resize(m_NewState->size() * 2 + 4u * count);
    // Taken after the resize, which may move the storage.
    uint8_t* kept = m_NewState->data();
    uint32_t at = m_Stream->GetNumberOfBitsUsed();
    // Room for the worst case, a change bit and 32 value bits per float. Nothing else may write to
    // the stream before CommitBits, as the position is kept in a local.
    uint8_t* bits = m_Stream->PrepareBits(33u * count);
    bool changed = false;
    // The base's values, 0 past its end (read from a copy so the loop has no bounds test).
    float base[Count] = {};
    if (baseOffset + 4u * count <= m_BaseSize)
        std::memcpy(base, m_Base + baseOffset, sizeof base);
    else if (baseOffset < m_BaseSize)
        std::memcpy(base, m_Base + baseOffset, (m_BaseSize - baseOffset) & ~3u);
    baseOffset += 4u * count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float previous = base[i];
        // A NaN difference fails this test, so a NaN is sent each time, even when the base holds
        // one too.
        const bool same = std::fabs(values[i] - previous) <= tolerance;
        RakNet::BitStream::PutBit(bits, at, !same);
        if (!same)
        {
            uint32_t word = 0;
            std::memcpy(&word, &values[i], 4);
            RakNet::BitStream::PutWord32(bits, at, word);
            changed = true;
        }
        // An unchanged float keeps the base's value, not the current one, so slow drift adds up
        // until it is sent. With tolerance 0.01 and 1.0 kept, 1.006 is skipped and 1.012 is sent;
        // had 1.006 been kept, 1.012 would be skipped as well.
        std::memcpy(kept + newOffset, same ? &previous : &values[i], 4);
        newOffset += 4;
    }
    m_Stream->CommitBits(at);
    m_BaseOffset = baseOffset;
    m_NewOffset = newOffset;
    m_Changed = m_Changed || changed;
}

void StatePacker::Serialize(float& value, float tolerance)
{
    // Delta writes leave here; whole writes and both kinds of read go on to SerializeValue.
    if (!m_Reading && m_NewState != nullptr)
        return WriteDeltaFloats<1>(&value, tolerance);
    SerializeValue(
        value, [tolerance](float a, float b) { return std::fabs(a - b) <= tolerance; },
        [this](float v) { m_Stream->WriteNetworkOrder(v); },
        [this](float& v) { return m_Stream->ReadNetworkOrder(v); });
}

void StatePacker::Serialize(NetworkViewID& value)
{
    SerializeValue(
        value, [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; },
        [this](const NetworkViewID& v) { WritePackedViewID(*m_Stream, v); },
        [this](NetworkViewID& v) { return ReadPackedViewID(*m_Stream, v); });
}

void StatePacker::Serialize(Vector3f& value, float tolerance)
{
    if (!m_Reading && m_NewState != nullptr)
    {
        float values[3] = {value.x, value.y, value.z};
        return WriteDeltaFloats<3>(values, tolerance);
    }
    // Component by component gives the same bit layout as the batch above, so either path's output
    // suits this reader.
    Serialize(value.x, tolerance);
    Serialize(value.y, tolerance);
    Serialize(value.z, tolerance);
}

void StatePacker::Serialize(Quaternionf& value, float tolerance)
{
    if (!m_Reading && m_NewState != nullptr)
    {
        float values[4] = {value.x, value.y, value.z, value.w};
        return WriteDeltaFloats<4>(values, tolerance);
    }
    Serialize(value.x, tolerance);
    Serialize(value.y, tolerance);
    Serialize(value.z, tolerance);
    Serialize(value.w, tolerance);
}

// Raw bytes bypass the delta scheme: they neither consume the base nor enter the new state, and
// writing them always counts as a change. The length is not sent, so the reader must already know
// it.
void StatePacker::Serialize(uint8_t* data, uint32_t length)
{
    if (!m_Reading)
    {
        m_Stream->WriteBytes(data, length);
        m_Changed = true;
        return;
    }
    if (!m_Stream->ReadBytes(data, length))
        m_Ok = false;
}
