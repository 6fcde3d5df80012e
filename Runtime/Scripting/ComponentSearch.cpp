#include "Runtime/Scripting/ComponentSearch.h"

#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/GameScriptCache.h"
#include "Runtime/Scripting/ObjectQueries.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cstring>
#include <iterator>
#include <limits>

namespace
{
enum class ComponentSearchKind
{
    Native,
    Script,
    Interface,
};

// What a requested class matches, told by the type index the game object keeps beside each
// component (no native class derives from GameBehaviour, so that index alone tells a script
// behaviour). The native kind costs one subtraction and one comparison per component; the other
// two ask the runtime about class relations: a script class walks the class's bases, an interface
// scans the class's flat interface list. An object's scripts often share one class (one script
// cache) and its engine components repeat their types, so the last answer of each is kept: nothing
// the search does can change a class's relations.
struct ComponentSearchMatcher
{
    ComponentSearchKind kind = ComponentSearchKind::Script;
    const TypeRecord* nativeType = nullptr;
    ScriptingClassPtr klass = nullptr;
    uint32_t behaviourIndex = TypeOf<GameBehaviour>()->runtimeTypeIndex;
    mutable const GameScriptCache* lastScript = nullptr;
    mutable bool lastScriptMatches = false;
    mutable int32_t lastNative = std::numeric_limits<int32_t>::min(); // no type index
    mutable bool lastNativeMatches = false;

