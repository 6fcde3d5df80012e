#pragma once
// Saves a logic graph's state with the game: the graph component's logic object, walked by
// reflection. Each object gives its own public bool, text and int fields (inherited fields and
// other types are not saved), then its non-public fields holding nested logic objects are walked
// under their field path from the logic object: "delay1" one level down, "LAB_Hub/delay1" below a
// nested graph, so same-named nodes of two nested graphs keep apart. Only published variables are
// public in a generated graph, so a restore never touches nodes' sockets, shadows or the bound flag.
// Saved records are outside data: an entry is applied only to a field of its name and exact type,
// otherwise it asserts, warns on the saver's object and leaves the field.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Platform/ClassLibrary/System/EventArgs.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstring>

namespace Game
{
extern qv::TypeInfo g_SavedGraphFieldDef;

// Reports an entry that does not fit its field (the assertion, and a warning on `context`).
void ReportUnfitGraphField(qv::Ref<System::String> fieldName, qv::Ref<TarvoEngine::Object> context);

// One saved field of a logic object: the path naming the object, the field's name and its value.
template <class T>
requires qv::ManagedSlot<T>
class SavedGraphField final : public System::Object
{
  public:
    using Self = SavedGraphField;
    using Super = System::Object;
    static qv::TypeInfo s_Type;
    static void QvDescribe(qv::TypeBuilder<SavedGraphField>& t)
    {
        qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<T>());
        t.Field("path", &SavedGraphField::path, qv::kFieldAttrPublic);
        t.Field("name", &SavedGraphField::name, qv::kFieldAttrPublic);
        t.Field("value", &SavedGraphField::value, qv::kFieldAttrPublic);
    }

    explicit SavedGraphField(qv::Uninit u) : Object(u) {}
    SavedGraphField() : value{} {}
    SavedGraphField(qv::Ref<System::String> p, qv::Ref<System::String> n, T v) : path(p), name(n), value(v) {}
    // The field's value in `object` (a field of type T), under `fieldPath`.
    SavedGraphField(const qv::FieldInfo& field, qv::Ref<System::Object> object, qv::Ref<System::String> fieldPath)
        : path(fieldPath), name(System::String::FromUtf8(field.name)), value{}
    {
        std::memcpy(static_cast<void*>(&value), reinterpret_cast<const char*>(object.get()) + field.offset,
                    sizeof value);
    }

    // Writes the value into `object` when `objectPath` is this entry's path: into the public
    // instance field of this name declared by the object's class, when its type is exactly T.
    void Apply(qv::Ref<System::Object> object, qv::Ref<System::String> objectPath,
               qv::Ref<TarvoEngine::Object> context = nullptr)
    {
        if (object.IsNull() || !System::String::Equals(objectPath, path))
            return;
        const qv::FieldInfo* field = FindDeclaredPublicField(object->GetClass());
        if (field == nullptr || field->type != qv::TypeOf<T>())
        {
            ReportUnfitGraphField(name, context);
            return;
        }
        std::memcpy(reinterpret_cast<char*>(object.get()) + field->offset, static_cast<const void*>(&value),
                    sizeof value);
    }

    qv::Ref<System::String> path;
    qv::Ref<System::String> name;
    T value;

  private:
    const qv::FieldInfo* FindDeclaredPublicField(const qv::TypeInfo* type) const
    {
        if (name.IsNull())
            return nullptr;
        qv::EnsureDescribed(type);
        const std::string wanted = name->ToUtf8();
        for (const qv::FieldInfo& f : type->fields)
            if (!f.IsStatic() && (f.flags & qv::kFieldAttrAccessMask) == qv::kFieldAttrPublic && wanted == f.name)
                return &f;
        return nullptr;
    }
};

template <class T>
requires qv::ManagedSlot<T> qv::TypeInfo SavedGraphField<T>::s_Type
{
    "SavedGraphField`1", "", &System::Object::s_Type, uint32_t(sizeof(SavedGraphField<T>)), qv::kTypeInflated,
        qv::kTypeAttrPublic, qv::kElemGenericInst, nullptr, nullptr,
        &qv::DescribeThunk<SavedGraphField<T>, &SavedGraphField<T>::QvDescribe>,
        &qv::ConstructDefault<SavedGraphField<T>>, &qv::ConstructUninit<SavedGraphField<T>>, nullptr, nullptr,
        &g_SavedGraphFieldDef
};

using SavedGraphBool = SavedGraphField<bool>;
using SavedGraphString = SavedGraphField<qv::Ref<System::String>>;
using SavedGraphInt = SavedGraphField<int32_t>;
using SavedGraphBoolList = System::Collections::Generic::List<qv::Ref<SavedGraphBool>>;
using SavedGraphStringList = System::Collections::Generic::List<qv::Ref<SavedGraphString>>;
using SavedGraphIntList = System::Collections::Generic::List<qv::Ref<SavedGraphInt>>;

#define GAME_GRAPH_STATE_SAVER_STATE_FIELDS(F)                                                                         \
    F(public, qv::Ref<SavedGraphBoolList>, boolFields, qv::New<SavedGraphBoolList>())                                  \
    F(public, qv::Ref<SavedGraphStringList>, stringFields, qv::New<SavedGraphStringList>())                            \
    F(public, qv::Ref<SavedGraphIntList>, intFields, qv::New<SavedGraphIntList>())
class GraphStateSaverState final : public SavedState
{
    QV_CLASS(GraphStateSaverState, SavedState)
    QV_FIELDS(GraphStateSaverState, GAME_GRAPH_STATE_SAVER_STATE_FIELDS)
};
#undef GAME_GRAPH_STATE_SAVER_STATE_FIELDS

#define GAME_GRAPH_STATE_SAVER_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, StateLoaded, )
class GraphStateSaver final : public SaveableBehaviour
{
  public:
    struct Handler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)>
    {
        QV_DELEGATE(Handler, void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>))
    };

  private:
    QV_CLASS(GraphStateSaver, SaveableBehaviour)
    QV_FIELDS(GraphStateSaver, GAME_GRAPH_STATE_SAVER_FIELDS)
  public:
    // The logic-object field of the graph component, and the name tried when it has none. Saving
    // and loading look up the same names, so both always reach the same object.
    static constexpr const char* kLogicField = "logic";
    static constexpr const char* kLogicFieldFallback = "graph";
    // The path of the logic object itself (no field name can be this text).
    static constexpr char16_t kRootPath[] = u"(graph)";

    qv::Ref<SavedState> CreateState() override { return qv::New<GraphStateSaverState>(); }
    // Ignores a record of another type.
    void SaveState(qv::Ref<SavedState> state) override;
    // Applies a record of its type, then raises StateLoaded whatever the record.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
    QV_EVENT_ACCESSORS(StateLoaded, Handler)

    // The logic object of the graph component on this object, or null.
    qv::Ref<System::Object> FindLogicObject();
    static void Collect(qv::Ref<System::Object> object, qv::Ref<System::String> path,
                        qv::Ref<GraphStateSaverState> record);
    static void Apply(qv::Ref<System::Object> object, qv::Ref<System::String> path,
                      qv::Ref<GraphStateSaverState> record, qv::Ref<TarvoEngine::Object> context);
};
#undef GAME_GRAPH_STATE_SAVER_FIELDS
} // namespace Game
