/*
 * Defines script classes whose fields exercise the serialization rules, and moves objects through
 * one writer or reader at a time so that tests can compare the results. The type definitions are
 * gathered into a test assembly, which a one-time start-up hands to the managed runtime through
 * static registration lists. That start-up has to run before the transfer helpers are used. The
 * helpers wrap the object in the same small root and pass no script cache, so they differ just in
 * the stream they drive.
 */
#include "Tests/Runtime/Scripting/Serialization/SerializationTestTypes.h"

#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/Serialization/ManagedTransfer.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Runtime/Scripting/ScriptingTestWorld.h"

#include <array>

// The two enums differ in their underlying type: the one over a byte is transferred as a byte,
// while a field of the 64-bit one is refused with a console report.
QV_DEFINE_ENUM(SerTest::ByteMode, "SerTest", "ByteMode", qv::g_ByteType, {{0, "Off"}, {1, "On"}, {2, "Blink"}})
QV_DEFINE_ENUM(SerTest::LongMode, "SerTest", "LongMode", qv::g_Int64Type, {{0, "Big"}})

namespace SerTest
{
// Marked public and serializable, so that being generic, not a missing attribute, is what rules
// out a field of this class.
qv::TypeInfo g_GenericBoxDef("GenericBox`1", "SerTest", &System::Object::s_Type, 16, qv::kTypeGenericDef,
                             qv::kTypeAttrPublic | qv::kTypeAttrSerializable, qv::kElemClass, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr);

// One log for the whole process, created on first use. Entries stay until someone clears them, so
// a test that checks hooks has to start by emptying it.
std::vector<std::string>& HookLog()
{
    static std::vector<std::string> log;
    return log;
}

// Throwing from the static constructor makes the class impossible to instantiate, which gives the
// readers a field type they cannot create.
void Unmakeable::StaticConstructorBody(Statics&)
{
    qv::ThrowInvalidOperation("no instances");
}
} // namespace SerTest

