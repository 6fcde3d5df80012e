#pragma once
// The stored compressed form of one rotation curve: key times in hundredths of a second, rotations
// in 32 bits and slopes in 6 bits over their range. Lossy; exists only while a clip is written or
// read.
#include "Runtime/Animation/AnimationCurveRecords.h"
#include "Runtime/Core/Math/PackedBitVector.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Serialization/PackedBitVectorTransfers.h"

#include <cstdint>

struct CompressedAnimationCurve
{
    core::string m_Path;
    // Per key: its time count (hundredths from the curve's origin) minus the previous key's.
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    // In-slopes of all keys, then their out-slopes when some differ (4n or 8n items).
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    static constexpr int kSlopeBitSize = 6;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_Path, "m_Path");
        t.Align();
        t.Transfer(m_Times, "m_Times");
        t.Transfer(m_Values, "m_Values");
        t.Transfer(m_Slopes, "m_Slopes");
        t.Transfer(m_PreInfinity, "m_PreInfinity");
        t.Transfer(m_PostInfinity, "m_PostInfinity");
    }

    void FromRotationCurve(const QuaternionCurve& source);
    // Replaces the destination's keys, infinity modes and path (its rotation order stays). Stored
    // data whose bit sizes, data lengths or item counts do not agree expands as an empty curve:
    // false, and the caller reports it.
    bool ToRotationCurve(QuaternionCurve& destination) const;
};