    bool Matches(const Component& c, int32_t typeIndex) const
    {
        if (kind == ComponentSearchKind::Native)
            return static_cast<uint32_t>(typeIndex) - nativeType->runtimeTypeIndex < nativeType->descendantCount;
        if (static_cast<uint32_t>(typeIndex) == behaviourIndex)
        {
            const GameScriptCache* script = static_cast<const GameBehaviour&>(c).GetScriptCache();
            if (script == nullptr)
                return false;
            if (script != lastScript)
            {
                ScriptingClassPtr own = script->klass;
                lastScript = script;
                lastScriptMatches = own != nullptr && (kind == ComponentSearchKind::Script ? own->HasParent(klass)
                                                                                           : own->IsSubclassOf(klass));
            }
            return lastScriptMatches;
        }
        if (kind == ComponentSearchKind::Script)
            return false;
        if (typeIndex != lastNative)
        {
            ScriptingClassPtr own = GetScriptingClassForNativeType(c.GetTypeRecord());
            lastNative = typeIndex;
            lastNativeMatches = own != nullptr && own->IsSubclassOf(klass);
        }
        return lastNativeMatches;
    }
};

ComponentSearchMatcher ClassifySearchType(ScriptingClassPtr klass)
{
    ComponentSearchMatcher m;
    m.klass = klass;
    if (const TypeRecord* native = FindNativeTypeForClassCached(klass))
    {
        m.kind = ComponentSearchKind::Native;
        m.nativeType = native;
    }
    else if (ScriptingClassIsInterface(klass))
        m.kind = ComponentSearchKind::Interface;
    return m;
}

// Visits the components of the request's game objects in search order, each with its type index;
// `visit` returns true to stop.
template <typename Visit> void VisitComponentsInSearchOrder(const ComponentSearchRequest& request, Visit&& visit)
{
    auto visitObject = [&](GameObject& go) -> bool
    {
        for (const ComponentPair& pair : go.GetComponentContainer())
            if (visit(*pair.component, pair.typeIndex))
                return true;
        return false;
    };
    GameObject& start = *request.gameObject;
    if (!request.recursive)
    {
        visitObject(start);
        return;
    }
    if (request.upward != 0)
    {
        for (GameObject* go = &start; go != nullptr;)
        {
            if ((request.includeInactive || go->IsActive()) && visitObject(*go))
                return;
            Transform* t = go->QueryTransform();
            Transform* parent = t != nullptr ? t->GetParent() : nullptr;
            go = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        }
        return;
    }
    // Depth first, pre-order, children in transform order; the start object's own activity is not
    // tested. An explicit stack keeps deep hierarchies off the call stack.
    dynamic_array<Transform*> pending(kMemTempAlloc);
    if (visitObject(start))
        return;
    if (Transform* t = start.QueryTransform())
        for (size_t i = t->GetChildrenCount(); i-- > 0;)
            pending.push_back(&t->GetChild(i));
    while (!pending.empty())
    {
        Transform* t = pending.back();
        pending.pop_back();
        GameObject* go = t->GetGameObjectPtr();
        if (go == nullptr || !(request.includeInactive || go->IsSelfActive()))
            continue;
        if (visitObject(*go))
            return;
        for (size_t i = t->GetChildrenCount(); i-- > 0;)
            pending.push_back(&t->GetChild(i));
    }
}

// The fields of a List<T> the search fills in place.
struct ComponentResultListFields
{
    int32_t items = -1;
    int32_t size = -1;
    int32_t version = -1;
    ScriptingClassPtr elementClass = nullptr;
};

bool FindResultListFieldsByName(ScriptingClassPtr listClass, ComponentResultListFields& out)
{
    ScriptingFieldPtr items = ScriptingClassGetFieldFromName(listClass, "_items");
    ScriptingFieldPtr size = ScriptingClassGetFieldFromName(listClass, "_size");
    ScriptingFieldPtr version = ScriptingClassGetFieldFromName(listClass, "_version");
    if (items == nullptr || size == nullptr || version == nullptr)
        return false;
    // Only an array of references can hold the wrappers.
    ScriptingTypePtr itemsType = ScriptingFieldGetType(items);
    if (ScriptingTypeGetKind(itemsType) != 29)
        return false;
    out.elementClass = ScriptingTypeGetClassOrElementClass(itemsType);
    if (out.elementClass == nullptr || ScriptingClassIsValueType(out.elementClass))
        return false;
    out.items = ScriptingFieldGetOffset(items);
    out.size = ScriptingFieldGetOffset(size);
    out.version = ScriptingFieldGetOffset(version);
    return true;
}

// A caller fills one list class again and again (a pooled list per frame): the fields of the last
// one are kept per thread, so only a new class is looked up by field name. Descriptors live as long
// as the process, so a class pointer never stands for another class.
bool FindResultListFields(ScriptingObjectPtr list, ComponentResultListFields& out)
{
    struct LastListClass
    {
        ScriptingClassPtr listClass = nullptr;
        ComponentResultListFields fields;
    };
    thread_local LastListClass last;
    ScriptingClassPtr listClass = GetScriptingObjectClass(list);
    if (listClass != nullptr && listClass == last.listClass)
    {
        out = last.fields;
        return true;
    }
    if (!FindResultListFieldsByName(listClass, out))
        return false;
    last.listClass = listClass;
    last.fields = out;
    return true;
}

template <typename T> T& ManagedFieldAt(ScriptingObjectPtr object, int32_t offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}

// The list makes its own item array of exactly `capacity` elements (its element class is the list's,
// which accepts every match); false when the list class cannot.
bool GrowResultList(ScriptingObjectPtr list, int32_t capacity)
{
    ScriptingMethodPtr setCapacity = FindScriptingMethod(GetScriptingObjectClass(list), "set_Capacity", 1);
    if (setCapacity.IsNull())
        return false;
    void* args[] = {&capacity};
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(setCapacity, list, args, &exception);
    return exception == nullptr;
}

ScriptingClassPtr ManagedComponentClass()
{
    return GetCoreScriptingClasses().component;
}

// Writes the matches into the list in place (growing it when its item array is too short) and clears
// the older entries past them, so it keeps no stale wrapper alive; false, with the list unchanged,
// when its element class refuses one of the matches. `arrayElementClass` is asked only where an array
// is made (a filled list mostly has its own).
template <typename ElementClass>
bool FillResultList(ScriptingObjectPtr list, const ComponentResultListFields& fields, Component* const* matches,
                    int32_t n, ElementClass&& arrayElementClass)
{
    for (int32_t i = 0; i < n; ++i)
    {
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(matches[i]);
        if (wrapper != nullptr && !ScriptingClassIsSubclassOf(GetScriptingObjectClass(wrapper), fields.elementClass))
            return false;
    }
    ScriptingArrayPtr& items = ManagedFieldAt<ScriptingArrayPtr>(list, fields.items);
    // No match needs no item array: an empty list searched every frame is never grown.
    if (n > 0 && (items == nullptr || GetScriptingArrayLength(items) < n) && !GrowResultList(list, n))
        items = CreateScriptingArray(arrayElementClass(), 8, n);
    for (int32_t i = 0; i < n; ++i)
        SetScriptingArrayElementRef(items, i, GetOrCreateScriptingWrapper(matches[i]));
    const int32_t length = items != nullptr ? GetScriptingArrayLength(items) : 0;
    for (int32_t i = n; i < length; ++i)
        SetScriptingArrayElementRef(items, i, nullptr);
    ManagedFieldAt<int32_t>(list, fields.size) = n;
    ManagedFieldAt<int32_t>(list, fields.version) += 1;
    return true;
}

constexpr const char* kNotAReferenceList = "The result list has to be a generic List of a reference type.";
constexpr const char* kElementTypeRefused = "The result list's element type does not accept the components found.";
} // namespace

