/*
 * Forwards the calls a serialized file makes on its target to one Object, choosing the object's
 * transfer method by the reader type. It holds only a reference, so the object must outlive the
 * adapter.
 */
#pragma once
// The adapter through which a serialized file reads an engine Object.
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/SerializedFile.h"

class ObjectTransferTarget : public SerializedObjectTarget
{
  public:
    explicit ObjectTransferTarget(Object& object) : m_Object(object) {}
    const char* GetClassName() const override { return m_Object.GetClassName(); }
    // The leading :: is needed: an unqualified name would find this method, which hides the free
    // function.
    void GenerateTypeTree(TypeTree& tree, uint32_t flags) override { ::GenerateTypeTree(m_Object, tree, flags); }
    void Read(BinaryStreamReader& r) override { m_Object.TransferBinaryStreamReader(r); }
    void Read(SwappedBinaryStreamReader& r) override { m_Object.TransferSwappedBinaryStreamReader(r); }
    void Read(VersionTolerantReader& r) override { m_Object.TransferVersionTolerantReader(r); }
    void ResetDefaults() override { m_Object.ResetDefaults(); }
    MemLabel GetMemoryLabel() const override { return m_Object.GetMemoryLabel(); }
    void SetHideFlags(uint32_t flags) override { m_Object.SetHideFlags(flags); }
    void SetPersistent(bool persistent) override { m_Object.SetIsPersistent(persistent); }
    void ReportLayoutMismatch(uint32_t expected, uint64_t read) override
    {
        // The base class reports the mismatch only when the object returns false.
        if (!m_Object.ReportLayoutMismatch(expected, read))
            SerializedObjectTarget::ReportLayoutMismatch(expected, read);
    }

  private:
    Object& m_Object;
};
