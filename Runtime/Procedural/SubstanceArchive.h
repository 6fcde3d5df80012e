#pragma once
// SubstanceArchive (class 184): the bytes of a procedural package, loaded as they are stored
// ("m_PackageData"); procedural materials reference it and link its prototypes.
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>
#include <vector>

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
    void SetPackageData(std::vector<uint8_t> bytes) { m_PackageData = std::move(bytes); }

  private:
    std::vector<uint8_t> m_PackageData;
};
