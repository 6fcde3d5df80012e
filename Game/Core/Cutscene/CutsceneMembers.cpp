// Member access by reflection for property-mode tracks and cues: public properties (their
// registered get_/set_ methods) before public fields, and member paths that write one component of
// a vector or rectangle back as a whole.
#include "Game/Core/Cutscene/Cutscene.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstring>
#include <string>

namespace Game
{
namespace
{
bool IsPublic(uint32_t flags)
{
    return (flags & qv::kMethodAttrPublic) == qv::kMethodAttrPublic;
}

// The public instance accessor `prefix + name` taking `params` arguments, in the class or a base.
const qv::MethodInfo* FindAccessor(const qv::TypeInfo* type, const char* prefix, const std::string& name,
                                   uint32_t params)
{
    // For "get_" and "speed" this looks for "get_speed". The walk starts at the object's own
    // class, so an accessor there hides a base's; overloads are told apart by argument count, not
    // by type.
    const std::string wanted = prefix + name;
    for (const qv::TypeInfo* t = type; t != nullptr; t = t->parent)
    {
        qv::EnsureDescribed(t);
        for (const qv::MethodInfo* m : t->methods)
            if (m->IsInstance() && IsPublic(m->flags) && m->paramCount == params && wanted == m->name)
                return m;
    }
    return nullptr;
}

const qv::FieldInfo* FindPublicField(const qv::TypeInfo* type, const std::string& name)
{
    for (const qv::TypeInfo* t = type; t != nullptr; t = t->parent)
    {
        qv::EnsureDescribed(t);
        for (const qv::FieldInfo& f : t->fields)
            if (!f.IsStatic() && (f.flags & qv::kFieldAttrAccessMask) == qv::kFieldAttrPublic && name == f.name)
                return &f;
    }
    return nullptr;
}

// The address of a value inside a box, or of the object for an object (a boxed struct's fields
// have box offsets).
char* Base(qv::Ref<System::Object> target)
{
    return reinterpret_cast<char*>(target.get());
}
} // namespace

// Gives the raw pointer that invokers and field writes take: into the box for a value type, the
// object itself for a reference type. A value type needs its exact class, so a boxed int for a
// float raises instead of being converted, as does null; a reference type takes null and derived
// classes.
void* Cutscene::PrepareArgument(const qv::TypeInfo* type, qv::Ref<System::Object> value)
{
    if (type->IsValueType())
    {
        if (value.IsNull() || value->GetClass() != type)
            qv::ThrowArgument("the value does not convert to the parameter's type");
        return Base(value) + 16;
    }
    if (!value.IsNull() && !qv::IsInstanceOf(value.get(), type))
        qv::ThrowArgument("the value does not convert to the parameter's type");
    return value.get();
}

// Null can mean no target, no such public member, or a member that holds null.
qv::Ref<System::Object> Cutscene::GetMemberValue(qv::Ref<System::Object> target, qv::Ref<System::String> name)
{
    if (target.IsNull())
        return nullptr;
    const std::string member = System::Utf8OrEmpty(name);
    if (const qv::MethodInfo* getter = FindAccessor(target->GetClass(), "get_", member, 0))
        return getter->invoker(getter, target.get(), nullptr);
    const qv::FieldInfo* field = FindPublicField(target->GetClass(), member);
    if (field == nullptr)
        return nullptr;
    // The offset already counts from the start of the object or box, so the 16 of PrepareArgument
    // is not added.
    char* at = Base(target) + field->offset;
    if (field->type->IsValueType())
        return qv::BoxValue(field->type, at);
    // A reference field is a qv::Ref of its class.
    return *reinterpret_cast<qv::Ref<System::Object>*>(at);
}

// A missing member is skipped in silence, but a value of the wrong type raises in PrepareArgument
// before anything is written. A property without a public setter falls through to a public field
// of that name.
void Cutscene::SetMemberValue(qv::Ref<System::Object> target, qv::Ref<System::String> name,
                              qv::Ref<System::Object> value)
{
    if (target.IsNull())
        return;
    const std::string member = System::Utf8OrEmpty(name);
    if (const qv::MethodInfo* setter = FindAccessor(target->GetClass(), "set_", member, 1))
    {
        void* args[1] = {PrepareArgument(setter->params[0], value)};
        setter->invoker(setter, target.get(), args);
        return;
    }
    const qv::FieldInfo* field = FindPublicField(target->GetClass(), member);
    if (field == nullptr)
        return;
    void* from = PrepareArgument(field->type, value);
    char* at = Base(target) + field->offset;
    // A value type's bytes are copied out of its box; for a reference the pointer itself is the
    // data, hence the address of from.
    if (field->type->IsValueType())
        std::memcpy(at, from, size_t(field->type->ArrayElementSize()));
    else
        std::memcpy(at, &from, sizeof(from));
}

// target must not be null. Matches are counted from the object's class up through its bases,
// static methods included, so a same-named public method added to a derived class shifts the index
// of the base's.
const qv::MethodInfo* Cutscene::FindMethod(qv::Ref<System::Object> target, qv::Ref<System::String> name, int32_t index)
{
    if (index < 0)
        return nullptr;
    const std::string wanted = System::Utf8OrEmpty(name);
    int32_t seen = 0;
    for (const qv::TypeInfo* t = target->GetClass(); t != nullptr; t = t->parent)
    {
        qv::EnsureDescribed(t);
        for (const qv::MethodInfo* m : t->methods)
            if (IsPublic(m->flags) && wanted == m->name && seen++ == index)
                return m;
    }
    return nullptr;
}

namespace
{
// The component of a vector or rectangle that `name` names, or -1.
int32_t ComponentIndex(const std::u16string_view name, int32_t components)
{
    // components cuts the list short: with 2, "z" gives -1 although the table has it.
    static constexpr std::u16string_view kNames[] = {u"x", u"y", u"z", u"w"};
    for (int32_t i = 0; i < components; ++i)
        if (name == kNames[i])
            return i;
    return -1;
}

// A copy of the boxed struct with one float component (by index into its floats) replaced.
template <class V> qv::Ref<System::Object> WithComponent(qv::Ref<System::Object> boxed, int32_t index, float value)
{
    // V must consist of floats alone, so that index picks a component by position: index 1 and
    // value 5 turn (1, 2, 3) into (1, 5, 3). Index -1 gives an equal copy.
    V v = qv::Unbox<V>(boxed);
    if (index >= 0)
    {
        float parts[sizeof(V) / sizeof(float)];
        std::memcpy(parts, &v, sizeof(V));
        parts[index] = value;
        std::memcpy(&v, parts, sizeof(V));
    }
    return qv::BoxOf(v);
}
} // namespace

// Element 0 of the split path is not looked up; the walk starts at element 1. With the elements T,
// position, x and a position of (1, 2, 3), value 7 writes (7, 2, 3) to position and stops. With T,
// speed the first pass notes speed in toWrite and the next writes the float to it. False means
// that something raised; a last name that matches no member still gives true.
bool Cutscene::SetMemberPath(qv::Ref<CutsceneTrack> track, qv::Ref<System::Object> target, float value)
{
    using namespace TarvoEngine;
    qv::Ref<System::Exception> raised = qv::Catch(
        [&]
        {
            qv::Ref<qv::Array<qv::Ref<System::String>>> path =
                track->memberName->Split(char16_t(Names::kCutscenePathSeparator[0]));
            const int32_t n = path->get_Length();
            qv::Ref<System::Object> current = target;
            qv::Ref<System::String> toWrite = System::String::Empty();
            for (int32_t i = 1;; ++i)
            {
                if (i >= n)
                {
                    SetMemberValue(current, toWrite, qv::BoxOf(value));
                    return;
                }
                qv::Ref<System::Object> v = GetMemberValue(current, path->Data()[i]);
                if (i < n - 1)
                {
                    // A null before the last name leaves nothing to walk into; the raise ends up
                    // as a false result.
                    if (v.IsNull())
                        qv::ThrowNullReference();
                    const qv::TypeInfo* type = v->GetClass();
                    const std::u16string_view last = path->Data()[n - 1]->View();
                    qv::Ref<System::Object> copy;
                    if (type == qv::TypeOf<Vector2>())
                        copy = WithComponent<Vector2>(v, ComponentIndex(last, 2), value);
                    else if (type == qv::TypeOf<Vector3>())
                        copy = WithComponent<Vector3>(v, ComponentIndex(last, 3), value);
                    else if (type == qv::TypeOf<Vector4>())
                        copy = WithComponent<Vector4>(v, ComponentIndex(last, 4), value);
                    else if (type == qv::TypeOf<Rect>())
                    {
                        // Rect's floats are x, y, width, height.
                        int32_t k = ComponentIndex(last, 2);
                        if (last == u"width")
                            k = 2;
                        else if (last == u"height")
                            k = 3;
                        copy = WithComponent<Rect>(v, k, value);
                    }
                    // copy is set for the four struct types even when the last name is no
                    // component of theirs; the value then goes back unchanged and the walk ends.
                    if (!copy.IsNull())
                    {
                        // v is a boxed copy, so the changed struct must be written to its owner,
                        // through the setter if there is one.
                        SetMemberValue(current, path->Data()[i], copy);
                        return;
                    }
                    current = v;
                }
                toWrite = path->Data()[i];
            }
        });
    return raised.IsNull();
}
} // namespace Game
