#pragma once
// Graph tests' field walks: a class's instance fields, one read by its field record, and how many
// handlers an event list holds.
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
} // namespace GameTest::GraphFields
