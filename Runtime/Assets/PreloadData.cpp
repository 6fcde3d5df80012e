/*
 * Serialises the list of assets to load first together with its dependency paths, and completes
 * the class's record; the object only holds this data, which callers reach through its accessors.
 */
#include "Runtime/Assets/PreloadData.h"

#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"

PreloadData::PreloadData(MemLabel label) : NamedObject(label), m_Assets(label), m_Dependencies(label) {}

PreloadData::~PreloadData() {}

template <typename TransferFunction> void PreloadData::Transfer(TransferFunction& transfer)
{
    // The base's fields go first, so the order of these calls matches the stored order.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
}

TARVO_IMPLEMENT_TRANSFERS(PreloadData)

void RegisterClass_PreloadData()
{
    CompleteNativeClass({&TypeContainer<PreloadData>::rtti, TypeOf<NamedObject>(), "PreloadData", "", 150,
                         sizeof(PreloadData), &ProduceObjectOfClass<PreloadData>, false, false, nullptr, nullptr,
                         nullptr});
}
