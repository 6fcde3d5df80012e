#pragma once
// Components whose state survives a save: marked fields (SaveableAttribute) are captured and applied
// back by name, references as hierarchy keys (SaveKey); a class may add its own record through the
// three virtuals. Records are outside data once read back from a file: a stored value is applied
// only when it has the field's declared type.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
// Marks an instance field (any visibility) as saved.
class SaveableAttribute final : public System::Attribute
{
    QV_CLASS(SaveableAttribute, System::Attribute)
  public:
    SaveableAttribute() = default;
};

#define GAME_SAVED_FIELD_VALUE_FIELDS(F)                                                                               \
    F(public, qv::Ref<System::String>, name, )                                                                         \
    F(public, qv::Ref<System::Object>, value, )
// One captured field: its name and its value (a key for references, else the boxed value).
class SavedFieldValue final : public System::Object
{
    QV_CLASS(SavedFieldValue, System::Object)
    QV_FIELDS(SavedFieldValue, GAME_SAVED_FIELD_VALUE_FIELDS)
  public:
    SavedFieldValue(qv::Ref<System::String> n, qv::Ref<System::Object> v) : SavedFieldValue()
    {
        name = n;
        value = v;
    }
};
#undef GAME_SAVED_FIELD_VALUE_FIELDS

#define GAME_SAVED_STATE_FIELDS(F)                                                                                     \
    F(public, qv::Ref<System::String>, objectName, )                                                                   \
    F(public, qv::Ref<System::String>, typeName, )                                                                     \
    F(public, qv::Ref<System::Collections::Generic::List<qv::Ref<SavedFieldValue>>>, fieldValues, )
class SavedState : public System::Object
{
    QV_CLASS(SavedState, System::Object)
    QV_FIELDS(SavedState, GAME_SAVED_STATE_FIELDS)
};
#undef GAME_SAVED_STATE_FIELDS

#define GAME_SAVEABLE_BEHAVIOUR_FIELDS(F)                                                                              \
    F(private_nonserialized, qv::Ref<System::Collections::Generic::List<qv::Ref<System::String>>>, savedFields,        \
      qv::New<System::Collections::Generic::List<qv::Ref<System::String>>>())
// The saved fields are held by name (resolved against the run-time class on use).
class SaveableBehaviour : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SaveableBehaviour, TarvoEngine::GameBehaviour)
    QV_FIELDS(SaveableBehaviour, GAME_SAVEABLE_BEHAVIOUR_FIELDS)
  public:
    virtual qv::Ref<SavedState> CreateState();
    virtual void SaveState(qv::Ref<SavedState> state);
    virtual void LoadState(qv::Ref<SavedState> state, int32_t version);

    // CreateState, names, SaveState, then the marked fields. A null record from CreateState
    // raises NullReferenceException.
    qv::Ref<SavedState> CaptureState();
    // Writes the stored pairs back by name; a value of another type than the field's (or a key
    // naming a component of another class) keeps the field and is asserted, naming key and field.
    void ApplyFields(qv::Ref<SavedState> state);
    // Registers the component with the save manager's instance under GetKey (none: nothing), then
    // rebuilds the saved-field list.
    void Register();
    qv::Ref<System::String> GetKey();
    static qv::Ref<System::String> KeyOf(qv::Ref<SavedState> state);
    qv::Ref<System::Collections::Generic::List<qv::Ref<System::String>>> get_SavedFields() const { return savedFields; }
};
#undef GAME_SAVEABLE_BEHAVIOUR_FIELDS

// Hierarchy keys: "/Root/Child" for an object, that plus "#" and the class name for a component.
class SaveKey final : public System::Object
{
    QV_CLASS(SaveKey, System::Object)
  public:
    // The key of a missing reference: no leading "/", so never a path.
    static qv::Ref<System::String> NullKey() { return QV_STR(u"<none>"); }
    static qv::Ref<System::String> GetPath(qv::Ref<TarvoEngine::Component> component);
    static qv::Ref<System::String> GetObjectPath(qv::Ref<TarvoEngine::GameObject> obj);
    // Splits at the last "#"; a key without one finds nothing.
    static qv::Ref<TarvoEngine::Component> FindByPath(qv::Ref<System::String> key);
    static qv::Ref<TarvoEngine::GameObject> FindObjectByPath(qv::Ref<System::String> key);
};

// The full class name of a managed object, as written into records and keys.
qv::Ref<System::String> ClassNameOf(qv::Ref<System::Object> o);
} // namespace Game
