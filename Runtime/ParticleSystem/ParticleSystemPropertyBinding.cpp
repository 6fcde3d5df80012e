/*
 * Turns animated property paths into reads and writes on a live particle system. The table is
 * filled once from the module lists and sorted; GenerateBinding then hashes a path to its key,
 * GetValueType trades the key for the entry's position, and the float accessors use that position
 * to reach the owning module. Positions are plain indices into the sorted array, so registering or
 * sorting again after some were handed out would make them point at other properties. One global
 * instance lives between the register and unregister calls.
 */
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"

#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/Bindings/ModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cstring>

namespace
{
ParticleSystemPropertyBinding* g_ParticlePropertyBinding = nullptr;
}

namespace
{
// Signed order puts keys with the top bit set first: 0x80000000 sorts before 0x00000001. Sort and
// Find must share this order, or the binary search would miss entries.
bool KeyBefore(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a) < static_cast<int32_t>(b);
}
} // namespace

ParticleSystemPropertyBinding::ParticleSystemPropertyBinding(Contents contents) : m_Entries(kMemParticles)
{
    if (contents == kModuleProperties)
    {
        const ParticleModulePropertyList* const* lists = GetParticleModulePropertyLists();
        for (int i = 0; i < kParticleModulePropertyListCount; ++i)
            lists[i]->AddBindings(*this);
    }
    // With kEmpty this sorts nothing; whoever registers entries afterwards has to call Sort before
    // Find.
    Sort();
}

uint32_t ParticleSystemPropertyBinding::KeyOf(const char* path)
{
    return ComputeCRC32(path, std::strlen(path));
}

void ParticleSystemPropertyBinding::Register(const char* path, const ParticleModulePropertyBindings* owner,
                                             const void* valueType, int index)
{
    m_Entries.push_back(Entry{KeyOf(path), owner, valueType, index});
}

void ParticleSystemPropertyBinding::Sort()
{
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const Entry& a, const Entry& b) { return KeyBefore(a.key, b.key); });
}

const ParticleSystemPropertyBinding::Entry* ParticleSystemPropertyBinding::Find(uint32_t key) const
{
    const Entry* it = std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                       [](const Entry& e, uint32_t k) { return KeyBefore(e.key, k); });
    // lower_bound yields the first entry not before the key, which may be a different key or the
    // end, so both are checked.
    return it != m_Entries.end() && it->key == key ? it : nullptr;
}

const ParticleSystemPropertyBinding::Entry* ParticleSystemPropertyBinding::EntryAt(Object* target, int entry,
                                                                                   ParticleSystem*& system) const
{
    // A null target or an object of another class gives null here, and the accessors then read 0
    // or write nothing.
    system = dynamic_cast<ParticleSystem*>(target);
    if (system == nullptr || entry < 0 || static_cast<size_t>(entry) >= m_Entries.size())
        return nullptr;
    const Entry& e = m_Entries[static_cast<size_t>(entry)];
    return e.owner != nullptr ? &e : nullptr;
}

float ParticleSystemPropertyBinding::GetFloatValue(Object* target, int entry) const
{
    ParticleSystem* system = nullptr;
    const Entry* e = EntryAt(target, entry, system);
    return e != nullptr ? e->owner->GetFloatValue(*system, e->index) : 0.0f;
}

void ParticleSystemPropertyBinding::SetFloatValue(Object* target, int entry, float value) const
{
    ParticleSystem* system = nullptr;
    if (const Entry* e = EntryAt(target, entry, system))
        e->owner->SetFloatValue(*system, e->index, value);
}

bool ParticleSystemPropertyBinding::GenerateBinding(const char* attributeName, bool, uint32_t& outAttribute) const
{
    // A null name is hashed as the empty path.
    outAttribute = KeyOf(attributeName != nullptr ? attributeName : "");
    const Entry* e = Find(outAttribute);
    return e != nullptr && e->valueType != nullptr;
}

const void* ParticleSystemPropertyBinding::GetValueType(uint32_t attribute, bool isObjectReference, int& outEntry) const
{
    if (isObjectReference)
        return nullptr;
    const Entry* e = Find(attribute);
    if (e == nullptr)
        return nullptr;
    // outEntry is written only once the key is found; on the earlier returns the caller's value
    // stays as it was.
    outEntry = static_cast<int>(e - m_Entries.begin());
    return e->valueType;
}

void RegisterParticleSystemPropertyBinding()
{
    if (GetAnimationModule() == nullptr || g_ParticlePropertyBinding != nullptr)
        return;
    g_ParticlePropertyBinding = TARVO_NEW(ParticleSystemPropertyBinding, kMemParticles)();
    RegisterAnimationBinding(TypeOf<ParticleSystem>(), kParticleSystemBindingKind, g_ParticlePropertyBinding);
}

void UnregisterParticleSystemPropertyBinding()
{
    if (g_ParticlePropertyBinding == nullptr)
        return;
    // The animation side has to let go of the pointer before the object is deleted.
    UnregisterAnimationBinding(kParticleSystemBindingKind, g_ParticlePropertyBinding);
    TARVO_DELETE(g_ParticlePropertyBinding, kMemParticles);
    g_ParticlePropertyBinding = nullptr;
}

ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding()
{
    return g_ParticlePropertyBinding;
}
