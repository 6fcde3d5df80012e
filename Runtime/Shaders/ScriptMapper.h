#pragma once
// The global manager that knows the game's shaders by name (manager slot 4): a map from shader to
// name, stored, and the name-to-shader multimap derived from it. Shaders of an earlier engine
// generation are found under their current names through a fixed table of old names.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ShaderData/SerializedShader.h"

#include <cstdint>
#include <map>
#include <string_view>

class Shader;

class ScriptMapper : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    struct ShaderReferenceLess
    {
        bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const
        {
            return a.GetInstanceID() < b.GetInstanceID();
        }
    };
    using ObjectToName = std::map<PPtr<Shader>, core::string, ShaderReferenceLess>;
    // Equal names keep their insertion order.
    using NameToObject = std::multimap<core::string, int32_t, ShaderStringLess>;

    explicit ScriptMapper(MemLabel label);
    ~ScriptMapper() override;

    static const char* GetTypeString() { return "ScriptMapper"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // The last loadable shader of that exact name; an engine-internal one (kHideFlagsHideAndDontSave) never
    // replaces one found before it. Null for none.
    Shader* FindShaderByName(const char* name) const;
    Shader* FindShaderByName(std::string_view name) const;
    // FindShaderByName, then under the current name when `name` is an old one.
    Shader* FindShader(const char* name) const;
    Shader* FindShader(std::string_view name) const;

    // Adds a shader under a name; a shader listed already keeps its first name.
    void AddShader(int32_t instanceID, const char* name);
    const ObjectToName& GetShaders() const { return m_Shaders.m_ObjectToName; }

    bool m_PreloadShaders = false;

  private:
    struct NameToObjectMap
    {
        ObjectToName m_ObjectToName;
        NameToObject m_NameToObject;

        static const char* GetTypeString() { return "NameToObjectMap"; }
        template <typename TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_ObjectToName, "m_ObjectToName");
        }
        void Rebuild();
    };
    NameToObjectMap m_Shaders;
};

// The current name of a shader known under an old name, null when `name` is none.
const char* FindNewShaderName(const char* name);
const char* FindNewShaderName(std::string_view name);

// Manager slot 4; null while the managers do not exist.
ScriptMapper* GetScriptMapperPtr();

void RegisterScriptMapperClass();
