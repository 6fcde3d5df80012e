/*
 * Copies a component's marked fields into a record and writes a record back into a component,
 * turning object references into path text on the way out and looking them up again on the way in.
 * Register has to run before CaptureState, since it builds the list of field names that the
 * capture walks; ApplyFields goes by the names in the record and does not use that list. Both
 * resolve a name through the same walk over the run-time class, so it means the same field in both
 * directions. ApplyFields does not call LoadState, so a class's own record data has to be loaded
 * by a separate call.
 */
#include "Game/Scripts/Saving/SaveableBehaviour.h"

#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstring>
#include <string>

QV_DEFINE_TYPE(Game::SaveableAttribute, "", "SaveableAttribute") {}
QV_DEFINE_TYPE(Game::SavedFieldValue, "", "SavedFieldValue") {}
QV_DEFINE_TYPE(Game::SavedState, "", "SavedState") {}
QV_DEFINE_TYPE(Game::SaveableBehaviour, "", "SaveableBehaviour")
{
    t.Method<&SaveableBehaviour::CaptureState>("CaptureState");
    t.Method<&SaveableBehaviour::ApplyFields>("ApplyFields");
    t.Method<&SaveableBehaviour::Register>("Register");
    t.Method<&SaveableBehaviour::GetKey>("GetKey");
}
QV_DEFINE_TYPE(Game::SaveKey, "", "SaveKey") {}

