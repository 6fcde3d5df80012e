#include "Runtime/Settings/TagManager.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"

#include <algorithm>

namespace
{
const core::string& EmptyString()
{
    static const core::string s;
    return s;
}

void LogWithContext(const core::string& text, int32_t instanceID)
{
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeLog, instanceID);
}
} // namespace

TagManager::TagManager(MemLabel label)
    : GlobalGameManager(label), m_NameToTag(kMemResource), m_TagToName(kMemResource), m_NameToLayer(kMemResource),
      m_SortingLayers(label)
{
    ResetDefaults();
}

TagManager::~TagManager() = default;

size_t TagManager::LowerBoundByName(const dynamic_array<NameValue>& map, const core::string& name)
{
    return static_cast<size_t>(
        std::partition_point(map.begin(), map.end(), [&name](const NameValue& e) { return e.name < name; }) -
        map.begin());
}

size_t TagManager::LowerBoundByValue(const dynamic_array<NameValue>& map, uint32_t value)
{
    return static_cast<size_t>(
        std::partition_point(map.begin(), map.end(), [value](const NameValue& e) { return e.value < value; }) -
        map.begin());
}

namespace
{
template <typename Array, typename Item> void InsertAt(Array& array, size_t pos, Item&& item)
{
    array.push_back(std::forward<Item>(item));
    for (size_t i = array.size() - 1; i > pos; --i)
        std::swap(array[i], array[i - 1]);
}
} // namespace

void TagManager::ResetDefaults()
{
    m_NameToTag.clear();
    m_TagToName.clear();
    m_NameToLayer.clear();
    for (core::string& s : m_LayerNames)
        s = core::string();
    m_SortingLayers.clear();
    SortingLayerEntry def;
    def.name = "Default";
    def.uniqueID = 0;
    m_SortingLayers.push_back(def);
    m_DefaultSortingLayerIndex = 0;

    RegisterTag(0, core::string("Untagged"));
    RegisterTag(1, core::string("Respawn"));
    RegisterTag(2, core::string("Finish"));
    RegisterTag(3, core::string("EditorOnly"));
    RegisterTag(5, core::string("MainCamera"));
    RegisterTag(7, core::string("GameController"));
    RegisterTag(6, core::string("Player"));

    RegisterLayer(0, core::string("Default"));
    RegisterLayer(1, core::string("TransparentFX"));
    RegisterLayer(2, core::string("Ignore Raycast"));
    RegisterLayer(4, core::string("Water"));
    RegisterLayer(5, core::string("UI"));
}

void TagManager::RegisterTag(uint32_t tag, const core::string& name)
{
    const size_t pos = LowerBoundByName(m_NameToTag, name);
    if (pos < m_NameToTag.size() && m_NameToTag[pos].name == name)
    {
        if (!name.empty())
            LogWithContext("Default GameObject Tag: " + name + " already registered", GetInstanceID());
    }
    else
        InsertAt(m_NameToTag, pos, NameValue{core::string(name, kMemResource), tag});

    const size_t vpos = LowerBoundByValue(m_TagToName, tag);
    if (vpos < m_TagToName.size() && m_TagToName[vpos].value == tag)
        LogWithContext("Default GameObject Tag for name: " + name + " already registered", GetInstanceID());
    else
        InsertAt(m_TagToName, vpos, NameValue{core::string(name, kMemResource), tag});
}

void TagManager::RegisterLayer(uint32_t layer, const core::string& name)
{
    if (layer >= kLayerCount)
        return;
    const size_t pos = LowerBoundByName(m_NameToLayer, name);
    if (pos < m_NameToLayer.size() && m_NameToLayer[pos].name == name)
    {
        if (!name.empty())
            LogWithContext("Default GameObject BitMask: " + name + " already registered", GetInstanceID());
    }
    else
        InsertAt(m_NameToLayer, pos, NameValue{core::string(name, kMemResource), layer});

    if (!m_LayerNames[layer].empty())
        LogWithContext("Default GameObject BitMask for name: " + name + " already registered", GetInstanceID());
    else
        m_LayerNames[layer] = core::string(name, kMemResource); // names may arrive in temporary memory
}

