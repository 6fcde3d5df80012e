#pragma once
// Stored forms of the three packed bit vectors. All share the type name "PackedBitVector"; the
// field's role decides the shape. m_Data is a byte stream that is never byte-swapped.
#include "Runtime/Core/Math/PackedBitVector.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"

template <> struct ExternalTransfer<PackedFloatVector>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template <typename TF> static void Transfer(PackedFloatVector& v, TF& t)
    {
        t.Transfer(v.m_NumItems, "m_NumItems");
        t.Transfer(v.m_Range, "m_Range");
        t.Transfer(v.m_Start, "m_Start");
        t.Transfer(v.m_Data, "m_Data", kAlignBytesFlag);
        t.Transfer(v.m_BitSize, "m_BitSize", kAlignBytesFlag);
    }
};

template <> struct ExternalTransfer<PackedIntVector>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template <typename TF> static void Transfer(PackedIntVector& v, TF& t)
    {
        t.Transfer(v.m_NumItems, "m_NumItems");
        t.Transfer(v.m_Data, "m_Data", kAlignBytesFlag);
        t.Transfer(v.m_BitSize, "m_BitSize", kAlignBytesFlag);
    }
};

template <> struct ExternalTransfer<PackedQuatVector>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template <typename TF> static void Transfer(PackedQuatVector& v, TF& t)
    {
        t.Transfer(v.m_NumItems, "m_NumItems");
        t.Transfer(v.m_Data, "m_Data", kAlignBytesFlag);
    }
};