namespace Game
{
namespace
{
using FieldVisitor = bool (*)(const qv::FieldInfo& field, void* user);

// The run-time class's own instance fields of any visibility, then each base's non-private ones;
// the visitor stops the walk by answering false.
void ForEachSaveableCandidate(const qv::TypeInfo* type, FieldVisitor visit, void* user)
{
    // The walk goes from the run-time class up to its bases, so a visitor meets a derived class's
    // field before a base field of the same name.
    for (const qv::TypeInfo* t = type; t != nullptr; t = t->parent)
    {
        qv::EnsureDescribed(t);
        for (const qv::FieldInfo& f : t->fields)
        {
            if (f.IsStatic())
                continue;
            // A private field counts only on the run-time class itself: a private field of B is
            // visited for a B object but not for an object of a class derived from B.
            if (t != type && (f.flags & qv::kFieldAttrAccessMask) == qv::kFieldAttrPrivate)
                continue;
            if (!visit(f, user))
                return;
        }
    }
}

// Question and answer in one object, handed over as `user`, because the visitor is a plain
// function pointer and its lambda can capture nothing.
struct FieldByName
{
    std::string name;
    const qv::FieldInfo* found = nullptr;
};

const qv::FieldInfo* FindSaveableField(const qv::TypeInfo* type, const std::string& name)
{
    FieldByName q{name};
    ForEachSaveableCandidate(
        type,
        [](const qv::FieldInfo& f, void* user)
        {
            auto* query = static_cast<FieldByName*>(user);
            if (query->name != f.name)
                return true;
            // Points at the entry in the type's own field list, not at a copy, so it stays usable
            // after the walk ends.
            query->found = &f;
            return false;
        },
        &q);
    return q.found;
}

// A reference field holds exactly one qv::Ref.
static_assert(sizeof(qv::Ref<System::Object>) == sizeof(void*));

char* FieldAt(const qv::Ref<System::Object>& self, const qv::FieldInfo& f)
{
    return reinterpret_cast<char*>(self.get()) + f.offset;
}

qv::Ref<System::Object> ReadField(const qv::Ref<System::Object>& self, const qv::FieldInfo& f)
{
    if (f.type->IsValueType())
        return qv::BoxValue(f.type, FieldAt(self, f));
    // The field's bytes are copied straight into the Ref, which works only while a Ref is exactly
    // one pointer wide; the static_assert above holds that.
    qv::Ref<System::Object> ref;
    std::memcpy(static_cast<void*>(&ref), FieldAt(self, f), sizeof ref);
    return ref;
}

// False (and nothing written) when the value is not of the field's declared type.
bool WriteField(const qv::Ref<System::Object>& self, const qv::FieldInfo& f, qv::Ref<System::Object> value)
{
    if (f.type->IsValueType())
    {
        // The boxed type must match exactly, with no number conversion: a boxed int32 is refused
        // by a float field. Null is refused too, as a value field has no null to hold.
        if (value.IsNull() || value->GetClass() != f.type)
            return false;
        // A field described without a size falls back to the size its type takes as an array
        // element.
        size_t size = f.size != 0 ? f.size : size_t(f.type->ArrayElementSize());
        std::memcpy(FieldAt(self, f), static_cast<qv::Box*>(value.get())->Value(), size);
        return true;
    }
    // Null passes and clears the reference; an object of a class derived from the field's type
    // also passes.
    if (!value.IsNull() && !qv::IsInstanceOf(value.get(), f.type))
        return false;
    std::memcpy(FieldAt(self, f), static_cast<const void*>(&value), sizeof value);
    return true;
}

qv::Ref<System::String> Utf8(const std::string& s)
{
    return System::String::FromUtf8(s);
}

std::string NameOf(qv::Ref<TarvoEngine::Object> o)
{
    qv::Ref<System::String> n = o->get_name();
    return n.IsNull() ? std::string() : n->ToUtf8();
}

// Scene data at fault: the assertion, and a warning on the object (the player's platform keeps
// context assertions silent).
void ReportSceneFault(const std::string& text, qv::Ref<TarvoEngine::Object> context)
{
    GameDebug::Assert(false, Utf8(text));
    GameDebug::Warn(Utf8(text), context);
}

bool IsGameObjectField(const qv::FieldInfo& f)
{
    return f.type == qv::TypeOf<TarvoEngine::GameObject>();
}

// The field's declared type decides, not the object in it: a field declared as System::Object is
// not turned into a key even when it holds a component.
bool IsComponentField(const qv::FieldInfo& f)
{
    return f.type->HasParent(qv::TypeOf<TarvoEngine::Component>());
}
} // namespace

qv::Ref<System::String> ClassNameOf(qv::Ref<System::Object> o)
{
    return Utf8(qv::FullNameOf(o->GetClass()));
}

qv::Ref<SavedState> SaveableBehaviour::CreateState()
{
    return qv::New<SavedState>();
}

void SaveableBehaviour::SaveState(qv::Ref<SavedState>) {}

void SaveableBehaviour::LoadState(qv::Ref<SavedState>, int32_t) {}

qv::Ref<SavedState> SaveableBehaviour::CaptureState()
{
    // The names are set before SaveState, so an override can already read them. The pair list is
    // assigned after it, so anything an override puts in fieldValues is replaced.
    qv::Ref<SavedState> state = CreateState();
    if (state.IsNull())
        qv::ThrowNullReference();
    state->objectName = get_name();
    state->typeName = ClassNameOf(this);
    SaveState(state);
    auto values = qv::New<System::Collections::Generic::List<qv::Ref<SavedFieldValue>>>();
    for (int32_t i = 0; i < savedFields->get_Count(); ++i)
    {
        qv::Ref<System::String> name = savedFields->get_Item(i);
        const qv::FieldInfo* f = FindSaveableField(GetClass(), name->ToUtf8());
        if (f == nullptr)
            continue;
        qv::Ref<System::Object> v = ReadField(this, *f);
        // References are stored as text, and a missing one becomes the NullKey text instead of
        // null.
        if (IsGameObjectField(*f))
            v = SaveKey::GetObjectPath(qv::Cast<TarvoEngine::GameObject>(v));
        else if (IsComponentField(*f))
            v = SaveKey::GetPath(qv::Cast<TarvoEngine::Component>(v));
        values->Add(qv::New<SavedFieldValue>(name, v));
    }
    state->fieldValues = values;
    return state;
}

// Fields the record does not name keep their values. When a name occurs twice, the pairs are
// applied in order and the later fitting value stays.
void SaveableBehaviour::ApplyFields(qv::Ref<SavedState> state)
{
    if (state.IsNull() || state->fieldValues.IsNull())
        return;
    for (int32_t i = 0; i < state->fieldValues->get_Count(); ++i)
    {
        qv::Ref<SavedFieldValue> pair = state->fieldValues->get_Item(i);
        if (pair.IsNull() || pair->name.IsNull())
            continue;
        const qv::FieldInfo* f = FindSaveableField(GetClass(), pair->name->ToUtf8());
        if (f == nullptr)
            continue;
        qv::Ref<System::Object> v = pair->value;
        bool applied = false;
        if (IsGameObjectField(*f) || IsComponentField(*f))
        {
            // A reference travels as its key text; anything else is not a key.
            if (v.IsNull() || qv::Is<System::String>(v))
            {
                // A null value, or a key whose lookup gives null, leaves `found` null; WriteField
                // accepts that, so the field is cleared without a report. A boxed number never
                // gets here and is reported below.
                qv::Ref<System::String> key = qv::Cast<System::String>(v);
                qv::Ref<System::Object> found;
                if (IsGameObjectField(*f))
                    found = SaveKey::FindObjectByPath(key);
                else
                    found = SaveKey::FindByPath(key);
                applied = WriteField(this, *f, found);
            }
        }
        else
            applied = WriteField(this, *f, v);
        if (!applied)
        {
            ReportSceneFault("SaveableBehaviour: the saved value of field '" + std::string(f->name) + "' of '" +
                                 KeyOf(state)->ToUtf8() + "' does not fit the field; it keeps its value",
                             this);
        }
    }
}

void SaveableBehaviour::Register()
{
    // Without a save manager (a scene run on its own) the component only builds its field list.
    qv::Ref<SaveManager> manager = SaveManager::get_Instance();
    if (qv::IsLive(manager.get()))
        manager->RegisterSaveable(this);
    // Filled as a new list and assigned at the end, so registering again replaces the names
    // instead of adding to them. The local Ref also holds the list while the walk uses its raw
    // pointer.
    auto fields = qv::New<System::Collections::Generic::List<qv::Ref<System::String>>>();
    ForEachSaveableCandidate(
        GetClass(),
        [](const qv::FieldInfo& f, void* user)
        {
            if (f.HasAttribute(qv::TypeOf<SaveableAttribute>()))
                static_cast<System::Collections::Generic::List<qv::Ref<System::String>>*>(user)->Add(
                    System::String::FromUtf8(f.name));
            return true;
        },
        fields.get());
    savedFields = fields;
}

// Name and class are joined without a separator: "Door" with class "Lock" gives "DoorLock". KeyOf
// must join the same parts in the same order, or a record would no longer match its component.
qv::Ref<System::String> SaveableBehaviour::GetKey()
{
    return System::String::Concat(get_name(), ClassNameOf(this));
}

qv::Ref<System::String> SaveableBehaviour::KeyOf(qv::Ref<SavedState> state)
{
    return System::String::Concat(state->objectName, state->typeName);
}

// Builds the path from the object upwards, putting each parent in front: "/Lamp", then
// "/Hall/Lamp", then "/Level/Hall/Lamp".
qv::Ref<System::String> SaveKey::GetObjectPath(qv::Ref<TarvoEngine::GameObject> obj)
{
    if (!qv::IsLive(obj.get()))
        return NullKey();
    qv::Ref<System::String> name = obj->get_name();
    std::string result = "/" + NameOf(obj);
    qv::Ref<TarvoEngine::Transform> node = obj->get_transform();
    for (qv::Ref<TarvoEngine::Transform> parent = node->get_parent(); qv::IsLive(parent.get());
         parent = node->get_parent())
    {
        // Counts the children that share the current node's name, the node included, so 1 means
        // the step is unambiguous. Any other count is reported, but the path is still built.
        int32_t count = 0;
        for (int32_t i = 0; i < parent->get_childCount(); ++i)
            if (System::String::CompareOrdinal(parent->GetChild(i)->get_gameObject()->get_name(), name) == 0)
                ++count;
        if (count != 1)
            ReportSceneFault("SaveKey: '" + NameOf(parent->get_gameObject()) + "' has " + std::to_string(count) +
                                 " children named '" + (name.IsNull() ? std::string() : name->ToUtf8()) +
                                 "' on the path of '" + NameOf(obj) + "'",
                             obj);
        // The name moves up together with the node, so the next pass counts the parent among its
        // own siblings.
        name = parent->get_gameObject()->get_name();
        result = "/" + NameOf(parent->get_gameObject()) + result;
        node = parent;
    }
    return Utf8(result);
}

qv::Ref<System::String> SaveKey::GetPath(qv::Ref<TarvoEngine::Component> component)
{
    if (!qv::IsLive(component.get()))
        return NullKey();
    qv::Ref<TarvoEngine::GameObject> go = component->get_gameObject();
    qv::Ref<System::String> className = ClassNameOf(component);
    // Asks with the component's run-time class, the same class whose name ends the key. More than
    // one match is reported and the key is returned all the same.
    int32_t count = go->GetComponents(qv::GetTypeObject(component->GetClass()))->Length();
    if (count != 1)
        ReportSceneFault("SaveKey: '" + NameOf(go) + "' has " + std::to_string(count) + " components of class " +
                             className->ToUtf8(),
                         go);

    return System::String::Concat(GetObjectPath(go), QV_STR(u"#"), className);
}

qv::Ref<TarvoEngine::GameObject> SaveKey::FindObjectByPath(qv::Ref<System::String> key)
{
    if (key.IsNull() || System::String::Equals(key, NullKey()))
        return nullptr;
    return TarvoEngine::GameObject::Find(key);
}

qv::Ref<TarvoEngine::Component> SaveKey::FindByPath(qv::Ref<System::String> key)
{
    if (System::String::IsNullOrEmpty(key) || System::String::Equals(key, NullKey()))
        return nullptr;
    // The last "#" is used because object names may contain one: "/A#1/B#Lock" splits at 6 into
    // "/A#1/B" and "Lock".
    int32_t split = key->LastIndexOf(u'#');
    if (split < 0)
        return nullptr;
    qv::Ref<TarvoEngine::GameObject> go = FindObjectByPath(key->Substring(0, split));
    if (!qv::IsLive(go.get()))
        return nullptr;
    return go->GetComponent(key->Substring(split + 1));
}
} // namespace Game
