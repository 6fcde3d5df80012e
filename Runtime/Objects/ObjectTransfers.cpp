// Transfer routines of the object-model classes and their six transfer operations. The routines
// are templates over the serialization layer's transfer kinds; they are instantiated here, once per
// kind, so that subclasses elsewhere can call Component::Transfer and NamedObject::Transfer from
// their own routines without seeing these bodies.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TransferInstantiation.h"

#include <cstring>
#include <utility>

namespace
{
// The object a reference that was just read stands for. File-relative data has been turned into
// instance IDs by the kind; those are resolved without loading (the loading thread only creates
// the object for later). Other data holds live instance IDs.
template <typename T, typename TransferFunction> T* ResolveReadReference(TransferFunction& transfer, int32_t instanceID)
{
    Object* o;
    if (transfer.NeedsInstanceIDRemapping())
        o = ResolvePPtrForRead(instanceID, (transfer.GetFlags() & kLoadForPersistentManager) != 0);
    else
        o = DereferencePPtr(instanceID);
    return o != nullptr && o->IsDerivedFrom<T>() ? static_cast<T*>(o) : nullptr;
}

int32_t InstanceIDOf(const Object* o)
{
    return o != nullptr ? o->GetInstanceID() : 0;
}

int32_t TypeIndexOf(const Component* c)
{
    return c != nullptr ? static_cast<int32_t>(c->GetTypeRecord()->runtimeTypeIndex) : 0;
}

constexpr uint32_t kStrongNotEditable = kNotEditableMetaFlag | kStrongPPtrMetaFlag;

// Reads or writes a name held as an interned string. An absent field (version-tolerant read)
// leaves the name; names from data are interned with the String label.
template <typename TransferFunction>
void TransferInternedName(TransferFunction& transfer, InternedString& name, uint32_t metaFlags)
{
    if constexpr (requires(uint32_t & n) { transfer.ReadStringInPlace(n); })
    {
        // A stream reader hands out the stored characters in place: no string of its own.
        uint32_t stored = 0;
        if (const char* text = transfer.ReadStringInPlace(stored))
        {
            const size_t length = strnlen(text, stored);
            const char* current = name.c_str();
            if (current == nullptr || strlen(current) != length || memcmp(current, text, length) != 0)
                name.Create(text, length, kMemString);
            return;
        }
    }
    const char* current = name.c_str() ? name.c_str() : "";
    core::string text(current, strlen(current), kMemString);
    transfer.Transfer(text, "m_Name", metaFlags);
    if constexpr (TransferFunction::IsReading())
        if (name.c_str() == nullptr || strcmp(text.c_str(), name.c_str()) != 0)
            name.Create(text.c_str(), kMemString);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Component

template <typename TransferFunction> void ComponentPair::Transfer(TransferFunction& transfer)
{
    PPtr<Component> ref(InstanceIDOf(component));
    transfer.Transfer(ref, "component");
    if constexpr (TransferFunction::IsReading())
    {
        component = ResolveReadReference<Component>(transfer, ref.GetInstanceID());
        typeIndex = TypeIndexOf(component);
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        if (transfer.IsWriteBack())
        {
            component = ref.Dereference();
            typeIndex = TypeIndexOf(component);
        }
    }
}

template <typename TransferFunction> void Component::Transfer(TransferFunction& transfer)
{
    if (transfer.GetFlags() & kDontTransferComponentGameObject)
        return;
    PPtr<GameObject> ref(InstanceIDOf(m_GameObject));
    transfer.Transfer(ref, "m_GameObject", kStrongNotEditable);
    if constexpr (TransferFunction::IsReading())
        SetGameObjectInternal(ResolveReadReference<GameObject>(transfer, ref.GetInstanceID()));
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        if (transfer.IsWriteBack())
            SetGameObjectInternal(ref.Dereference());
    }
}

// ---------------------------------------------------------------------------------------------
// GameObject

template <typename TransferFunction> void GameObject::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(5);
    const bool withComponents = (transfer.GetFlags() & kDontTransferComponentGameObject) == 0;
    // The list is replaced or its references rewritten. A game object without components that
    // never remembered an answer (one a load has just produced) invalidates no listing stamp and
    // no remembered answer by that: it skips the shared counters, which every loaded game object
    // would otherwise bump.
    [[maybe_unused]] bool noted = false;
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        if (!m_Component.empty() || m_ReceiverAnswerAt != 0)
        {
            NoteComponentListEdit();
            noted = true;
        }
    bool readOldComponentList = false;
    if constexpr (TransferFunction::IsVersionTolerant())
    {
        // Version 4 and older stored (class ID, reference) pairs; the class comes from the
        // component itself and references to nothing are dropped. Read even under the flag.
        readOldComponentList = transfer.IsVersionSmallerOrEqual(4);
        if (readOldComponentList)
        {
            dynamic_array<std::pair<int32_t, PPtr<Component>>> pairs(kMemTempAlloc);
            transfer.Transfer(pairs, "m_Component");
            for (size_t i = 0; i < pairs.size(); ++i)
                if (Component* c = ResolveReadReference<Component>(transfer, pairs[i].second.GetInstanceID()))
                    m_Component.push_back(ComponentPair::FromComponent(c));
        }
    }
    if (withComponents && !readOldComponentList)
        transfer.Transfer(m_Component, "m_Component", kStrongNotEditable);
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        if (noted || m_ReceiverAnswerAt != 0)
            NoteMessageReceiverChange(); // answers remembered while the list was read are not kept

    uint32_t layer = m_Layer;
    transfer.Transfer(layer, "m_Layer");
    TransferInternedName(transfer, m_Name, 0);
    uint16_t tag = m_Tag;
    transfer.Transfer(tag, "m_Tag");
    bool active = m_IsActive;
    transfer.Transfer(active, "m_IsActive");
    if constexpr (TransferFunction::IsReading())
    {
        SetLayerFromData(layer);
        m_Tag = tag;
        m_IsActive = active;
        if constexpr (TransferFunction::IsVersionTolerant())
        {
            // Prefabs of version 3 and older did not store their own activity.
            if (transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
                m_IsActive = true;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// NamedObject

template <typename TransferFunction> void NamedObject::Transfer(TransferFunction& transfer)
{
    // Object's own part has no fields, and a name holds no references.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        TransferInternedName(transfer, m_Name, kNotEditableMetaFlag);
}

// ---------------------------------------------------------------------------------------------
// The six operations and the instantiations

TARVO_IMPLEMENT_TRANSFERS(Component)
TARVO_IMPLEMENT_TRANSFERS(GameObject)
TARVO_IMPLEMENT_TRANSFERS(NamedObject)

TARVO_INSTANTIATE_TRANSFER(Component)
TARVO_INSTANTIATE_TRANSFER(GameObject)
TARVO_INSTANTIATE_TRANSFER(NamedObject)

void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    tree.Reset();
    TypeTreeBuilder builder(tree, flags, &object, static_cast<int32_t>(object.GetTypeRecord()->size));
    const void* instance = nullptr;
    int32_t instanceSize = 0;
    if (object.GetInstanceDataRange(&instance, &instanceSize))
        builder.SetSecondByteOffsetRange(instance, instanceSize);
    object.TransferTypeTreeBuilder(builder);
}
