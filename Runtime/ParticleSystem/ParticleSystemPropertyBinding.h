#pragma once
// Animation curves on particle module properties (binding kind 27, class ParticleSystem): an
// attribute path such as "InitialModule.startLifetime.scalar" is keyed by the CRC-32 of its bytes
// and looked up in a registry sorted by key, compared as signed integers. The 21 module property
// lists (Bindings/ModulePropertyBindings.h) register their 228 entries when the binding is built.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Modules/AnimationBinding.h"

class ParticleSystem;

constexpr int kParticleSystemBindingKind = 27;

// The properties of one module: a getter and a setter by property index (the setters wait for
// the system's jobs before they write).
class ParticleSystemPropertyBinding;

class ParticleModulePropertyBindings
{
  public:
    virtual ~ParticleModulePropertyBindings() = default;
    // Appends this module's properties to the registry, in index order.
    virtual void AddBindings(ParticleSystemPropertyBinding& table) const { (void)table; }
    virtual float GetFloatValue(ParticleSystem& system, int index) const = 0;
    virtual void SetFloatValue(ParticleSystem& system, int index, float value) const = 0;
};

class ParticleSystemPropertyBinding : public IAnimationBinding
{
  public:
    struct Entry
    {
        uint32_t key;
        const ParticleModulePropertyBindings* owner;
        const void* valueType; // the bool or float type record
        int index;
    };

    // Built with every module's properties, or with none (tests register their own).
    enum Contents
    {
        kModuleProperties,
        kEmpty
    };
    explicit ParticleSystemPropertyBinding(Contents contents = kModuleProperties);
    // Appends one entry (construction only); Sort once all are in.
    void Register(const char* path, const ParticleModulePropertyBindings* owner, const void* valueType, int index);
    void Sort();
    // The entry of that key, or null.
    const Entry* Find(uint32_t key) const;
    static uint32_t KeyOf(const char* path);
    size_t Count() const { return m_Entries.size(); }

    // The property index of a bound curve is the entry's position in the registry.
    float GetFloatValue(Object* target, int entry) const override;
    void SetFloatValue(Object* target, int entry, float value) const override;
    void SetObjectReferenceValue(Object*, int, int32_t) const override {}
    int32_t GetObjectReferenceValue(Object*, int) const override { return 0; }
    // Stores the path's key in outAttribute even when nothing is registered under it.
    bool GenerateBinding(const char* attributeName, bool isObjectReference, uint32_t& outAttribute) const override;
    const void* GetValueType(uint32_t attribute, bool isObjectReference, int& outEntry) const override;

  private:
    const Entry* EntryAt(Object* target, int entry, ParticleSystem*& system) const;
    dynamic_array<Entry> m_Entries;
};

// The particle system's class start-up (only when the animation module runs) and clean-up.
void RegisterParticleSystemPropertyBinding();
void UnregisterParticleSystemPropertyBinding();
ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding();