QV_DEFINE_DELEGATE(SerTest::Callback, "SerTest", "Callback")
QV_DEFINE_STRUCT(SerTest::Point, "SerTest", "Point", qv::kTypeAttrPublic | qv::kTypeAttrSerializable)
{
    t.Field("x", &SerTest::Point::x).Field("y", &SerTest::Point::y);
}
// For classes used as field values: the walk refuses a field whose class lacks the serializable
// attribute, as with Plain. A class the walk starts from does not need it, so those below use the
// plain macro.
#define SERTEST_SERIALIZABLE(Cls)                                                                                      \
    QV_DEFINE_TYPE_FULL(SerTest::Cls, "SerTest", #Cls, nullptr, 0u, qv::kTypeAttrPublic | qv::kTypeAttrSerializable)
SERTEST_SERIALIZABLE(Item) {}
SERTEST_SERIALIZABLE(HookedItem)
{
    t.Interface<TarvoEngine::ISerializationCallbackReceiver>();
}
QV_DEFINE_TYPE(SerTest::Golden, "SerTest", "Golden") {}
QV_DEFINE_TYPE(SerTest::Held, "SerTest", "Held") {}
QV_DEFINE_TYPE(SerTest::StyleHolder, "SerTest", "StyleHolder") {}
QV_DEFINE_TYPE(SerTest::VtOld, "SerTest", "VtOld") {}
// Read from bytes that were written as VtOld, to exercise the version-tolerant reader.
QV_DEFINE_TYPE(SerTest::VtNew, "SerTest", "VtNew")
{
    t.Interface<TarvoEngine::ISerializationCallbackReceiver>();
}
QV_DEFINE_TYPE(SerTest::RemapSubject, "SerTest", "RemapSubject") {}
SERTEST_SERIALIZABLE(Node) {}
SERTEST_SERIALIZABLE(CycleA) {}
SERTEST_SERIALIZABLE(CycleB) {}
SERTEST_SERIALIZABLE(CycleHolder) {}
SERTEST_SERIALIZABLE(BasePart) {}
SERTEST_SERIALIZABLE(Unmakeable) {}
SERTEST_SERIALIZABLE(HoldsUnmakeable) {}
SERTEST_SERIALIZABLE(Twenty) {}
// Serializable on purpose, so that a field of this type is refused for being abstract and for no
// other reason.
QV_DEFINE_TYPE_FULL(SerTest::AbstractThing, "SerTest", "AbstractThing", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrAbstract)
{
}
QV_DEFINE_TYPE(SerTest::Plain, "SerTest", "Plain") {}
QV_DEFINE_TYPE(SerTest::PrivateAll, "SerTest", "PrivateAll")
{
    // The attribute sits on the class and not on a field; it makes the walk accept private fields
    // that have no SerializeField of their own.
    qv::AppendMeta(t.Type().attributes, qv::AttributeUse{&TarvoEngine::SerializePrivateVariables::s_Type, nullptr});
}
QV_DEFINE_TYPE(SerTest::AllTypes, "SerTest", "AllTypes")
{
    t.Interface<TarvoEngine::ISerializationCallbackReceiver>();
}
QV_DEFINE_TYPE(SerTest::Example, "SerTest", "Example")
{
    // The field is picked by its name as text, so renaming the member means changing this string
    // too.
    t.FieldAttr("items", &TarvoEngine::SerializeField::s_Type);
    t.Interface<TarvoEngine::ISerializationCallbackReceiver>();
}
QV_DEFINE_TYPE(SerTest::ScriptSubject, "SerTest", "ScriptSubject") {}
#undef SERTEST_SERIALIZABLE

// Fields are registered by hand to give each rule its own case. The accepted ones become commands
// in this order, and the field walk test compares the full list, so adding or moving an accepted
// field changes its expected text.
QV_DEFINE_TYPE(SerTest::RuleSubject, "SerTest", "RuleSubject")
{
    using R = SerTest::RuleSubject;
    t.Field("pub", &R::pub);
    // This and the next field are both private; the attribute alone decides that privSer is
    // serialized and priv is not.
    t.Field("priv", &R::priv, qv::kFieldAttrPrivate);
    t.Field("privSer", &R::privSer, qv::kFieldAttrPrivate).Attr(&TarvoEngine::SerializeField::s_Type);
    // Public, as is the next one, so the extra flag is the sole reason for the refusal.
    t.Field("nonSer", &R::nonSer, qv::kFieldAttrPublic | qv::kFieldAttrNotSerialized);
    t.Field("readOnly", &R::readOnly, qv::kFieldAttrPublic | qv::kFieldAttrInitOnly);
    // The registered name differs from the member's, since a C++ identifier cannot contain the dot
    // this case needs.
    t.Field("a.b", &R::dotted);
    t.Field("onHit", &R::onHit);
    t.Field("table", &R::table);
    t.Field("node", &R::node);
    t.Field("abstractThing", &R::abstractThing);
    t.Field("plain", &R::plain);
    t.Field("box", &R::box);
    t.Field("anything", &R::anything);
    t.Field("ints", &R::ints);
    t.Field("intList", &R::intList);
    t.Field("jagged", &R::jagged);
    t.Field("listOfLists", &R::listOfLists);
    t.Field("mode", &R::mode);
    t.Field("modes", &R::modes);
    t.Field("longMode", &R::longMode);
    t.Field("go", &R::go);
    t.Field("self", &R::self);
    t.Field("flag", &R::flag);
    t.Field("letter", &R::letter);
}

namespace SerTest
{
namespace
{
// A new test type has to be added to this list as well as defined above. The assembly name must
// agree with the entry in kSerializationAssemblies and with the name given to StartScriptingWorld.
qv::Assembly* RegisterSerializationTestAssembly()
{
    qv::Assembly* scripts = qv::GetOrCreateAssembly("SerializationTest.dll");
    for (qv::TypeInfo* t : {&Point::s_Type,
                            &Item::s_Type,
                            &HookedItem::s_Type,
                            &Golden::s_Type,
                            &Held::s_Type,
                            &StyleHolder::s_Type,
                            &VtOld::s_Type,
                            &VtNew::s_Type,
                            &RemapSubject::s_Type,
                            &Node::s_Type,
                            &CycleA::s_Type,
                            &CycleB::s_Type,
                            &CycleHolder::s_Type,
                            &AbstractThing::s_Type,
                            &Plain::s_Type,
                            &RuleSubject::s_Type,
                            &PrivateAll::s_Type,
                            &BasePart::s_Type,
                            &Example::s_Type,
                            &Unmakeable::s_Type,
                            &HoldsUnmakeable::s_Type,
                            &AllTypes::s_Type,
                            &ScriptSubject::s_Type,
                            &Twenty::s_Type,
                            &Callback::s_Type,
                            &g_GenericBoxDef,
                            &qv::TypeOfTraits<ByteMode>::s_Type,
                            &qv::TypeOfTraits<LongMode>::s_Type})
        qv::RegisterType(scripts, *t);
    return scripts;
}

// Listed from the base up: the class library, the engine classes built on it, then the test
// classes that use both.
const std::array<ManagedAssemblyEntry, 3> kSerializationAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterTarvoEngineAssembly},
    {"SerializationTest.dll", &RegisterSerializationTestAssembly},
}};
// Curves make and free their native curves through their natives.
const std::array<InternalCallTable, 1> kSerializationInternalCalls = {{
    {"AnimationCurve", &AnimationCurveInternalCalls},
}};
// Holds pointers into the arrays above, and its own address is handed to the runtime, so all of
// them have static storage.
const EngineRegistrationLists kSerializationLists = {nullptr,
                                                     0,
                                                     kSerializationInternalCalls.data(),
                                                     kSerializationInternalCalls.size(),
                                                     kSerializationAssemblies.data(),
                                                     kSerializationAssemblies.size()};

