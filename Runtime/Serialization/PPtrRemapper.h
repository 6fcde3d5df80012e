/*
 * Walks an object's fields and hands each reference's instance ID to a functor. Transfer drops
 * basic values at compile time and sends the rest through TransferValueContents, whose array, map
 * and class contents come back to Transfer until a reference ends in TransferPPtrContents. Meta
 * flags gather on a stack on the way down, so the functor sees those of the enclosing fields too.
 */
#pragma once
// The kind that visits object references: every reference goes to a functor, whose answer can be
// written back. Plain data is skipped.
#include "Runtime/Serialization/LabelAllocator.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"

#include <cstdint>
#include <utility>

class GenerateIDFunctor
{
  public:
    // Called for each visited reference even without write-back; the answer is then ignored, which
    // lets a functor merely collect IDs.
    virtual int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

class PPtrRemapper : public TransferBase
{
  public:
    PPtrRemapper(GenerateIDFunctor& functor, uint32_t flags, bool writeBack)
        : TransferBase(flags, kMemDefault), m_Functor(&functor), m_MetaFlags(LabelAllocator<uint32_t>(kMemTempAlloc)),
          m_WriteBack(writeBack)
    {
        // The bottom entry keeps back() valid before any field has pushed flags.
        m_MetaFlags.push_back(0);
    }

    static constexpr bool IsRemapPPtrTransfer() { return true; }

    template <typename T> void Transfer(T& data, const char*, uint32_t metaFlags = 0, int = 0)
    {
        if constexpr (SerializableBasic<T> || IsBasicElementArray<T>())
            return;
        else
        {
            // Zero flags would only repeat the top entry, so nothing is pushed. With 0x1 on a
            // field and 0x4 on one inside it, references in the inner one see 0x5, and its later
            // siblings see 0x1 again.
            if (metaFlags)
                PushMetaFlags(metaFlags);
            TransferValueContents(data, *this);
            if (metaFlags)
                PopMetaFlags();
        }
    }
    template <typename T> void TransferRoot(T& object, const char*) { object.Transfer(*this); }
    template <typename T> void TransferBasicData(T&) {}

    template <typename C> void TransferSTLStyleArray(C& data, uint32_t)
    {
        if constexpr (!IsBasicElementArray<C>())
            for (auto& e : data)
                Transfer(e, "data");
    }
    template <typename M> void TransferSTLStyleMap(M& data, uint32_t)
    {
        // Keys are immutable in place: remap into a copy when writing back.
        if (!m_WriteBack)
        {
            for (auto& kv : data)
            {
                std::pair<typename M::key_type, typename M::mapped_type> p(kv.first, kv.second);
                Transfer(p, "data");
            }
            return;
        }
        M result;
        for (auto& kv : data)
        {
            std::pair<typename M::key_type, typename M::mapped_type> p(kv.first, kv.second);
            Transfer(p, "data");
            // The pair lands where its new key belongs. In a map with unique keys, if keys 10 and
            // 12 both become 0, the entry of 10 stays and that of 12 is dropped.
            result.insert(std::move(p));
        }
        data.swap(result);
    }
    template <typename P> void TransferPPtrContents(P& pptr)
    {
        const int32_t answer = m_Functor->GenerateInstanceID(pptr.GetInstanceID(), m_MetaFlags.back());
        if (m_WriteBack)
            pptr.SetInstanceID(answer);
    }
    // For references held in another form (a pointer): the caller passes and stores the ID.
    int32_t RemapInstanceID(int32_t instanceID, uint32_t metaFlags)
    {
        if (metaFlags)
            PushMetaFlags(metaFlags);
        const int32_t answer = m_Functor->GenerateInstanceID(instanceID, m_MetaFlags.back());
        if (metaFlags)
            PopMetaFlags();
        // Without write-back the caller gets its own ID back and can store the result
        // unconditionally.
        return m_WriteBack ? answer : instanceID;
    }
    void TransferTypeless(uint32_t*, const char*, uint32_t = 0) {}
    void TransferTypelessData(uint32_t, const void*) {}
    void Align() {}

    void PushMetaFlags(uint32_t flags) { m_MetaFlags.push_back(m_MetaFlags.back() | flags); }
    // Each pop must match one push; an extra one would remove the bottom entry.
    void PopMetaFlags() { m_MetaFlags.pop_back(); }
    uint32_t GetMetaFlags() const { return m_MetaFlags.back(); }
    bool IsWriteBack() const { return m_WriteBack; }

  private:
    GenerateIDFunctor* m_Functor;
    LabelVector<uint32_t> m_MetaFlags;
    bool m_WriteBack;
};
