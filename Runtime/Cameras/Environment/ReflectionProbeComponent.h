#pragma once
// The reflection-probe component (class "ReflectionProbe", 215, registered by the camera classes
// beside the fixed class list): the stored settings of one probe, which joins the probe manager's
// list while it is enabled in an active object and leaves it when disabled or destroyed (its
// queued refreshes and its rendered texture go with it). The manager reads the transform's
// position at every rebuild, so a moved probe renders from where it is. Main thread only.
#include "Runtime/Cameras/Environment/ReflectionProbes.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Texture;

constexpr int32_t kReflectionProbeClassID = 215;

class ReflectionProbeComponent : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(ReflectionProbeComponent, Behaviour)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit ReflectionProbeComponent(MemLabel label);

    void AddToManager() override;
    void RemoveFromManager() override;
    static const char* GetTypeString() { return "ReflectionProbe"; }
    // The settings the manager's records read, in stored order after Behaviour's: "m_Type",
    // "m_Mode", "m_RefreshMode", "m_TimeSlicingMode", "m_Resolution", "m_Importance",
    // "m_ClearFlags" (SInt32), "m_NearClip", "m_FarClip", "m_ShadowDistance" (float),
    // "m_CullingMask" (UInt32), "m_BackGroundColor", "m_IntensityMultiplier", "m_BlendDistance",
    // "m_HDR", "m_BoxProjection" (bool, aligned), "m_BoxSize", "m_BoxOffset", "m_BakedTexture",
    // "m_CustomBakedTexture".
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // The record the manager holds while the probe is listed.
    const ReflectionProbe& GetRecord() const { return m_Record; }
    // Settings as a generator or test sets them; a listed probe takes them at its next rebuild.
    ReflectionProbe& GetSettingsForEdit() { return m_Record; }

  private:
    // The stored values copied into the manager's record, named after the game object.
    void FillRecord();

    ReflectionProbe m_Record;
    PPtr<Texture> m_BakedTexture;
    PPtr<Texture> m_CustomBakedTexture;
};

void RegisterReflectionProbeClass();
