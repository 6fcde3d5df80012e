#pragma once
// The 22 modules of one particle system, by value, and the component's stored form around them:
// the main settings inline, then each module as a child node named by its class, each followed by
// its post-transfer check.
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/Modules/TriggerModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticlePlaybackState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

#include <cstdint>

class ParticleModuleSet
{
  public:
    InitialModule initialModule;
    ShapeModule shapeModule;
    EmissionModule emissionModule;
    SizeModule sizeModule;
    RotationModule rotationModule;
    ColorModule colorModule;
    UVModule uvModule;
    VelocityModule velocityModule;
    InheritVelocityModule inheritVelocityModule;
    ForceModule forceModule;
    ExternalForcesModule externalForcesModule;
    ClampVelocityModule clampVelocityModule;
    NoiseModule noiseModule;
    SizeBySpeedModule sizeBySpeedModule;
    RotationBySpeedModule rotationBySpeedModule;
    ColorBySpeedModule colorBySpeedModule;
    CollisionModule collisionModule;
    TrailModule trailModule;
    TriggerModule triggerModule;
    SubModule subModule;
    LightsModule lightsModule;
    CustomDataModule customDataModule;

    // The modules in stored order (the trail module after the lights module), each followed by
    // its check when it has one; lengthInSec is the main settings' (the emission check uses it).
    template <typename TF> void Transfer(TF& transfer, float lengthInSec);
};

template <typename TF> void ParticleModuleSet::Transfer(TF& transfer, float lengthInSec)
{
    transfer.Transfer(initialModule, "InitialModule");
    initialModule.Validate();
    transfer.Transfer(shapeModule, "ShapeModule");
    shapeModule.Validate();
    transfer.Transfer(emissionModule, "EmissionModule");
    emissionModule.Validate(lengthInSec);
    transfer.Transfer(sizeModule, "SizeModule");
    transfer.Transfer(rotationModule, "RotationModule");
    transfer.Transfer(colorModule, "ColorModule");
    transfer.Transfer(uvModule, "UVModule");
    uvModule.Validate();
    transfer.Transfer(velocityModule, "VelocityModule");
    transfer.Transfer(inheritVelocityModule, "InheritVelocityModule");
    inheritVelocityModule.Validate();
    transfer.Transfer(forceModule, "ForceModule");
    transfer.Transfer(externalForcesModule, "ExternalForcesModule");
    transfer.Transfer(clampVelocityModule, "ClampVelocityModule");
    clampVelocityModule.Validate();
    transfer.Transfer(noiseModule, "NoiseModule");
    noiseModule.Validate();
    transfer.Transfer(sizeBySpeedModule, "SizeBySpeedModule");
    sizeBySpeedModule.Validate();
    transfer.Transfer(rotationBySpeedModule, "RotationBySpeedModule");
    rotationBySpeedModule.Validate();
    transfer.Transfer(colorBySpeedModule, "ColorBySpeedModule");
    colorBySpeedModule.Validate();
    transfer.Transfer(collisionModule, "CollisionModule");
    collisionModule.Validate();
    transfer.Transfer(triggerModule, "TriggerModule");
    triggerModule.Validate();
    transfer.Transfer(subModule, "SubModule");
    transfer.Transfer(lightsModule, "LightsModule");
    lightsModule.Validate();
    transfer.Transfer(trailModule, "TrailModule");
    trailModule.Validate();
    transfer.Transfer(customDataModule, "CustomDataModule");
    customDataModule.Validate();
}

// The component's fields after its base fields, in every transfer kind (version 5): the main
// settings and their check, the run-time state (no fields), the modules; after a read the state's
// flags, and the upgrade of version-1 inherit velocity. Curve modes a read had to repair are
// reported once for the object.
template <typename TF>
void TransferParticleSystemFields(TF& transfer, ParticleSystemSettings& settings, ParticlePlaybackState& state,
                                  ParticleModuleSet& modules, int32_t instanceID)
{
    ParticleLoadRepairs repairs(instanceID);
    transfer.SetVersion(5);
    const int32_t scalingModeBefore = settings.scalingMode;
    settings.Transfer(transfer);
    settings.Normalize();
    state.Transfer(transfer);
    bool upgradeInheritVelocity = false;
    if constexpr (TF::IsVersionTolerant())
    {
        upgradeInheritVelocity = transfer.IsVersionSmallerOrEqual(1);
        modules.initialModule.inheritVelocity = 0.0f;
    }
    modules.Transfer(transfer, settings.lengthInSec);
    if constexpr (TF::IsReading())
    {
        state.nonProcedural = true;
        state.transformChangePending = state.transformChangePending || settings.scalingMode != scalingModeBefore;
    }
    if (upgradeInheritVelocity && modules.initialModule.inheritVelocity > 0.0f)
    {
        modules.inheritVelocityModule.enabled = true;
        modules.inheritVelocityModule.m_Curve.Reset(MinMaxCurveMode::Constant, modules.initialModule.inheritVelocity);
    }
}
