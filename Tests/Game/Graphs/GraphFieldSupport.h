#pragma once
// Graph tests' field walks: a class's instance fields, one read by its field record, and how many
// handlers an event list holds (those one object subscribed among them).
#include "Platform/Qorvex/Reflection.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"

#include <vector>

namespace GameTest::GraphFields
{
// The class's fields, its bases' first.
inline std::vector<const qv::FieldInfo*> FieldsOf(const qv::TypeInfo* type)
{
    std::vector<const qv::FieldInfo*> fields;
    if (type == nullptr)
        return fields;
    fields = FieldsOf(type->parent);
    qv::EnsureDescribed(type);
    for (const qv::FieldInfo& f : type->fields)
        if (!f.IsStatic())
            fields.push_back(&f);
    return fields;
}

inline bool Is(const qv::TypeInfo* type, const qv::TypeInfo& base)
{
    return type == &base || (type != nullptr && type->IsSubclassOf(&base));
}

template <class T> T& At(System::Object* object, const qv::FieldInfo* field)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + field->offset);
}

// How many handlers one event list holds.
inline int32_t Listeners(System::Object* source, const char* event)
{
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    return list.IsNull() ? 0 : list->GetInvocationList()->Length();
}

// How many handlers of one event list `target` subscribed (none on a null source).
inline int32_t ListenersFrom(System::Object* source, const char* event, System::Object* target)
{
    if (source == nullptr)
        return 0;
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    if (list.IsNull())
        return 0;
    int32_t n = 0;
    qv::Ref<qv::Array<qv::Ref<System::Delegate>>> entries = list->GetInvocationList();
    for (int32_t i = 0; i < entries->Length(); ++i)
        n += entries->Data()[i]->get_Target().get() == target ? 1 : 0;
    return n;
}

// How many handlers the graph's logic subscribed on its own nodes' events: each of `events` names
// the logic's node field (`node`) and that node's event list (`event`).
template <class Events> int32_t NodeListenersOf(System::Object* logic, const Events& events)
{
    int32_t n = 0;
    for (const auto& e : events)
        n += ListenersFrom(FieldOf<qv::Ref<System::Object>>(logic, e.node).get(), e.event, logic);
    return n;
}
} // namespace GameTest::GraphFields
