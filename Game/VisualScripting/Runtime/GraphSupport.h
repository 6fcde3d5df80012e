#pragma once
// What the generated graphs use: the base types, the runtime's services and get-or-add.
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GenericHelpers.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Exception.h"

#include <initializer_list>
#include <type_traits>

namespace Game
{
using GraphObjectList = qv::Array<qv::Ref<TarvoEngine::GameObject>>;

// A graph's entry points (scene and node handlers, exposed inputs, driven updates) catch a managed
// exception of their chain and hand it here: it ends the chain and is logged once, with the graph's
// object as its context, and goes no further, so the raiser and the frame's other updates finish.
inline void ReportChainFailure(const qv::Ref<TarvoEngine::GameObject>& context, qv::Ref<System::Exception> failure)
{
    TarvoEngine::Debug::LogException(failure, context);
}

// Text-list and text-array socket values made of fixed texts (the graph's literals).
inline qv::Ref<System::Collections::Generic::List<qv::Ref<System::String>>>
GraphTextList(std::initializer_list<qv::Ref<System::String>> texts)
{
    auto list = qv::New<System::Collections::Generic::List<qv::Ref<System::String>>>();
    for (const qv::Ref<System::String>& text : texts)
        list->Add(text);
    return list;
}
inline qv::Ref<qv::Array<qv::Ref<System::String>>> GraphTextArray(std::initializer_list<qv::Ref<System::String>> texts)
{
    qv::Ref<qv::Array<qv::Ref<System::String>>> array = qv::Array<qv::Ref<System::String>>::New(int32_t(texts.size()));
    int32_t i = 0;
    for (const qv::Ref<System::String>& text : texts)
        array->Data()[i++] = text;
    return array;
}

// Element k of an object-list socket; a shorter list first grows to k + 1, keeping its elements.
inline void SetListElement(qv::Ref<GraphObjectList>& list, int32_t k, const qv::Ref<TarvoEngine::GameObject>& value)
{
    if (list->Length() < k + 1)
    {
        qv::Ref<GraphObjectList> grown = GraphObjectList::New(k + 1);
        for (int32_t i = 0; i < list->Length(); ++i)
            grown->Data()[i] = list->Data()[i];
        list = grown;
    }
    list->Data()[k] = value;
}

// What a property step reads without its object or component: an empty text, else the type's zero.
template <class T> T PropertyDefault()
{
    if constexpr (std::is_same_v<T, qv::Ref<System::String>>)
        return System::String::Empty();
    else
        return T{};
}
// Bad scene data: a call or property step's object lacks its component C. The step is skipped and the
// chain goes on; the first time for this reference it is asserted and warned about, naming the object
// and the component (the player's platform keeps assertions silent).
template <class C> void ReportMissingComponent(const qv::Ref<TarvoEngine::GameObject>& object, bool& warned)
{
    if (warned)
        return;
    warned = true;
    GameDebug::AssertAndWarnWithContext(System::String::Concat(object->get_name(), QV_STR(u" has no "),
                                                               System::String::FromUtf8(C::s_Type.name),
                                                               QV_STR(u": the graph's step there is skipped")),
                                        object);
}

// A property step: the field of the object's component C, or the default without either.
template <class C, class T, class Get> T ReadComponentField(const qv::Ref<TarvoEngine::GameObject>& object, Get&& get)
{
    if (object == nullptr)
        return PropertyDefault<T>();
    qv::Ref<C> component = object->GetComponent<C>();
    return component == nullptr ? PropertyDefault<T>() : get(component);
}
// The same, warning once for the reference (`warned`) when the object lacks the component.
template <class C, class T, class Get>
T ReadComponentField(const qv::Ref<TarvoEngine::GameObject>& object, bool& warned, Get&& get)
{
    if (object == nullptr)
        return PropertyDefault<T>();
    qv::Ref<C> component = object->GetComponent<C>();
    if (component != nullptr)
        return get(component);
    ReportMissingComponent<C>(object, warned);
    return PropertyDefault<T>();
}
// A property read with a property cache: the field of the object's component C, kept in `cache`; the
// last value read when the component is missing (warned once for the reference). A null object ends
// the chain (NullReferenceException).
template <class C, class T, class Get>
T ReadComponentFieldCached(const qv::Ref<TarvoEngine::GameObject>& object, T& cache, bool& warned, Get&& get)
{
    if (object == nullptr)
        qv::ThrowNullReference();
    qv::Ref<C> component = object->GetComponent<C>();
    if (component != nullptr)
        cache = get(component);
    else
        ReportMissingComponent<C>(object, warned);
    return cache;
}
// Writes only when both exist.
template <class C, class Set> void WriteComponentField(const qv::Ref<TarvoEngine::GameObject>& object, Set&& set)
{
    if (object == nullptr)
        return;
    qv::Ref<C> component = object->GetComponent<C>();
    if (component != nullptr)
        set(component);
}
// The same, warning once for the reference (`warned`) when the object lacks the component.
template <class C, class Set>
void WriteComponentField(const qv::Ref<TarvoEngine::GameObject>& object, bool& warned, Set&& set)
{
    if (object == nullptr)
        return;
    qv::Ref<C> component = object->GetComponent<C>();
    if (component != nullptr)
        set(component);
    else
        ReportMissingComponent<C>(object, warned);
}
// A component-call step: a null object raises NullReferenceException; a missing component skips the
// call (warned once for the reference).
template <class C, class Call>
void CallComponent(const qv::Ref<TarvoEngine::GameObject>& object, bool& warned, Call&& call)
{
    if (object == nullptr)
        qv::ThrowNullReference();
    qv::Ref<C> component = object->GetComponent<C>();
    if (component != nullptr)
        call(component);
    else
        ReportMissingComponent<C>(object, warned);
}
// A component-call step that skips the call for a null object as for a missing component.
template <class C, class Call>
void CallComponentIfPresent(const qv::Ref<TarvoEngine::GameObject>& object, bool& warned, Call&& call)
{
    if (object == nullptr)
        return;
    CallComponent<C>(object, warned, std::forward<Call>(call));
}
// Bad scene data: an `OBJECT?` step's object (the graph's reference `reference`) is null or destroyed.
// The step is skipped and the chain goes on; the first time for this reference it is asserted and
// warned about on the graph's object, naming the graph and the reference.
void ReportSkippedObject(bool& warned, const qv::Ref<TarvoEngine::GameObject>& owner, const char* graph,
                         const char* reference);
// The same step, warning once for the reference (`skipped`) when its object is null.
template <class C, class Call>
void CallComponentIfPresent(const qv::Ref<TarvoEngine::GameObject>& object, bool& warned, bool& skipped,
                            const qv::Ref<TarvoEngine::GameObject>& owner, const char* graph, const char* reference,
                            Call&& call)
{
    if (object == nullptr)
    {
        ReportSkippedObject(skipped, owner, graph, reference);
        return;
    }
    CallComponent<C>(object, warned, std::forward<Call>(call));
}

// A kept event argument goes into its variable as it is, except that a text variable takes an object
// value only when it is a text: any other value, or none, is the empty text (never a cast failure).
template <class V, class A> void KeepArgument(V& variable, A&& value)
{
    if constexpr (std::is_same_v<V, qv::Ref<System::String>> && !std::is_convertible_v<A, qv::Ref<System::String>>)
    {
        qv::Ref<System::String> text = qv::As<System::String>(qv::Ref<System::Object>(value));
        variable = text.IsNull() ? System::String::Empty() : text;
    }
    else
        variable = std::forward<A>(value);
}

// The component a graph listens to on a scene object: an event component is added when missing, a
// game script the graph hears directly is not (null: no handlers).
template <class C> qv::Ref<C> BindEventSource(const qv::Ref<TarvoEngine::GameObject>& object)
{
    if constexpr (std::is_base_of_v<EventNode, C>)
        return TarvoEngine::GetOrAddComponent<C>(object);
    else
    {
        qv::Ref<C> component = object->GetComponent<C>();
        return component == nullptr ? qv::Ref<C>() : component;
    }
}

// Whether binding `object`'s events of class C adds nothing: an event component is there already
// (BindEventSource adds none), or C is a game script (never added).
template <class C> bool EventSourcePresent(const qv::Ref<TarvoEngine::GameObject>& object)
{
    if constexpr (std::is_base_of_v<EventNode, C>)
        return object->GetComponent<C>() != nullptr;
    else
        return true;
}

// The steps a graph takes for each of its many nodes and scene references, out of line: one call
// a reference instead of the same comparisons and checks compiled again at every one.
// A node's or nested graph's parent (SetParent); a null node raises NullReferenceException.
void SetParentOf(LogicNode* node, const qv::Ref<TarvoEngine::GameObject>& parent);
// Bad scene data: no object carries a name the graph looks up. Asserted and warned about, naming the
// graph, the name and the role of the reference that looked first, the first time only (`warned`: one
// flag per graph and name, never saved); the references of that name stay null.
void ReportUnfoundName(qv::Ref<System::String> (*name)(), bool& warned, const qv::Ref<TarvoEngine::GameObject>& owner,
                       const char* graph, const char* role);
// A reference bound by name: looked up while it is null (or its object is destroyed) or the graph is
// not registered; a look-up that finds nothing is reported (ReportUnfoundName).
void BindByName(qv::Ref<TarvoEngine::GameObject>& reference, bool registered, qv::Ref<System::String> (*name)(),
                bool& warned, const qv::Ref<TarvoEngine::GameObject>& owner, const char* graph, const char* role);
// The shadow step of a reference that carries no events: the shadow follows the reference unless
// both are equal (one engine-object comparison) while the graph is registered.
void FollowShadow(qv::Ref<TarvoEngine::GameObject>& shadow, const qv::Ref<TarvoEngine::GameObject>& reference,
                  bool registered);

// A graph's OnDestroy hands it on to each node that has one (nodes that hold an input block give it
// back there).
template <class N> void ForwardOnDestroy(const qv::Ref<N>& node)
{
    if constexpr (requires { node->OnDestroy(); })
        node->OnDestroy();
}
} // namespace Game
