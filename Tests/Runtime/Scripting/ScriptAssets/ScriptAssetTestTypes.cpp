/*
 * Builds the managed side of the script-asset tests: type records for the test classes, two
 * functions that register them in an engine and a script assembly, and an accessor that starts the
 * scripting world on first use. Control enters at ScriptAssetWorld, which completes the native
 * classes and then passes a table of assemblies to the world starter; the function pointers in
 * that table lead back to the registration functions here. The world sits in a function-local
 * static, so the tests of one process share it and its caches.
 */
#include "Tests/Runtime/Scripting/ScriptAssets/ScriptAssetTestTypes.h"

#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Scripting/ScriptingTestWorld.h"

#include <array>
#include <cstring>

// Classes are told apart by the address of their static type record, not by name or inheritance:
// Early gives -100, Mover gives 0, and a class derived from Early would also give 0. For Throws
// the managed exception leaves the function before any order is returned.
int32_t ScriptAssetTest::AttributeHelperEngine::GetDefaultExecutionOrderFor(qv::Ref<System::Type> type)
{
    ScriptingClassPtr klass = GetScriptingClassFromSystemType(type.get());
    if (klass == &ScriptAssetTest::Throws::s_Type)
        qv::ThrowInvalidOperation("no order");
    return klass == &ScriptAssetTest::Early::s_Type ? -100 : 0;
}

// The two strings are the managed namespace and name, which need not match the C++ name. The
// braces are a function body that adds methods to the record t; an empty body adds none.
QV_DEFINE_TYPE(ScriptAssetTest::EngineObject, "TarvoEngine", "Object") {}
QV_DEFINE_TYPE(ScriptAssetTest::Component, "TarvoEngine", "Component") {}
QV_DEFINE_TYPE(ScriptAssetTest::Behaviour, "TarvoEngine", "Behaviour") {}
QV_DEFINE_TYPE(ScriptAssetTest::GameBehaviour, "TarvoEngine", "GameBehaviour")
{
    // Bound on the engine base only. No script class below binds it again, so a script has it
    // purely by inheritance.
    t.Method<&GameBehaviour::OnValidate>("OnValidate");
}
QV_DEFINE_TYPE(ScriptAssetTest::ScriptableObject, "TarvoEngine", "ScriptableObject") {}
QV_DEFINE_TYPE(ScriptAssetTest::Texture, "TarvoEngine", "Texture") {}
QV_DEFINE_TYPE(ScriptAssetTest::RenderTexture, "TarvoEngine", "RenderTexture") {}
QV_DEFINE_TYPE(ScriptAssetTest::Collider, "TarvoEngine", "Collider") {}
QV_DEFINE_TYPE(ScriptAssetTest::BoxCollider, "TarvoEngine", "BoxCollider") {}
QV_DEFINE_TYPE(ScriptAssetTest::Rigidbody, "TarvoEngine", "Rigidbody") {}
QV_DEFINE_TYPE(ScriptAssetTest::BitStream, "TarvoEngine", "BitStream") {}
QV_DEFINE_TYPE(ScriptAssetTest::NetworkMessageInfo, "TarvoEngine", "NetworkMessageInfo") {}
QV_DEFINE_TYPE(ScriptAssetTest::AttributeHelperEngine, "TarvoEngine", "AttributeHelperEngine")
{
    t.Method<&AttributeHelperEngine::GetDefaultExecutionOrderFor>("GetDefaultExecutionOrderFor");
}

// The empty namespace puts the class in the global one. Its OnTriggerEnter takes a BoxCollider, a
// subclass of Collider, and Start returns an enumerator instead of void.
QV_DEFINE_TYPE(ScriptAssetTest::Mover, "", "Mover")
{
    t.Method<&Mover::Update>("Update");
    t.Method<&Mover::Awake>("Awake");
    t.Method<&Mover::Start>("Start");
    t.Method<&Mover::OnTriggerEnter>("OnTriggerEnter");
    t.Method<&Mover::OnApplicationPause>("OnApplicationPause");
    t.Method<&Mover::OnLevelWasLoaded>("OnLevelWasLoaded");
    t.Method<&Mover::OnRenderImage>("OnRenderImage");
    t.Method<&Mover::OnAudioFilterRead>("OnAudioFilterRead");
    t.Method<&Mover::OnSerializeNetworkView>("OnSerializeNetworkView");
    // OnGUI is static but is bound in the same way as the instance methods.
    t.Method<&Mover::OnGUI>("OnGUI");
}
// Reuses message names from Mover with other signatures: Update takes an int, OnApplicationPause a
// float where Mover has a bool, and OnTriggerEnter a Rigidbody, which is a Component but not a
// Collider.
QV_DEFINE_TYPE(ScriptAssetTest::Faulty, "", "Faulty")
{
    t.Method<&Faulty::Update>("Update");
    t.Method<&Faulty::Awake>("Awake");
    t.Method<&Faulty::Main>("Main");
    t.Method<&Faulty::OnTriggerEnter>("OnTriggerEnter");
    t.Method<&Faulty::OnApplicationQuit>("OnApplicationQuit");
    t.Method<&Faulty::OnApplicationPause>("OnApplicationPause");
    t.Method<&Faulty::OnTriggerExit>("OnTriggerExit");
    t.Method<&Faulty::OnRenderImage>("OnRenderImage");
    t.Method<&Faulty::OnNetworkInstantiate>("OnNetworkInstantiate");
    t.Method<&Faulty::OnSerializeNetworkView>("OnSerializeNetworkView");
}
QV_DEFINE_TYPE(ScriptAssetTest::AnyParameter, "", "AnyParameter")
{
    t.Method<&AnyParameter::OnTriggerEnter>("OnTriggerEnter");
    t.Method<&AnyParameter::OnApplicationPause>("OnApplicationPause");
    t.Method<&AnyParameter::OnRenderImage>("OnRenderImage");
}
QV_DEFINE_TYPE(ScriptAssetTest::Base, "Game", "Base")
{
    t.Method<&Base::Awake>("Awake");
    t.Method<&Base::OnEnable>("OnEnable");
}
QV_DEFINE_TYPE(ScriptAssetTest::Derived, "Game", "Derived")
{
    // Only Awake is redefined, so OnEnable of a Derived object has to be found on Base.
    t.Method<&Derived::Awake>("Awake");
}
QV_DEFINE_TYPE(ScriptAssetTest::Early, "Game", "Early") {}
QV_DEFINE_TYPE(ScriptAssetTest::Throws, "Game", "Throws") {}
QV_DEFINE_TYPE(ScriptAssetTest::Settings, "Game", "Settings")
{
    t.Method<&Settings::OnEnable>("OnEnable");
}
QV_DEFINE_ABSTRACT_TYPE(ScriptAssetTest::AbstractScript, "Game", "AbstractScript") {}
// The suffix `1 is the CLI naming convention for one type parameter. The C++ class is no template;
// the flag in this record is what marks it as a generic definition.
QV_DEFINE_TYPE_FULL(ScriptAssetTest::GenericScript, "Game", "GenericScript`1", nullptr, qv::kTypeGenericDef,
                    qv::kTypeAttrPublic)
{
}
QV_DEFINE_TYPE(ScriptAssetTest::Plain, "Game", "Plain") {}
// Shares its managed name with the next type, so only the namespace tells the two apart.
QV_DEFINE_TYPE(ScriptAssetTest::GameNamedScript, "Game", "Named") {}
QV_DEFINE_TYPE(ScriptAssetTest::ToolsNamedScript, "Tools", "Named") {}