ScriptingObjectPtr GetComponentsImpl(const ComponentSearchRequest& request)
{
    ScriptingClassPtr klass = GetScriptingClassFromSystemType(request.systemType);
    if (klass == nullptr)
        RaiseArgumentException("Type cannot be null.");
    ComponentResultListFields listFields;
    if (request.resultList != nullptr && !FindResultListFields(request.resultList, listFields))
        RaiseArgumentException(kNotAReferenceList);
    if (request.gameObject == nullptr)
        return nullptr;

    const ComponentSearchMatcher matcher = ClassifySearchType(klass);
    if (request.firstOnly)
    {
        Component* found = nullptr;
        VisitComponentsInSearchOrder(request,
                                     [&](Component& c, int32_t typeIndex)
                                     {
                                         if (!matcher.Matches(c, typeIndex))
                                             return false;
                                         found = &c;
                                         return true;
                                     });
        return GetOrCreateScriptingWrapper(found);
    }

    // Asked only where an array is made (a filled list mostly has its own).
    auto arrayElementClass = [&]
    {
        ScriptingClassPtr elementClass = request.arrayOfRequestedType ? klass : ManagedComponentClass();
        return elementClass != nullptr ? elementClass : klass;
    };
    bool refused = false;
    {
        // Most searches find a few components: those stay in room on this frame.
        Component* room[32];
        dynamic_array<Component*> matches(kMemTempAlloc);
        matches.assign_external_room(room, std::size(room));
        VisitComponentsInSearchOrder(request,
                                     [&](Component& c, int32_t typeIndex)
                                     {
                                         if (matcher.Matches(c, typeIndex))
                                             matches.push_back(&c);
                                         return false;
                                     });
        const int32_t n = static_cast<int32_t>(matches.size());
        if (request.resultList == nullptr)
        {
            ScriptingArrayPtr result = CreateScriptingArray(arrayElementClass(), 8, n);
            // Wrappers are kept alive by their native objects' handles; the array on this stack frame
            // is seen by the collector.
            for (int32_t i = 0; i < n; ++i)
                SetScriptingArrayElementRef(result, i, GetOrCreateScriptingWrapper(matches[i]));
            return reinterpret_cast<ScriptingObjectPtr>(result);
        }
        refused = !FillResultList(request.resultList, listFields, matches.data(), n, arrayElementClass);
    }
    // Raised only after the temporary block above is gone.
    if (refused)
        RaiseArgumentException(kElementTypeRefused);
    return nullptr;
}

