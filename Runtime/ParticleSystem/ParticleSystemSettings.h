#pragma once
// The settings of a particle system as a whole: cycle length and looping, prewarm, start delay,
// playing on awake, simulation speed, seeding, simulation space and scaling. Stored inline among
// the component's own fields (version 5 is the component's); old versions are upgraded here.
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Serialization/TransferBase.h"

#include <cstdint>

class ParticleSystemSettings
{
  public:
    MinMaxCurve startDelay;
    float lengthInSec;
    float simulationSpeed;
    uint32_t randomSeed;
    bool autoRandomSeed;
    bool looping;
    bool prewarm;
    bool playOnAwake;
    int32_t moveWithTransform; // simulation space: 0 local, 1 world, 2 custom
    int32_t scalingMode;
    PPtr<Transform> moveWithCustomTransform;

    // As the component builds it: a start delay of constant 1 and no custom frame, then the
    // defaults.
    ParticleSystemSettings();
    // Every field but moveWithCustomTransform to its default.
    void ResetDefaults();
    // The post-transfer check: clamps, and a prewarmed system never waits.
    void Normalize();

    template <typename TF> void Transfer(TF& transfer);

    // Version-tolerant reads of fields whose stored type changed (the renderer's stream mask too):
    // whether the field was stored.
    template <typename TF, typename T> static bool ReadIfStored(TF& transfer, T& value, const char* name);
};

template <typename TF, typename T> bool ParticleSystemSettings::ReadIfStored(TF& transfer, T& value, const char* name)
{
    ConversionFunction converter = nullptr;
    const int r = transfer.BeginTransfer(name, GetSerializeTypeString<T>(), &converter, 0);
    if (r == 0)
        return false;
    if (r > 0)
        transfer.ReadBasic(value);
    else if (converter != nullptr)
        converter(&value, transfer);
    transfer.EndTransfer();
    return r > 0 || converter != nullptr;
}

template <typename TF> void ParticleSystemSettings::Transfer(TF& transfer)
{
    transfer.Transfer(lengthInSec, "lengthInSec");
    transfer.Transfer(simulationSpeed, "simulationSpeed");
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    transfer.Transfer(autoRandomSeed, "autoRandomSeed");
    transfer.Align();

    bool done = false;
    if constexpr (TF::IsVersionTolerant())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            float delay = 0.0f;
            transfer.Transfer(delay, "startDelay");
            startDelay.Reset(MinMaxCurveMode::Constant, delay);
            done = true;
        }
    }
    if (!done)
        transfer.Transfer(startDelay, "startDelay");
    transfer.Align();

    done = false;
    if constexpr (TF::IsVersionTolerant())
    {
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            // It was "moves with the transform": true is local space, false world space.
            bool movesWithTransform = true;
            if (ReadIfStored(transfer, movesWithTransform, "moveWithTransform"))
                moveWithTransform = movesWithTransform ? 0 : 1;
            done = true;
        }
    }
    if (!done)
        transfer.Transfer(moveWithTransform, "moveWithTransform");
    transfer.Align();

    transfer.Transfer(moveWithCustomTransform, "moveWithCustomTransform");

    done = false;
    if constexpr (TF::IsVersionTolerant())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            scalingMode = 2;
            done = true;
        }
    }
    if (!done)
        transfer.Transfer(scalingMode, "scalingMode");

    int32_t seed = static_cast<int32_t>(randomSeed);
    if constexpr (TF::IsVersionTolerant())
    {
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            // Before the flag existed a seed of 0 meant "draw one at every start".
            seed = 0;
            transfer.Transfer(seed, "randomSeed");
            randomSeed = static_cast<uint32_t>(seed);
            autoRandomSeed = seed == 0;
            return;
        }
    }
    transfer.Transfer(seed, "randomSeed");
    if constexpr (TF::IsReading())
        randomSeed = static_cast<uint32_t>(seed);
}
