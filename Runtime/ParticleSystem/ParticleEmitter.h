#pragma once
// The legacy particle emitter (class 88): abstract, no kind derives from it in the engine yet. Only
// its six range settings exist so far, which scripts write; the emission that reads them comes with
// the legacy particle pipeline.
#include "Runtime/Objects/GameObject.h"

class ParticleEmitter : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(ParticleEmitter, Component)
  public:
    explicit ParticleEmitter(MemLabel label) : Component(label) {}

    // Each stores a negative value as 0 (NaN as it is); read at the emitter's next update.
    void SetMinSize(float value) { minSize = NonNegative(value); }
    void SetMaxSize(float value) { maxSize = NonNegative(value); }
    void SetMinEnergy(float value) { minEnergy = NonNegative(value); }
    void SetMaxEnergy(float value) { maxEnergy = NonNegative(value); }
    void SetMinEmission(float value) { minEmission = NonNegative(value); }
    void SetMaxEmission(float value) { maxEmission = NonNegative(value); }

    float minSize = 0.1f;
    float maxSize = 0.1f;
    float minEnergy = 3.0f;
    float maxEnergy = 3.0f;
    float minEmission = 50.0f;
    float maxEmission = 50.0f;

  private:
    static float NonNegative(float value) { return value < 0.0f ? 0.0f : value; }
};

// Completes the class-88 record of the object model's list (abstract, no factory).
void RegisterParticleEmitterClass();
