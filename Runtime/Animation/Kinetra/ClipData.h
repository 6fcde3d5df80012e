#pragma once
// The curve data blocks of a muscle clip: streamed curves (cubic segments keyed at irregular
// times), dense curves (samples at a fixed rate), constant curves, and the value binding table.
// Records live in the clip's chained allocator and reach each other through self-relative offsets,
// so they are never copied. The stored forms write the pointed-to records in place.
#include "Runtime/Animation/Kinetra/OffsetPtr.h"
#include "Runtime/Animation/Kinetra/ValueArray.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

// The allocator that a clip hands to the transfer of its constant (transfer user data).
template <typename TF> kinetra::memory::Allocator* GetTransferAllocator(TF& transfer)
{
    return static_cast<kinetra::memory::Allocator*>(transfer.GetUserData());
}

// An offset array seen as a container by the transfer kinds ("vector": count, then the elements).
// Readers resize it, which gives it new storage from the transfer's allocator; without memory the
// elements are read into a temporary that is dropped, and the array stays empty.
template <typename T> class OffsetArrayView
{
  public:
    using value_type = T;
    OffsetArrayView(OffsetArray<T>& array, kinetra::memory::Allocator* allocator)
        : m_Array(&array), m_Allocator(allocator)
    {
    }
    size_t size() const { return m_Spill ? m_SpillSize : m_Array->m_Count; }
    T* data() { return m_Spill ? m_Spill.get() : m_Array->data(); }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    void resize(size_t n)
    {
        m_Spill.reset();
        m_SpillSize = 0;
        if (n <= 0xFFFFFFFFu && ResizeOffsetArray(*m_Array, static_cast<uint32_t>(n), m_Allocator))
            return;
        ResizeOffsetArray(*m_Array, 0, m_Allocator);
        // Elements holding offset pointers cannot be copied: the temporary is a plain block.
        m_Spill.reset(new T[n]());
        m_SpillSize = n;
    }

  private:
    OffsetArray<T>* m_Array;
    kinetra::memory::Allocator* m_Allocator;
    std::unique_ptr<T[]> m_Spill;
    size_t m_SpillSize = 0;
};

template <typename T> struct ExternalTransfer<OffsetArray<T>>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "vector"; }
    template <typename TF> static void Transfer(OffsetArray<T>& array, TF& t)
    {
        OffsetArrayView<T> view(array, GetTransferAllocator(t));
        t.TransferSTLStyleArray(view, 0);
    }
};

// "OffsetPtr" with one child "data": the target's stored form. Readers and the writer give a null
// pointer a default target from the transfer's allocator first.
template <typename T> struct ExternalTransfer<OffsetPtr<T>>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "OffsetPtr"; }
    template <typename TF> static void Transfer(OffsetPtr<T>& ptr, TF& t)
    {
        if constexpr (TF::IsReading() || TF::IsWriting())
        {
            kinetra::memory::Allocator* allocator = GetTransferAllocator(t);
            if (ptr.IsNull() && allocator != nullptr)
                if (void* memory = allocator->Allocate(sizeof(T), alignof(T)))
                    ptr.Set(new (memory) T());
        }
        if (!ptr.IsNull())
            t.Transfer(*ptr, "data");
        else
        {
            T placeholder;
            t.Transfer(placeholder, "data");
        }
    }
};

// A count and the offset pointer to that many elements (two fields of a record) stored as one
// "vector" field, as an OffsetArray would be; readers set both.
template <typename TF, typename T>
void TransferCountedArray(TF& t, uint32_t& count, OffsetPtr<T>& data, const char* name)
{
    OffsetArray<T> view;
    view.m_Count = count;
    view.m_Data.Set(data.Get());
    t.Transfer(view, name);
    count = view.m_Count;
    data.Set(view.m_Data.Get());
}

// A pointer that may be null, stored as a "vector" of none or one element.
template <typename TF, typename T> void TransferOptional(TF& t, OffsetPtr<T>& pointer, const char* name)
{
    uint32_t count = pointer.IsNull() ? 0 : 1;
    TransferCountedArray(t, count, pointer, name);
    if (count == 0)
        pointer.Set(nullptr);
}

// ---- the records ---------------------------------------------------------------------------------

// Key stream: frames of (time, key count n, n keys of (curve index, c0, c1, c2, c3)).
struct StreamedClip
{
    OffsetArray<uint32_t> data;
    uint32_t curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(data, "data");
        t.Transfer(curveCount, "curveCount");
    }
};

// m_FrameCount x m_CurveCount samples, frame by frame.
struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    OffsetArray<float> m_SampleArray;

    static const char* GetTypeString() { return "DenseClip"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_FrameCount, "m_FrameCount");
        t.Transfer(m_CurveCount, "m_CurveCount");
        t.Transfer(m_SampleRate, "m_SampleRate");
        t.Transfer(m_BeginTime, "m_BeginTime");
        t.Transfer(m_SampleArray, "m_SampleArray");
    }
};

struct ConstantClip
{
    OffsetArray<float> data;

    static const char* GetTypeString() { return "ConstantClip"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(data, "data"); }
};

// A curve's value at the clip's start and stop.
struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static const char* GetTypeString() { return "ValueDelta"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_Start, "m_Start");
        t.Transfer(m_Stop, "m_Stop");
    }
};

// The clip's curves are numbered streamed first, then dense, then constant.
struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<kinetra::ValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_StreamedClip, "m_StreamedClip");
        t.Transfer(m_DenseClip, "m_DenseClip");
        t.Transfer(m_ConstantClip, "m_ConstantClip");
        t.Transfer(m_Binding, "m_Binding");
    }

    uint64_t GetCurveCount() const
    {
        return uint64_t(m_StreamedClip.curveCount) + m_DenseClip.m_CurveCount + m_ConstantClip.data.size();
    }
};
