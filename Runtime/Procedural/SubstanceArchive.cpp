#include "Runtime/Procedural/SubstanceArchive.h"

#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/TransferStream.h"

SubstanceArchive::SubstanceArchive(MemLabel label) : NamedObject(label) {}

SubstanceArchive::~SubstanceArchive() = default;

template <typename TransferFunction> void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_PackageData, "m_PackageData", kAlignBytesFlag);
}

TARVO_IMPLEMENT_TRANSFERS(SubstanceArchive)
