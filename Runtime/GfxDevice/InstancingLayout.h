#pragma once
// What a pass expects per instance, built from its stages' instancing constant buffers, and the
// test whether a node's property block can be folded into an instanced run. One draw holds at most
// min(smallest instancing array, 1023) instances: property-sheet arrays stop at 1023 elements.
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class GpuProgramParameters;
class ShaderPropertySheet;

enum InstancedPropertyKind
{
    kInstancedPropertyUsed = 0,
    kInstancedPropertyFloat = 1,
    kInstancedPropertyVector = 2,
    kInstancedPropertyMatrix = 3,
};

struct InstancedProperty
{
    int32_t nameID;
    int32_t kind;
};

struct InstancingLayout
{
    int32_t maxInstances = 0;
    bool wantsObjectToWorld = false;
    bool wantsWorldToObject = false;
    bool wantsLODFade = false;
    bool wantsSpriteFlip = false;
    bool wantsSpriteColor = false;
    const ShaderPropertySheet* defaultSheet = nullptr;
    dynamic_array<InstancedProperty> properties{kMemGfxDevice};
    int32_t instancedPropertyCount = 0;
    int32_t bytesPerInstance = 0;

    enum
    {
        kStageCount = 6,
        kMaxInstancesPerDraw = 1023,
    };
    // stages: six entries, any may be null.
    void Build(const GpuProgramParameters* const* stages);
    void Reset();
    bool CanInstance(const ShaderPropertySheet* block) const;
};

// True for "TarvoDrawCallInfo" and names beginning with "TarvoInstancing".
bool IsInstancingConstantBufferName(const char* name);

// Property IDs of the per-instance arrays and the base-instance value the instanced draws fill.
struct InstancingPropertyNames
{
    int32_t baseInstanceID, objectToWorld, worldToObject, lodFade, spriteFlip, spriteColor;
    InstancingPropertyNames();
};
const InstancingPropertyNames& GetInstancingPropertyNames();
