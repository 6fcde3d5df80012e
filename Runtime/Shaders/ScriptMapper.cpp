/*
 * Finds shaders by name and translates outdated shader names through a fixed table. The stored map
 * from shader to name is the source; the multimap from name to instance ID is derived from it and
 * has to be rebuilt after a read, a reference remap or an insertion, or lookups give stale
 * answers. FindShader searches the listed shaders under the given name first, and on a miss goes
 * through the table and searches once more under the current name. Lookups give null when nothing
 * matches.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
struct OldShaderName
{
    const char* oldName;
    const char* currentName;
};

// Searched in order; the first equal old name (case-sensitive) wins.
const OldShaderName kOldShaderNames[] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
static_assert(sizeof(kOldShaderNames) / sizeof(kOldShaderNames[0]) == 78, "78 old names");

// Every bit of an engine-internal object's hide flags.
} // namespace

// The null test is needed because a std::string_view must not be built from a null pointer. The
// explicit conversion selects the other overload; passing name itself would call this one again.
const char* FindNewShaderName(const char* name)
{
    return name != nullptr ? FindNewShaderName(std::string_view(name)) : nullptr;
}

// Compares whole strings without trimming: " Glossy" with its leading space gives "Legacy
// Shaders/Specular", while "Glossy" gives null. No current name in the table is also an old one,
// so one pass is enough.
const char* FindNewShaderName(std::string_view name)
{
    for (const OldShaderName& row : kOldShaderNames)
        if (name == row.oldName)
            return row.currentName;
    return nullptr;
}

ScriptMapper::ScriptMapper(MemLabel label) : GlobalGameManager(label) {}

ScriptMapper::~ScriptMapper() = default;

// The source map is ordered by instance ID and equal names keep their insertion order, so shaders
// that share a name end up in ascending ID order. FindShaderByName depends on that order to choose
// among them.
void ScriptMapper::NameToObjectMap::Rebuild()
{
    // A multimap accepts repeated entries, so without the clear a second rebuild would list the
    // same shaders twice.
    m_NameToObject.clear();
    for (const auto& [shader, name] : m_ObjectToName)
        m_NameToObject.emplace(name, shader.GetInstanceID());
}

// The shader list is left out when the transfer carries the flag tested here and m_PreloadShaders
// is false. m_PreloadShaders is transferred last, so the test uses the value it had before this
// call.
template <typename TransferFunction> void ScriptMapper::Transfer(TransferFunction& transfer)
{
    // The game-manager base stores nothing.
    const bool skipShaders = (transfer.GetFlags() & 0x02000000u) != 0 && !m_PreloadShaders;
    if (!skipShaders)
    {
        transfer.Transfer(m_Shaders, "m_Shaders");
        // The name multimap is not stored, and a remap can change the instance IDs it was built
        // from, so both cases derive it anew. A write changes nothing and skips this.
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
            m_Shaders.Rebuild();
    }
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

TARVO_IMPLEMENT_TRANSFERS(ScriptMapper)

Shader* ScriptMapper::FindShaderByName(const char* name) const
{
    return name != nullptr ? FindShaderByName(std::string_view(name)) : nullptr;
}

// Walks the shaders of this name in ascending instance ID. With IDs 10 and 20 both ordinary, 20 is
// returned; if only 20 is engine-internal, 10 stays; if only 10 is, 20 replaces it. A sole
// internal shader is returned as well.
Shader* ScriptMapper::FindShaderByName(std::string_view name) const
{
    Shader* answer = nullptr;
    // One descent: the equal names follow their first in order.
    const NameToObject& names = m_Shaders.m_NameToObject;
    for (auto it = names.lower_bound(name); it != names.end() && std::string_view(it->first) == name; ++it)
    {
        Shader* shader = PPtr<Shader>(it->second).Dereference();
        if (shader == nullptr)
            continue;
        // The masked value is compared with the whole mask, so a shader with just some of these
        // bits counts as ordinary and can replace the answer.
        if (answer != nullptr && (shader->GetHideFlags() & kHideFlagsHideAndDontSave) == kHideFlagsHideAndDontSave)
            continue;
        answer = shader;
    }
    return answer;
}

Shader* ScriptMapper::FindShader(const char* name) const
{
    return name != nullptr ? FindShader(std::string_view(name)) : nullptr;
}

// A match under the given name wins over the table, so a listed shader really called "Diffuse" is
// found before "Legacy Shaders/Diffuse". The second name is tried once, and the result is null if
// that shader is not listed or cannot be loaded.
Shader* ScriptMapper::FindShader(std::string_view name) const
{
    if (Shader* shader = FindShaderByName(name))
        return shader;
    const char* current = FindNewShaderName(name);
    return current != nullptr ? FindShaderByName(current) : nullptr;
}

// The instance ID is the key: adding ID 7 as "A" and then as "B" keeps "A" and skips the rebuild.
// A null name is stored as an empty one. The full rebuild keeps equal names in ID order even when
// a lower ID arrives later; a plain emplace into the multimap would put it last.
void ScriptMapper::AddShader(int32_t instanceID, const char* name)
{
    if (m_Shaders.m_ObjectToName.emplace(PPtr<Shader>(instanceID), core::string(name != nullptr ? name : "")).second)
        m_Shaders.Rebuild();
}

ScriptMapper* GetScriptMapperPtr()
{
    Object* manager = GetManagerByIndexUnchecked(kScriptMapper);
    // The slot holds a plain Object, so its type is checked before the static_cast. An empty slot
    // or an object of another class gives null, which callers have to test for.
    return manager != nullptr && manager->IsDerivedFrom(TypeOf<ScriptMapper>()) ? static_cast<ScriptMapper*>(manager)
                                                                                : nullptr;
}

void RegisterScriptMapperClass()
{
    // The generic factory is enough here, since the constructor takes just the memory label.
    CompleteNativeClass({&TypeContainer<ScriptMapper>::rtti, TypeOf<GlobalGameManager>(), "ScriptMapper", "", 94,
                         sizeof(ScriptMapper), &ProduceObjectOfClass<ScriptMapper>, false, false, nullptr, nullptr,
                         nullptr});
}