int32_t TagManager::StringToTag(const core::string& name) const
{
    const size_t pos = LowerBoundByName(m_NameToTag, name);
    if (pos < m_NameToTag.size() && m_NameToTag[pos].name == name)
        return static_cast<int32_t>(m_NameToTag[pos].value);
    return -1;
}

const core::string& TagManager::TagToString(uint32_t tag) const
{
    const size_t pos = LowerBoundByValue(m_TagToName, tag);
    if (pos < m_TagToName.size() && m_TagToName[pos].value == tag)
        return m_TagToName[pos].name;
    return EmptyString();
}

int32_t TagManager::NameToLayer(const core::string& name) const
{
    const size_t pos = LowerBoundByName(m_NameToLayer, name);
    if (pos < m_NameToLayer.size() && m_NameToLayer[pos].name == name)
        return static_cast<int32_t>(m_NameToLayer[pos].value);
    return -1;
}

const core::string& TagManager::LayerToString(uint32_t layer) const
{
    if (layer < kLayerCount)
        return m_LayerNames[layer];
    ErrorString("Layer index out of bounds");
    return EmptyString();
}

uint32_t TagManager::GetSortingLayerUniqueIDFromValue(int32_t value) const
{
    const int64_t p = static_cast<int64_t>(value) + m_DefaultSortingLayerIndex;
    if (p >= 0 && p < static_cast<int64_t>(m_SortingLayers.size()))
        return m_SortingLayers[static_cast<size_t>(p)].uniqueID;
    return 0;
}

int32_t TagManager::GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int32_t>(i) - m_DefaultSortingLayerIndex;
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return true;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return true;
    return false;
}

void TagManager::EnsureDefaultSortingLayer()
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == 0)
            return;
    SortingLayerEntry def;
    def.name = "Default";
    def.uniqueID = 0;
    InsertAt(m_SortingLayers, 0, std::move(def));
    m_DefaultSortingLayerIndex = 0;
}

void TagManager::FinishReadingSortingLayers()
{
    EnsureDefaultSortingLayer();
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
        {
            m_DefaultSortingLayerIndex = static_cast<int32_t>(i);
            break;
        }
    }
}

void TagManager::GetProjectTagNames(dynamic_array<core::string>& out, bool skipEmpty) const
{
    for (size_t i = 0; i < m_TagToName.size(); ++i)
    {
        const NameValue& nv = m_TagToName[i];
        if (nv.value < kFirstProjectTag || nv.value > kLastWrittenProjectTag)
            continue;
        if (skipEmpty && nv.name.empty())
            continue;
        out.push_back(nv.name);
    }
}

void TagManager::RegisterProjectTags(const dynamic_array<core::string>& names)
{
    for (size_t i = 0; i < names.size(); ++i)
        RegisterTag(kFirstProjectTag + static_cast<uint32_t>(i), names[i]);
}

void TagManager::RegisterProjectLayers(const dynamic_array<core::string>& names)
{
    const size_t count = names.size() < kLayerCount ? names.size() : kLayerCount;
    // Names in the built-in range never come from data.
    for (size_t i = kBuiltinLayerCount; i < count; ++i)
        RegisterLayer(static_cast<uint32_t>(i), names[i]);
}

TagManager& GetTagManager()
{
    return *static_cast<TagManager*>(GetManagerByIndex(kTagManager));
}

TARVO_IMPLEMENT_TRANSFERS(TagManager)

void RegisterClass_TagManager()
{
    CompleteNativeClass({&TypeContainer<TagManager>::rtti, TypeOf<GlobalGameManager>(), "TagManager", "", 78,
                         sizeof(TagManager), &ProduceObjectOfClass<TagManager>, false, true, nullptr, nullptr,
                         nullptr});
}
