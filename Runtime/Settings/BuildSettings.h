#pragma once
// What the build recorded about the player (manager slot 10, class 141): the scenes in build order,
// a few graphics switches, the preferred graphics APIs, the build's identity and the layout hashes
// of the native classes and scripts it was made with. Data written by an engine older than
// 5.0.0a1 is refused: the player stops with exit status 1.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/RuntimeClassKey.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstdint>
#include <utility>

// A stored "map" held as a plain vector of pairs: reading appends in stored order (the owner
// sorts afterwards), writing emits the vector's order.
template <typename Key, typename Value> class PairVector : public dynamic_array<std::pair<Key, Value>>
{
  public:
    using key_type = Key;
    using mapped_type = Value;
    PairVector() : dynamic_array<std::pair<Key, Value>>(kMemDynamicArray) {}
    explicit PairVector(MemLabel label) : dynamic_array<std::pair<Key, Value>>(label) {}
    void insert(std::pair<Key, Value>&& entry) { this->push_back(entry); }
    void insert(const std::pair<Key, Value>& entry) { this->push_back(entry); }
};

class BuildSettings : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    using ClassHashes = PairVector<RuntimeClassKey, SerializedHash128>;
    using ScriptHashes = PairVector<SerializedHash128, SerializedHash128>;

    explicit BuildSettings(MemLabel label);
    ~BuildSettings() override;

    // Derives the level file names ("level%d" per scene).
    void OnAfterLoad(uint32_t mode) override;

    int GetSceneCount() const { return static_cast<int>(scenes.size()); }
    // Empty outside 0 <= index < scene count.
    core::string GetScenePathAt(int index) const;
    // A name without "/" matches a scene's short name (no folder, no extension); a path matches
    // the full path, else the path without extension and leading "Assets/". ASCII case is
    // ignored; -1 when nothing matches.
    int GetSceneIndex(const core::string& nameOrPath) const;
    const dynamic_array<core::string>& GetLevelNames() const { return m_LevelNames; }

    // The stored hash, or 16 zero bytes.
    SerializedHash128 GetRuntimeClassHash(const TypeRecord* type) const;
    SerializedHash128 GetScriptHash(const SerializedHash128& script) const;

    // Sorts both hash tables into their lookup orders.
    void SortHashes();
    // The version gate: logs "Incompatible build settings." and ends the process with status 1
    // when m_Version is older than 5.0.0a1.
    void CheckVersionOrExit() const;

    static const char* GetTypeString() { return "BuildSettings"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // The stored record, in transfer order; read directly by the subsystems that use it.
    dynamic_array<core::string> scenes;
    dynamic_array<core::string> preloadedPlugins;
    dynamic_array<core::string> enabledVRDevices;
    dynamic_array<core::string> buildTags;
    SerializedGUID buildGUID;
    bool isEmbedded = false;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    core::string m_Version;
    core::string m_AuthToken;
    ClassHashes runtimeClassHashes;
    ScriptHashes scriptHashes;
    dynamic_array<int32_t> m_GraphicsAPIs;

  private:
    dynamic_array<core::string> m_LevelNames;
};

// Manager slot 10.
BuildSettings& GetBuildSettings();
// Null while the managers do not exist.
BuildSettings* GetBuildSettingsPtr();
// Completes the BuildSettings class registered by the native class list (a class list of the
// registration unit; test suites name it with AddSuiteClassList).
void RegisterClass_BuildSettings();

// "Assets/" in front unless already there, ".tarvo" appended unless already there (ASCII case
// ignored).
core::string ToSceneAssetPath(const core::string& nameOrPath);

template <typename TransferFunction> void BuildSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    transfer.Transfer(enabledVRDevices, "enabledVRDevices");
    transfer.Transfer(buildTags, "buildTags");
    transfer.Transfer(buildGUID, "buildGUID");
    transfer.Transfer(isEmbedded, "isEmbedded");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    if constexpr (TransferFunction::IsReading())
        CheckVersionOrExit();
    transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
    transfer.Transfer(scriptHashes, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    // Class record addresses differ from run to run and scripts may be stored in any order:
    // neither order is taken from the data.
    if constexpr (TransferFunction::IsReading())
        SortHashes();
}
