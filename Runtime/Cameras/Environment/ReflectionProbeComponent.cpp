/*
 * Keeps one probe's serialized settings in a record that it lends to the probe manager by
 * reference. Transfer fills the record directly, while the two textures stay as object pointers
 * until FillRecord turns them into instance IDs. AddToManager completes the record before listing
 * it, and RemoveFromManager has to run before the component dies, because the manager keeps the
 * record's address.
 */
#include "Runtime/Cameras/Environment/ReflectionProbeComponent.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/Texture.h"

ReflectionProbeComponent::ReflectionProbeComponent(MemLabel label) : Behaviour(label) {}

template <typename TransferFunction> void ReflectionProbeComponent::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    ReflectionProbe& r = m_Record;
    transfer.Transfer(r.type, "m_Type");
    transfer.Transfer(r.mode, "m_Mode");
    transfer.Transfer(r.refreshMode, "m_RefreshMode");
    transfer.Transfer(r.timeSlicing, "m_TimeSlicingMode");
    transfer.Transfer(r.resolution, "m_Resolution");
    transfer.Transfer(r.importance, "m_Importance");
    transfer.Transfer(r.clearFlags, "m_ClearFlags");
    transfer.Transfer(r.nearClip, "m_NearClip");
    transfer.Transfer(r.farClip, "m_FarClip");
    transfer.Transfer(r.shadowDistance, "m_ShadowDistance");
    transfer.Transfer(r.cullingMask, "m_CullingMask");
    transfer.Transfer(r.backgroundColor, "m_BackGroundColor");
    transfer.Transfer(r.intensity, "m_IntensityMultiplier");
    transfer.Transfer(r.blendDistance, "m_BlendDistance");
    transfer.Transfer(r.hdr, "m_HDR");
    transfer.Transfer(r.boxProjection, "m_BoxProjection");
    // The two bools above take a byte each, so the stream is padded before the vectors; moving
    // this step would shift the fields after it in stored data.
    transfer.Align();
    transfer.Transfer(r.size, "m_BoxSize");
    transfer.Transfer(r.centerOffset, "m_BoxOffset");
    transfer.Transfer(m_BakedTexture, "m_BakedTexture");
    transfer.Transfer(m_CustomBakedTexture, "m_CustomBakedTexture");
}

TARVO_IMPLEMENT_TRANSFERS(ReflectionProbeComponent)

void ReflectionProbeComponent::FillRecord()
{
    m_Record.instanceID = GetInstanceID();
    m_Record.name = GetGameObject().GetName();
    m_Record.transform = GetGameObject().QueryTransform();
    if (m_Record.transform != nullptr)
        m_Record.transform->GetLocalToWorldMatrix(m_Record.localToWorld);
    // The manager works with instance IDs, so a texture reference changed after this point reaches
    // it only when the record is filled again.
    m_Record.bakedTexture = m_BakedTexture.GetInstanceID();
    m_Record.customTexture = m_CustomBakedTexture.GetInstanceID();
}

void ReflectionProbeComponent::AddToManager()
{
    ReflectionProbeManager* manager = GetReflectionProbeManagerPtr();
    if (manager == nullptr)
        return;
    // Filled first, so the record already has its ID, name and transform when it is listed.
    FillRecord();
    m_Record.enabled = true;
    manager->AddProbe(m_Record);
}

void ReflectionProbeComponent::RemoveFromManager()
{
    m_Record.enabled = false;
    if (ReflectionProbeManager* manager = GetReflectionProbeManagerPtr())
        manager->RemoveProbe(m_Record);
    // Cleared so the unlisted record holds no pointer to a transform that may be destroyed
    // meanwhile; FillRecord looks it up again.
    m_Record.transform = nullptr;
}

void RegisterReflectionProbeClass()
{
    RegisterNativeClass({&TypeContainer<ReflectionProbeComponent>::rtti, TypeOf<Behaviour>(), "ReflectionProbe", "",
                         kReflectionProbeClassID, sizeof(ReflectionProbeComponent),
                         &ProduceObjectOfClass<ReflectionProbeComponent>, false, false, nullptr, nullptr, nullptr});
}