GameObject* GetEnabledComponentsUpwards(GameObject* start, ScriptingObjectPtr systemType, ScriptingObjectPtr resultList)
{
    ScriptingClassPtr klass = GetScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
        RaiseArgumentException("Type cannot be null.");
    ComponentResultListFields listFields;
    if (resultList == nullptr || !FindResultListFields(resultList, listFields))
        RaiseArgumentException(kNotAReferenceList);

    const ComponentSearchMatcher matcher = ClassifySearchType(klass);
    const uint32_t behaviourFirst = TypeOf<Behaviour>()->runtimeTypeIndex;
    const uint32_t behaviourCount = TypeOf<Behaviour>()->descendantCount;
    GameObject* found = nullptr;
    bool refused = false;
    {
        Component* room[32];
        dynamic_array<Component*> matches(kMemTempAlloc);
        matches.assign_external_room(room, std::size(room));
        for (GameObject* go = start; go != nullptr && found == nullptr;)
        {
            if (go->IsActive())
            {
                for (const ComponentPair& pair : go->GetComponentContainer())
                {
                    if (!matcher.Matches(*pair.component, pair.typeIndex))
                        continue;
                    // A disabled behaviour receives nothing; other components always do.
                    const bool behaviour = static_cast<uint32_t>(pair.typeIndex) - behaviourFirst < behaviourCount;
                    if (behaviour && !static_cast<const Behaviour&>(*pair.component).IsInUpdateLists())
                        continue;
                    matches.push_back(pair.component);
                }
                if (!matches.empty())
                {
                    found = go;
                    break;
                }
            }
            Transform* t = go->QueryTransform();
            Transform* parent = t != nullptr ? t->GetParent() : nullptr;
            go = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        }
        refused = !FillResultList(resultList, listFields, matches.data(), static_cast<int32_t>(matches.size()),
                                  [&]
                                  {
                                      ScriptingClassPtr elementClass = ManagedComponentClass();
                                      return elementClass != nullptr ? elementClass : klass;
                                  });
    }
    if (refused)
        RaiseArgumentException(kElementTypeRefused);
    return found;
}

ScriptingObjectPtr GetComponentFastPathFallback(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    ComponentSearchRequest request;
    request.gameObject = &gameObject;
    request.systemType = systemType;
    request.firstOnly = true;
    request.includeInactive = true;
    request.arrayOfRequestedType = true;
    return GetComponentsImpl(request);
}

ScriptingObjectPtr GetComponentByName(GameObject& gameObject, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const TypeRecord* native = FindTypeByName(name);
    if (native != nullptr && native->IsDerivedFrom(TypeOf<Component>()))
        return GetOrCreateScriptingWrapper(gameObject.QueryComponentByType(native));

    ScriptingClassPtr klass = FindScriptClassByClassName(name);
    if (klass == nullptr)
    {
        if (name[0] == '\0')
            return nullptr;
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component& c = gameObject.GetComponentAtIndex(i);
            if (!c.IsDerivedFrom<GameBehaviour>())
                continue;
            const GameBehaviour& b = static_cast<const GameBehaviour&>(c);
            if (std::strcmp(b.GetScriptFullClassName().c_str(), name) == 0)
                klass = b.GetClass();
        }
    }
    if (klass == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& c = gameObject.GetComponentAtIndex(i);
        if (!c.IsDerivedFrom<GameBehaviour>())
            continue;
        const GameBehaviour& b = static_cast<const GameBehaviour&>(c);
        ScriptingObjectPtr instance = b.GetInstance();
        if (instance == nullptr)
            continue;
        ScriptingClassPtr own = GetScriptingObjectClass(instance);
        if (ScriptingClassIsSubclassOf(own, klass))
            return instance;
    }
    return nullptr;
}
