#pragma once
// The base of the 22 particle modules: the `enabled` flag every module's stored form begins with.
#include "Runtime/Serialization/TransferBase.h"

#include <cstdint>

// The most particles one system may hold, and the most one burst may ask for: loaded counts are
// clamped to it, so outside data never sizes the arrays beyond it.
constexpr int32_t kParticleCountCeiling = 1000000;
// The largest rate (particles per second or per unit) a loaded emission keeps.
constexpr float kMaxEmissionRate = 1.0e9f;

class ParticleSystemModule
{
  public:
    explicit ParticleSystemModule(bool enabledByDefault) : enabled(enabledByDefault) {}
    virtual ~ParticleSystemModule() = default;
    ParticleSystemModule(const ParticleSystemModule&) = default;
    ParticleSystemModule& operator=(const ParticleSystemModule&) = default;

    bool enabled;

    // "enabled" (one byte), then alignment to 4 bytes. A stored form without it keeps the value.
    template <typename TF> void TransferEnabled(TF& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }
};

// A module whose own settings come later: its stored form is its base.
#define TARVO_PARTICLE_BASE_MODULE(Name, enabledByDefault)                                                             \
    class Name : public ParticleSystemModule                                                                           \
    {                                                                                                                  \
      public:                                                                                                          \
        Name() : ParticleSystemModule(enabledByDefault) {}                                                             \
        static const char* GetTypeString() { return #Name; }                                                           \
        template <typename TF> void Transfer(TF& transfer) { TransferEnabled(transfer); }                              \
        void Validate() {}                                                                                             \
    }