// The asset classes are registered before the world starts, while the behaviour class and the
// message matrix come after it, once the assemblies are open. Start-up failures are reported by
// the expectations inside StartScriptingWorld, as its result is not used here.
bool CreateSerializationWorld()
{
    RegisterScriptAssetClasses();
    ScriptingTest::StartScriptingWorld(kSerializationLists, "tarvo_script_serialization_tests",
                                       {"TarvoEngine.dll", "SerializationTest.dll"});
    InitializeGameBehaviourClass();
    ConsoleCapture quiet; // the rebuilt message matrix repeats the test classes' reports
    GetMessageHandler().Build();
    return true;
}

// An object's "Base" around the managed fields.
struct ManagedRoot
{
    // Borrowed: the caller keeps the object alive for the whole transfer.
    System::Object* instance;
    // A template, so every stream type runs the same code. The class comes from the object itself,
    // which lets the helpers take any instance.
    template <class TF> void Transfer(TF& t) { TransferManagedObject(t, instance, instance->GetClass(), nullptr); }
};
} // namespace

void EnsureSerializationWorld()
{
    // A function-local static is initialised once, even with several threads, so each test can
    // call this and just the first call pays for it.
    static const bool created = CreateSerializationWorld();
    (void)created;
}

// The result holds the managed fields alone, without any header, which is why the read helpers
// start at offset 0.
LabelVector<uint8_t> WriteManaged(System::Object* instance, uint32_t flags)
{
    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(flags, bytes);
    ManagedRoot root{instance};
    writer.TransferRoot(root, "Base");
    return bytes;
}

// Fills an existing object in place. The cursor is given the exact size, so it knows where a
// shortened input ends.
void ReadManaged(const LabelVector<uint8_t>& bytes, System::Object* instance, uint32_t flags)
{
    BinaryStreamReader reader(flags);
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(source, 0, bytes.size());
    ManagedRoot root{instance};
    reader.TransferRoot(root, "Base");
    reader.GetCursor().End();
}

void ReadManagedSwapped(const LabelVector<uint8_t>& bytes, System::Object* instance, uint32_t flags)
{
    // The swap flag is added here, so callers need not pass it. The bytes must already be in the
    // other order, for example from SwapObjectBytes.
    SwappedBinaryStreamReader reader(flags | kSwapEndianess);
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(source, 0, bytes.size());
    ManagedRoot root{instance};
    reader.TransferRoot(root, "Base");
    reader.GetCursor().End();
}

// Needs a live object and not just a class. The root is named after the class, where the binary
// helpers use "Base".
TypeTree TreeOfManaged(System::Object* instance)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, instance, int32_t(instance->GetClass()->instanceSize));
    ManagedRoot root{instance};
    builder.TransferRoot(root, instance->GetClass()->name);
    return tree;
}

// The tree describes the bytes and the instance is the target; they may come from different
// classes, as when VtOld's fields are read into a VtNew.
void ReadManagedTolerant(const LabelVector<uint8_t>& bytes, const TypeTree& stored, System::Object* instance,
                         uint32_t flags)
{
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(flags, TypeTreeIterator(&stored, 0), source, 0, bytes.size());
    // The name is that of the target's class, even when the stored tree was built from another
    // one.
    reader.SetExpectedTypeName(instance->GetClass()->name);
    ManagedRoot root{instance};
    reader.TransferRoot(root, instance->GetClass()->name);
    reader.End();
}
} // namespace SerTest
