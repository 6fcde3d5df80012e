/*
 * Copies a logic graph's plain values into a record and back by walking the live objects through
 * reflection. Saving and loading share one walk: ForEachNested finds the nested nodes and tracks
 * the current chain of holders, while CollectInto and ApplyFrom recurse through it. On save a
 * value becomes an entry carrying its object's path; on load each visited object is offered the
 * whole record, and the entries pick their target by path. Both directions must therefore build
 * identical paths, starting from RootPath.
 */
#include "Game/Camera/GraphStateSaver.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"

QV_DEFINE_TYPE(Game::GraphStateSaverState, "", "GraphStateSaverState") {}
QV_DEFINE_NESTED_DELEGATE(Game::GraphStateSaver::Handler, "", "Handler", Game::GraphStateSaver)
QV_DEFINE_TYPE(Game::GraphStateSaver, "", "GraphStateSaver")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Graph State Saver");
    t.Method<&GraphStateSaver::add_StateLoaded>("add_StateLoaded");
    t.Method<&GraphStateSaver::remove_StateLoaded>("remove_StateLoaded");
}

namespace Game
{
// The open generic type that the s_Type of each SavedGraphField<T> points back to. It has no
// describe or construct functions, since only the inflated types are ever created.
qv::TypeInfo g_SavedGraphFieldDef("SavedGraphField`1", "", &System::Object::s_Type, 16, qv::kTypeGenericDef,
                                  qv::kTypeAttrPublic, qv::kElemClass, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr);

void ReportUnfitGraphField(qv::Ref<System::String> fieldName, qv::Ref<TarvoEngine::Object> context)
{
    qv::Ref<System::String> text = System::String::Concat(
        QV_STR(u"GraphStateSaver: no field of the saved name and type for the entry "), fieldName);
    GameDebug::Assert(false, text);
    GameDebug::Warn(text, context);
}

namespace
{
bool IsPublicInstance(const qv::FieldInfo& f)
{
    return !f.IsStatic() && (f.flags & qv::kFieldAttrAccessMask) == qv::kFieldAttrPublic;
}

bool IsNestedLogic(const qv::FieldInfo& f)
{
    // The test is on the field's declared type, not on the object it holds: a node kept in a field
    // declared as System::Object is not walked.
    return !f.IsStatic() && (f.flags & qv::kFieldAttrAccessMask) != qv::kFieldAttrPublic && f.type != nullptr &&
           f.type->HasParent(qv::TypeOf<LogicNode>());
}

qv::Ref<System::Object> ReadReference(const qv::Ref<System::Object>& object, const qv::FieldInfo& f)
{
    // Copies the raw reference at the field's offset, so the caller must first make sure that the
    // field is an instance field of reference type; a value type's bytes would be taken for a
    // pointer.
    qv::Ref<System::Object> value;
    std::memcpy(static_cast<void*>(&value), reinterpret_cast<const char*>(object.get()) + f.offset, sizeof value);
    return value;
}

// The objects on the current walk: a nested object that holds one of its holders is not walked
// again (a cycle would never end).
using WalkPath = System::Collections::Generic::List<qv::Ref<System::Object>>;

bool OnPath(const qv::Ref<WalkPath>& walk, const qv::Ref<System::Object>& object)
{
    // Compares identity, not equality. Only the current chain counts: if B and C both hold D, D is
    // visited twice, as "B/D" and "C/D".
    for (int32_t i = 0; i < walk->get_Count(); ++i)
        if (walk->get_Item(i).get() == object.get())
            return true;
    return false;
}

// A nested object's path is its field path from the walk's top object: the bare field name one
// level down (so a one-level graph's records keep their paths), "outer/inner" below that, so nested
// graphs' nodes of one name never share a path.
qv::Ref<System::String> NestedPath(const qv::Ref<System::String>& holderPath, bool holderIsTop, const char* field)
{
    qv::Ref<System::String> name = System::String::FromUtf8(field);
    // The top object's own path is dropped here, so "(graph)" names only the top object's entries
    // and never becomes a prefix.
    return holderIsTop ? name : System::String::Concat(holderPath, QV_STR(u"/"), name);
}

// Visits each non-public nested logic object declared by the object's class, with its path.
template <class Visit>
void ForEachNested(const qv::Ref<System::Object>& object, const qv::Ref<System::String>& path, bool isTop,
                   const qv::Ref<WalkPath>& walk, Visit&& visit)
{
    const qv::TypeInfo* type = object->GetClass();
    qv::EnsureDescribed(type);
    // Added before the fields are read, so that a node holding itself is already on the path and
    // gets skipped.
    walk->Add(object);
    for (const qv::FieldInfo& f : type->fields)
    {
        if (!IsNestedLogic(f))
            continue;
        qv::Ref<System::Object> nested = ReadReference(object, f);
        if (nested.IsNull() || OnPath(walk, nested))
            continue;
        visit(nested, NestedPath(path, isTop, f.name));
    }
    // Nested visits have removed their own objects by now, so the last item is this one. Leaving
    // it in would hide it from a sibling that also holds it.
    walk->RemoveAt(walk->get_Count() - 1);
}

void CollectInto(const qv::Ref<System::Object>& object, const qv::Ref<System::String>& path, bool isTop,
                 const qv::Ref<GraphStateSaverState>& record, const qv::Ref<WalkPath>& walk)
{
    const qv::TypeInfo* type = object->GetClass();
    qv::EnsureDescribed(type);
    // Types must match exactly, because an entry's value is copied as raw bytes of that type. A
    // public field of another type is passed over without a report.
    for (const qv::FieldInfo& f : type->fields)
    {
        if (!IsPublicInstance(f))
            continue;
        if (f.type == qv::TypeOf<bool>())
            record->boolFields->Add(qv::New<SavedGraphBool>(f, object, path));
        else if (f.type == qv::TypeOf<System::String>())
            record->stringFields->Add(qv::New<SavedGraphString>(f, object, path));
        else if (f.type == qv::TypeOf<int32_t>())
            record->intFields->Add(qv::New<SavedGraphInt>(f, object, path));
    }
    ForEachNested(object, path, isTop, walk,
                  [&](const qv::Ref<System::Object>& nested, const qv::Ref<System::String>& nestedPath)
                  { CollectInto(nested, nestedPath, false, record, walk); });
}

template <class List>
void ApplyEntries(const qv::Ref<List>& entries, const qv::Ref<System::Object>& object,
                  const qv::Ref<System::String>& path, const qv::Ref<TarvoEngine::Object>& context)
{
    // A loaded record may lack a list or hold null entries; both count as nothing to restore.
    if (entries.IsNull())
        return;
    // An entry for another path returns silently, so one whose node is no longer in the graph is
    // ignored without a warning. Only a matching path with an unfit field is reported.
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        if (auto entry = entries->get_Item(i); !entry.IsNull())
            entry->Apply(object, path, context);
}

void ApplyFrom(const qv::Ref<System::Object>& object, const qv::Ref<System::String>& path, bool isTop,
               const qv::Ref<GraphStateSaverState>& record, const qv::Ref<TarvoEngine::Object>& context,
               const qv::Ref<WalkPath>& walk)
{
    // Entries write only to public fields, while the walk follows only non-public ones, so
    // restoring values cannot change which nested objects are visited next.
    ApplyEntries(record->boolFields, object, path, context);
    ApplyEntries(record->stringFields, object, path, context);
    ApplyEntries(record->intFields, object, path, context);
    ForEachNested(object, path, isTop, walk,
                  [&](const qv::Ref<System::Object>& nested, const qv::Ref<System::String>& nestedPath)
                  { ApplyFrom(nested, nestedPath, false, record, context, walk); });
}

qv::Ref<System::String> RootPath()
{
    // Changing this text would orphan the top object's entries in existing records: their path
    // would match nothing and they would be skipped.
    return QV_STR(GraphStateSaver::kRootPath);
}
} // namespace

qv::Ref<System::Object> GraphStateSaver::FindLogicObject()
{
    qv::Ref<GraphComponent> graph = GetComponent<GraphComponent>();
    if (!qv::IsLive(graph.get()))
        return nullptr;
    const qv::TypeInfo* type = graph->GetClass();
    for (const char* name : {kLogicField, kLogicFieldFallback})
    {
        // The first name with a fitting field decides, even when that field is null: a null
        // "logic" returns null and "graph" is not tried. A private or value-type "logic" does fall
        // through to "graph".
        const qv::FieldInfo* f = type->FindField(name);
        if (f != nullptr && IsPublicInstance(*f) && !f->type->IsValueType())
            return ReadReference(graph, *f);
    }
    return nullptr;
}

void GraphStateSaver::Collect(qv::Ref<System::Object> object, qv::Ref<System::String> path,
                              qv::Ref<GraphStateSaverState> record)
{
    // A null object is normal here, as FindLogicObject returns null without a usable graph
    // component. The record's three lists must exist already, since CollectInto adds to them
    // unchecked.
    if (object.IsNull() || record.IsNull())
        return;
    CollectInto(object, path, true, record, qv::New<WalkPath>());
}

void GraphStateSaver::Apply(qv::Ref<System::Object> object, qv::Ref<System::String> path,
                            qv::Ref<GraphStateSaverState> record, qv::Ref<TarvoEngine::Object> context)
{
    if (object.IsNull() || record.IsNull())
        return;
    ApplyFrom(object, path, true, record, context, qv::New<WalkPath>());
}

void GraphStateSaver::SaveState(qv::Ref<SavedState> state)
{
    qv::Ref<GraphStateSaverState> record = qv::As<GraphStateSaverState>(state);
    if (record.IsNull())
        return;
    // Missing lists are created because Collect needs them. Existing ones are kept and appended
    // to, not cleared.
    if (record->boolFields.IsNull())
        record->boolFields = qv::New<SavedGraphBoolList>();
    if (record->stringFields.IsNull())
        record->stringFields = qv::New<SavedGraphStringList>();
    if (record->intFields.IsNull())
        record->intFields = qv::New<SavedGraphIntList>();
    Collect(FindLogicObject(), RootPath(), record);
}

void GraphStateSaver::LoadState(qv::Ref<SavedState> state, int32_t)
{
    // The version is not used; entries are matched by path, name and type alone. The game object
    // is passed as the context for warnings.
    if (qv::Ref<GraphStateSaverState> record = qv::As<GraphStateSaverState>(state); !record.IsNull())
        Apply(FindLogicObject(), RootPath(), record, get_gameObject());
    // Raised after the walk has finished, so handlers see the restored values of nested nodes too.
    RaiseEvent(StateLoaded, this);
}
} // namespace Game
