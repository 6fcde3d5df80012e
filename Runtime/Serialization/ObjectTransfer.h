/*
 * Carries a call that only knows an Object down to the one templated Transfer its class wrote.
 * ObjectTransferTarget turns each Read into the object's entry point for that reader kind; the
 * macro defines that entry point, which hands the object and the class name from its type record
 * to TransferRoot, and from there the class's Transfer visits the fields. Since the macro uses
 * Transfer with six kinds, a class's Transfer has to compile with all six, and its definition must
 * be visible where the macro is expanded.
 */
#pragma once
// Object-side glue of the transfer kinds: the six forwarders a class with serialized fields
// defines, and the adapter through which a serialized file reads an Object.
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

// Defines the six transfer operations of `Class` (declared with TARVO_DECLARE_TRANSFER_OVERRIDES)
// as calls of its templated `Transfer`; the type-tree builder and the version-tolerant reader
// wrap it in the "Base" root named after the class.
#define TARVO_IMPLEMENT_TRANSFERS(Class)                                                                               \
    void Class::TransferBinaryStreamWriter(BinaryStreamWriter& t)                                                      \
    {                                                                                                                  \
        t.TransferRoot(*this, GetTypeRecord()->className);                                                             \
    }                                                                                                                  \
    void Class::TransferBinaryStreamReader(BinaryStreamReader& t)                                                      \
    {                                                                                                                  \
        t.TransferRoot(*this, GetTypeRecord()->className);                                                             \
    }                                                                                                                  \
    void Class::TransferPPtrRemapper(PPtrRemapper& t)                                                                  \
    {                                                                                                                  \
        t.TransferRoot(*this, GetTypeRecord()->className);                                                             \
    }                                                                                                                  \
    void Class::TransferTypeTreeBuilder(TypeTreeBuilder& t)                                                            \
    {                                                                                                                  \
        t.TransferRoot(*this, GetTypeRecord()->className);                                                             \
    }                                                                                                                  \
    void Class::TransferSwappedBinaryStreamReader(SwappedBinaryStreamReader& t)                                        \
    {                                                                                                                  \
        t.TransferRoot(*this, GetTypeRecord()->className);                                                             \
    }                                                                                                                  \
    void Class::TransferVersionTolerantReader(VersionTolerantReader& t)                                                \
    {                                                                                                                  \
        t.TransferRoot(*this, GetTypeRecord()->className);                                                             \
    }

// Builds the current layout of an object through its type-tree entry point.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags);

// Lets a serialized file work on an Object through the SerializedObjectTarget interface alone.
// Every member forwards directly, without a check or an order of its own, so what must come before
// or after a Read is up to the caller.
class ObjectTransferTarget : public SerializedObjectTarget
{
  public:
    explicit ObjectTransferTarget(Object& object) : m_Object(object) {}
    const char* GetClassName() const override { return m_Object.GetClassName(); }
    // The leading :: is needed: inside the class the plain name finds this two-argument member
    // first and hides the free function, so the three-argument call would not compile.
    void GenerateTypeTree(TypeTree& tree, uint32_t flags) override { ::GenerateTypeTree(m_Object, tree, flags); }
    // The three overloads are told apart by the static type of the reader, so the caller's choice
    // of reader settles which entry point of the object runs.
    void Read(BinaryStreamReader& r) override { m_Object.TransferBinaryStreamReader(r); }
    void Read(SwappedBinaryStreamReader& r) override { m_Object.TransferSwappedBinaryStreamReader(r); }
    void Read(VersionTolerantReader& r) override { m_Object.TransferVersionTolerantReader(r); }
    // No Read above calls this. A caller that wants fields absent from the data to hold their
    // defaults has to reset before reading, as a reset afterwards could overwrite what was read.
    void ResetDefaults() override { m_Object.ResetDefaults(); }
    MemLabel GetMemoryLabel() const override { return m_Object.GetMemoryLabel(); }
    void SetHideFlags(uint32_t flags) override { m_Object.SetHideFlags(flags); }
    void SetPersistent(bool persistent) override { m_Object.SetIsPersistent(persistent); }

  private:
    // Not owned: the object must outlive the adapter. Being a reference, it is never null and
    // cannot be pointed at another object, so each object needs its own adapter.
    Object& m_Object;
};