namespace
{
qv::Assembly* RegisterScriptTestEngineAssembly()
{
    qv::Assembly* engine = qv::GetOrCreateAssembly("TarvoEngine.dll");
    // Defining a type above does not place it in an assembly; this list does. Base classes stand
    // before the classes derived from them.
    for (qv::TypeInfo* t : {&ScriptAssetTest::EngineObject::s_Type, &ScriptAssetTest::Component::s_Type,
                            &ScriptAssetTest::Behaviour::s_Type, &ScriptAssetTest::GameBehaviour::s_Type,
                            &ScriptAssetTest::ScriptableObject::s_Type, &ScriptAssetTest::Texture::s_Type,
                            &ScriptAssetTest::RenderTexture::s_Type, &ScriptAssetTest::Collider::s_Type,
                            &ScriptAssetTest::BoxCollider::s_Type, &ScriptAssetTest::Rigidbody::s_Type,
                            &ScriptAssetTest::BitStream::s_Type, &ScriptAssetTest::NetworkMessageInfo::s_Type,
                            &ScriptAssetTest::AttributeHelperEngine::s_Type})
        qv::RegisterType(engine, *t);
    return engine;
}

qv::Assembly* RegisterScriptTestAssembly()
{
    // The file name has to match the entry for this function in the assembly table below.
    qv::Assembly* scripts = qv::GetOrCreateAssembly("Assembly-CSharp.dll");
    for (qv::TypeInfo* t :
         {&ScriptAssetTest::Mover::s_Type, &ScriptAssetTest::Faulty::s_Type, &ScriptAssetTest::AnyParameter::s_Type,
          &ScriptAssetTest::Base::s_Type, &ScriptAssetTest::Derived::s_Type, &ScriptAssetTest::Early::s_Type,
          &ScriptAssetTest::Throws::s_Type, &ScriptAssetTest::Settings::s_Type,
          &ScriptAssetTest::AbstractScript::s_Type, &ScriptAssetTest::GenericScript::s_Type,
          &ScriptAssetTest::Plain::s_Type, &ScriptAssetTest::GameNamedScript::s_Type,
          &ScriptAssetTest::ToolsNamedScript::s_Type})
        qv::RegisterType(scripts, *t);
    return scripts;
}

// Each assembly follows the ones its types derive from: class library, engine, scripts.
const std::array<ManagedAssemblyEntry, 3> kScriptTestAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterScriptTestEngineAssembly},
    {"Assembly-CSharp.dll", &RegisterScriptTestAssembly},
}};
// The first two pointer and count pairs are empty; only assemblies are supplied, with the count
// taken from the array.
const EngineRegistrationLists kScriptTestLists = {
    nullptr, 0, nullptr, 0, kScriptTestAssemblies.data(), kScriptTestAssemblies.size()};

ScriptRuntimeManager* CreateScriptAssetWorld()
{
    // The test engine assembly has only what script caches look at: the missing core classes are
    // reported (and kept out of the test's output).
    std::string afterLoadLog;
    // The log goes to a local string that is dropped on return.
    ScriptRuntimeManager* manager = ScriptingTest::StartScriptingWorld(
        kScriptTestLists, "tarvo_script_assets_tests", {"TarvoEngine.dll", "", "Assembly-CSharp.dll"}, &afterLoadLog);
    return manager;
}
} // namespace

ScriptRuntimeManager& ScriptAssetWorld()
{
    // Completing the classes is idempotent; the object model's environment registered them.
    RegisterScriptAssetClasses();
    // Initialised on the first call only; later calls return the same manager. The native classes
    // are completed before it, so they are ready when the world starts.
    static ScriptRuntimeManager* manager = CreateScriptAssetWorld();
    return *manager;
}
