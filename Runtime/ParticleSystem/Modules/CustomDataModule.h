#pragma once
// Custom per-particle data for the shaders: two streams, each either a vector of one to four
// curves of the particle's normalised age or a colour from a gradient, written as four floats per
// particle into the arrays the renderer's custom vertex streams read.
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstddef>
#include <cstdint>

class ParticleArrays;

enum class CustomDataMode : int32_t
{
    Disabled = 0,
    Vector = 1,
    Color = 2,
};

class CustomDataModule : public ParticleSystemModule
{
  public:
    static constexpr int kStreams = 2;
    static constexpr int kComponents = 4;
    static constexpr uint32_t kColorRandomOffset = 1940387770u;  // minus the stream
    static constexpr uint32_t kVectorRandomOffset = 1940387771u; // plus 4 x stream + component

    CustomDataModule();
    static const char* GetTypeString() { return "CustomDataModule"; }

    int32_t mode[kStreams];
    int32_t vectorComponentCount[kStreams];
    MinMaxGradient color[kStreams];
    MinMaxCurve vector[kStreams][kComponents];

    template <typename TF> void Transfer(TF& transfer);
    // Each component count within 1..4.
    void Validate();

    // Whether stream s has arrays: any mode but Disabled (an unknown mode has arrays and is not
    // written).
    bool UsesStream(int s) const { return enabled && mode[s] != static_cast<int32_t>(CustomDataMode::Disabled); }
    // The vector components of [first, end) in whole groups of four (the first group may rewrite
    // particles before `first`, the last writes the spare slots) and the colour of every particle;
    // a stream without arrays is skipped.
    void Update(ParticleArrays& p, size_t first, size_t end) const;

  private:
    void UpdateVector(ParticleArrays& p, int s, size_t first, size_t end) const;
    void UpdateColor(ParticleArrays& p, int s) const;
};

template <typename TF> void CustomDataModule::Transfer(TF& transfer)
{
    TransferEnabled(transfer);
    static const char* const kModeNames[kStreams] = {"mode0", "mode1"};
    static const char* const kCountNames[kStreams] = {"vectorComponentCount0", "vectorComponentCount1"};
    static const char* const kColorNames[kStreams] = {"color0", "color1"};
    static const char* const kVectorNames[kStreams][kComponents] = {
        {"vector0_0", "vector0_1", "vector0_2", "vector0_3"}, {"vector1_0", "vector1_1", "vector1_2", "vector1_3"}};
    for (int s = 0; s < kStreams; ++s)
    {
        transfer.Transfer(mode[s], kModeNames[s]);
        transfer.Transfer(vectorComponentCount[s], kCountNames[s]);
        transfer.Transfer(color[s], kColorNames[s]);
        for (int c = 0; c < kComponents; ++c)
            transfer.Transfer(vector[s][c], kVectorNames[s][c]);
    }
}
