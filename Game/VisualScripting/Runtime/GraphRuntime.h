#pragma once
// The graph runtime's shared services: logging and halting (GraphRuntime), the master object with
// its component (GraphMasterComponent: election by name, the object registry, the name set).
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Collections/Hashtable.h"
#include "Platform/Qorvex/Statics.h"

#include <string>

namespace Game
{
// The runtime's fixed texts as managed strings (RuntimeLiterals.inc).
namespace GraphRuntimeLiterals
{
#define GRAPH_RUNTIME_LITERAL(id, text, role)                                                                          \
    inline qv::Ref<System::String> id()                                                                                \
    {                                                                                                                  \
        return QV_STR(u"" text);                                                                                       \
    }
#include "Game/VisualScripting/Runtime/RuntimeLiterals.inc"
#undef GRAPH_RUNTIME_LITERAL
} // namespace GraphRuntimeLiterals

// A random (version 4) identifier in its 36-character text form, from the system's random source
// (never the engine's generator: a seeded game repeats its draws).
std::string NewUuidV4();
} // namespace Game

#include "Game/VisualScripting/Runtime/GraphRuntime.api.h"

namespace Game
{
// Log levels: 0 information, 1 warning, 2 error, 3 silent; any other level writes information.
class GraphRuntime final : public System::Object
{
    QV_CLASS(GraphRuntime, System::Object)
    QV_API_Game_GraphRuntime GraphRuntime() = default;
    static void Log(qv::Ref<System::String> message, int32_t level);
    // A development aid: with a false condition, logs and asks the engine to pause (which the
    // player ignores). Nothing in the game calls it.
    static void HaltIf(bool condition, qv::Ref<System::String> message, int32_t level);
};

#define GAME_GRAPH_MASTER_COMPONENT_FIELDS(F)                                                                          \
    F(public, bool, forceMaster, )                                                                                     \
    F(private_nonserialized, (qv::Ref<System::Collections::Generic::Dictionary<qv::Ref<System::String>, bool>>),       \
      m_NameSetCache, )                                                                                                \
    F(private_nonserialized, qv::Ref<System::Collections::Hashtable>, m_Table, )                                       \
    F(public, qv::Ref<qv::Array<qv::Ref<System::String>>>, names, )                                                    \
    F(public, qv::Ref<System::String>, text, )                                                                         \
    F(private_nonserialized, qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>>, m_Objects, )                        \
    F(private_nonserialized, qv::Ref<qv::Array<qv::Ref<System::String>>>, m_Ids, )                                     \
    F(private_nonserialized, qv::Ref<qv::Array<qv::Ref<System::String>>>, m_FirstList, )                               \
    F(private_nonserialized, qv::Ref<qv::Array<qv::Ref<System::String>>>, m_SecondList, )
// The runtime's component on the master object: one scene object, found by its fixed name, on which
// the graphs place their global event components.
class GraphMasterComponent final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GraphMasterComponent, TarvoEngine::GameBehaviour)
    QV_FIELDS(GraphMasterComponent, GAME_GRAPH_MASTER_COMPONENT_FIELDS)
    QV_API_Game_GraphMasterComponent void Constructor();

    // The master object: cached while it exists, else the active scene objects are walked (a
    // candidate has the master name and this component; the first one, or the first with
    // forceMaster, wins). Null when there is none (the next call walks again).
    static qv::Ref<TarvoEngine::GameObject> GetMasterGameObject();
    static qv::Ref<GraphMasterComponent> GetMasterComponent();
    // True when an enabled master component's name set holds the name (in enabling order).
    static bool AnyContains(qv::Ref<System::String> name);

    void Awake();
    void OnEnable();
    void OnDisable();

    // The name set.
    bool Contains(qv::Ref<System::String> name);
    void Add(qv::Ref<System::String> name);
    void Remove(qv::Ref<System::String> name);

    // The registry: an identifier per scene object.
    qv::Ref<System::String> Register(qv::Ref<TarvoEngine::GameObject> target);
    qv::Ref<System::String> IdOfName(qv::Ref<System::String> name);
    qv::Ref<System::String> NameOfId(qv::Ref<System::String> fallbackName, qv::Ref<System::String> id);
    int32_t RegisteredCount() const { return m_Objects->Length(); }

    // The keyed table.
    void SetValue(qv::Ref<System::Object> key, qv::Ref<System::Object> value);
    qv::Ref<System::Object> GetValue(qv::Ref<System::Object> key);

    // The two string lists: read, empty, append.
    qv::Ref<qv::Array<qv::Ref<System::String>>> get_FirstList() const { return m_FirstList; }
    void ClearFirstList();
    void AddToFirstList(qv::Ref<System::String> value);
    qv::Ref<qv::Array<qv::Ref<System::String>>> get_SecondList() const { return m_SecondList; }
    void ClearSecondList();
    void AddToSecondList(qv::Ref<System::String> value);

  private:
    void RebuildNameSetCache();
    // Drops the registry entries whose objects are gone (the last entry moves into the slot).
    void CompactRegistry();
};
#undef GAME_GRAPH_MASTER_COMPONENT_FIELDS

} // namespace Game
