/*
 * Keeps a package's bytes for transfer and hands out a reference-counted record of them, which
 * also holds linked data by prototype name. GetPackage makes the record on first use from a copy
 * of the bytes, and SetPackageData drops it so that a later GetPackage builds a new one.
 * SubstancePackage and SharedBinaryData are given up through Release, so holders drop a reference
 * instead of deleting.
 */
#include "Runtime/Procedural/SubstanceArchive.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/TransferStream.h"

#include <cstring>
#include <new>

SharedBinaryData* SharedBinaryData::Create(const void* bytes, size_t size)
{
    void* memory = MallocWithLabel(sizeof(SharedBinaryData), 16, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory,
                                   "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    auto* data = new (memory) SharedBinaryData();
    // A size of 0 still succeeds: the object then has null m_Data and m_Size 0, so a null result
    // means only a failed allocation.
    if (size != 0)
    {
        data->m_Data = static_cast<uint8_t*>(
            MallocWithLabel(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
        if (data->m_Data == nullptr)
        {
            // m_Data is still null here, so dropping the creation reference has no buffer to free.
            data->Release();
            return nullptr;
        }
        std::memcpy(data->m_Data, bytes, size);
    }
    data->m_Size = size;
    return data;
}

SharedBinaryData::~SharedBinaryData()
{
    if (m_Data != nullptr)
        TARVO_FREE(kMemSubstance, m_Data);
}

SubstancePackage::~SubstancePackage()
{
    for (auto& entry : linkedData)
        entry.second->Release();
}

bool SubstancePackage::SaveLinkedData(const core::string& name, const void* data, size_t size)
{
    if (linkedData.count(name) != 0)
    {
        WarningString("Trying to save linked substance data to a package that already has it");
        return false;
    }
    SharedBinaryData* copy = SharedBinaryData::Create(data, size);
    if (copy == nullptr)
    {
        WarningString("Could not allocate memory for a Substance package linked data");
        return false;
    }
    // The map takes over the creation reference, which the package's destructor releases.
    linkedData.emplace(name, copy);
    return true;
}

// The pointer is lent without a new reference; a caller keeping it past the package's life must
// take its own.
SharedBinaryData* SubstancePackage::FindLinkedData(const core::string& name) const
{
    const auto at = linkedData.find(name);
    return at != linkedData.end() ? at->second : nullptr;
}

SubstanceArchive::SubstanceArchive(MemLabel label) : NamedObject(label) {}

SubstanceArchive::~SubstanceArchive()
{
    if (m_Package != nullptr)
        m_Package->Release();
}

void SubstanceArchive::SetPackageData(std::vector<uint8_t> bytes)
{
    m_PackageData = std::move(bytes);
    // Requests already holding the old record keep it; the next one takes the new bytes.
    if (m_Package != nullptr)
        m_Package->Release();
    m_Package = nullptr;
}

SubstancePackage* SubstanceArchive::GetPackage()
{
    if (m_Package == nullptr)
    {
        m_Package = TARVO_NEW(SubstancePackage, kMemSubstance)();
        if (m_Package != nullptr)
            m_Package->bytes = m_PackageData;
    }
    return m_Package;
}

template <typename TransferFunction> void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_PackageData, "m_PackageData", kAlignBytesFlag);
    // Reading fills m_PackageData directly, so the vector is moved out and back in just to drop a
    // record made from the old bytes.
    if constexpr (TransferFunction::IsReading())
        SetPackageData(std::move(m_PackageData));
}

TARVO_IMPLEMENT_TRANSFERS(SubstanceArchive)
template void SubstanceArchive::Transfer(TypeTreeBuilder&); // the tests build its type tree directly
