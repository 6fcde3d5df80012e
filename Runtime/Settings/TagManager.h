#pragma once
// Tags, layers and sorting layers: names to numbers and back, the built-in names and the project's
// own names read from the global managers file.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>
#include <cstdio>

struct SortingLayerEntry
{
    core::string name;
    uint32_t uniqueID = 0;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Align();
    }
};

class TagManager : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    static constexpr int kLayerCount = 32;
    static constexpr int kBuiltinLayerCount = 8;
    static constexpr uint32_t kFirstProjectTag = 20000;
    static constexpr uint32_t kLastWrittenProjectTag = 30000;

    explicit TagManager(MemLabel label);
    ~TagManager() override;

    bool ClassFlag() const override { return true; }
    void ResetDefaults() override;

    int32_t StringToTag(const core::string& name) const;
    const core::string& TagToString(uint32_t tag) const;
    int32_t NameToLayer(const core::string& name) const;
    const core::string& LayerToString(uint32_t layer) const;

    uint32_t GetSortingLayerUniqueIDFromValue(int32_t value) const;
    int32_t GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const;
    bool IsSortingLayerUniqueIDValid(uint32_t uniqueID) const;

    void RegisterTag(uint32_t tag, const core::string& name);
    void RegisterLayer(uint32_t layer, const core::string& name);
    void EnsureDefaultSortingLayer();

    // The serialized form, version 2 ("tags", "layers", "m_SortingLayers"); version 1 data names
    // its layers "Builtin Layer %d" / "User Layer %d". Reading resets first, then adds the
    // project's names; built-in layer names never come from data.
    static const char* GetTypeString() { return "TagManager"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // Pieces the transfer routine works with.
    dynamic_array<SortingLayerEntry>& GetSortingLayersInternal() { return m_SortingLayers; }
    const dynamic_array<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int32_t GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }
    // After reading: ensure "Default" exists and locate it.
    void FinishReadingSortingLayers();
    // Project tags 20000..30000 in ascending value, for writing; empty names skipped on request.
    void GetProjectTagNames(dynamic_array<core::string>& out, bool skipEmpty) const;
    // Reading project names: tags numbered from 20000 in order; layers 8..min(count, 32) - 1.
    void RegisterProjectTags(const dynamic_array<core::string>& names);
    void RegisterProjectLayers(const dynamic_array<core::string>& names);

  private:
    struct NameValue
    {
        core::string name;
        uint32_t value;
    };
    static size_t LowerBoundByName(const dynamic_array<NameValue>& map, const core::string& name);
    static size_t LowerBoundByValue(const dynamic_array<NameValue>& map, uint32_t value);

    dynamic_array<NameValue> m_NameToTag;   // sorted by name
    dynamic_array<NameValue> m_TagToName;   // sorted by value
    dynamic_array<NameValue> m_NameToLayer; // sorted by name
    core::string m_LayerNames[kLayerCount];
    dynamic_array<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerIndex = 0;
};

TagManager& GetTagManager();
// Completes the TagManager class registered by the native class list (a class list of the
// registration unit; test suites name it with AddSuiteClassList).
void RegisterClass_TagManager();

template <typename TransferFunction> void TagManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsReading())
    {
        ResetDefaults();
        // Missing fields leave the lists empty, so nothing is registered for them.
        dynamic_array<core::string> tags(kMemTempAlloc);
        transfer.Transfer(tags, "tags");
        RegisterProjectTags(tags);
        if (transfer.IsOldVersion(1))
        {
            for (int i = 0; i < kLayerCount; ++i)
            {
                char fieldName[64];
                snprintf(fieldName, sizeof fieldName, i < kBuiltinLayerCount ? "Builtin Layer %d" : "User Layer %d", i);
                // A name that cannot be a layer name tells whether the field was there.
                core::string value("\x01", 1, kMemTempAlloc);
                transfer.Transfer(value, fieldName);
                if (i >= kBuiltinLayerCount && !(value.size() == 1 && value[0] == '\x01'))
                    RegisterLayer(static_cast<uint32_t>(i), value);
            }
        }
        else
        {
            dynamic_array<core::string> layers(kMemTempAlloc);
            transfer.Transfer(layers, "layers");
            RegisterProjectLayers(layers);
        }
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        FinishReadingSortingLayers();
    }
    else
    {
        dynamic_array<core::string> tags(kMemTempAlloc);
        GetProjectTagNames(tags, (transfer.GetFlags() & 1) != 0);
        transfer.Transfer(tags, "tags");
        dynamic_array<core::string> layers(kMemTempAlloc);
        for (const core::string& name : m_LayerNames)
            layers.push_back(name);
        transfer.Transfer(layers, "layers");
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    }
}
