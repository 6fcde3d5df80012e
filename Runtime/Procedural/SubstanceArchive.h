#pragma once
// SubstanceArchive (class 184): the bytes of a procedural package, loaded as they are stored
// ("m_PackageData"); procedural materials reference it and link its prototypes. Its package record,
// shared with the materials' generation requests, keeps the bytes and the linked data saved per
// prototype for materials that reuse their link.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

// Linked package bytes with their size (allocated under the Substance label, 32-byte aligned),
// shared by the links and the package record that hold them.
class SharedBinaryData : public ThreadSharedObject
{
  public:
    // Null when either allocation fails.
    static SharedBinaryData* Create(const void* bytes, size_t size);
    ~SharedBinaryData() override;
    void Release() { ThreadSharedObject::Release(kMemSubstance); }

    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }

  private:
    SharedBinaryData() = default;
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
};

// What linking needs of an archive: the package bytes, the saved linked data by prototype name,
// and the pushes of the current linking run.
class SubstancePackage : public ThreadSharedObject
{
  public:
    SubstancePackage() = default;
    ~SubstancePackage() override;
    void Release() { ThreadSharedObject::Release(kMemSubstance); }

    // Stores a copy under `name`: false, with a warning, when the name has data already or the
    // copy cannot be made.
    bool SaveLinkedData(const core::string& name, const void* bytes, size_t size);
    SharedBinaryData* FindLinkedData(const core::string& name) const;

    std::vector<uint8_t> bytes;
    std::map<core::string, SharedBinaryData*> linkedData;
    bool pushed = false;                // the bytes are in the current linker handle
    std::set<core::string> pushedNames; // prototypes linked from the current push
};

class SubstanceArchive : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit SubstanceArchive(MemLabel label);
    ~SubstanceArchive() override;

    static const char* GetTypeString() { return "SubstanceArchive"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    const std::vector<uint8_t>& GetPackageData() const { return m_PackageData; }
    void SetPackageData(std::vector<uint8_t> bytes);
    // The shared record (made on first use with a copy of the bytes; null when it cannot be made).
    SubstancePackage* GetPackage();

  private:
    std::vector<uint8_t> m_PackageData;
    SubstancePackage* m_Package = nullptr;
};
