/*
 * Test scripts append a line of text to one shared log whenever the engine calls them, and tests
 * compare that log with the order they expect. The type definitions register each script's methods
 * under the names the engine looks up. The scripting world is built once, by the first fixture
 * that starts, and stays for the whole process; the fixture clears the log before each test.
 * Afterwards it restores the build's script list and destroys the objects it was told about. A new
 * script class needs both a type definition and an entry in the assembly's list.
 */
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Bindings/PhysicsBindings.h"
#include "Runtime/Bindings/ResourceBindings.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsClassRegistration.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Settings/TagManager.h"
#include "Tests/Common/ConsoleCapture.h"

#include <array>

namespace QueryTest
{
// The fixture sets this to null before and after each test, so a hook cannot carry over into the
// next one.
void (*g_OnKill)(GameBehaviour* self) = nullptr;

// A function-local static is built on first use, so code running before main could log as well.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Joins the log with single spaces: "kill" and "hit" give "kill hit", and an empty log gives an
// empty string.
std::string CallsText()
{
    std::string s;
    for (const std::string& c : Calls())
        s += (s.empty() ? "" : " ") + c;
    return s;
}

std::vector<std::string> g_WakeTargets;

// Every wake is logged, but only an object named "adder" that finds a filled target list goes on
// to add components.
void WakeAdder::Awake()
{
    const std::string name = get_gameObject()->get_name()->ToUtf8();
    Calls().push_back(name + ".Awake");
    if (name != "adder" || g_WakeTargets.empty())
        return;
    std::vector<std::string> targets;
    // The list is emptied before the loop. If adding a component wakes another "adder", that one
    // finds no targets, and the loop walks a local copy that nobody else can change.
    targets.swap(g_WakeTargets);
    for (const std::string& target : targets)
    {
        qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Find(System::String::FromUtf8(target));
        EXPECT_FALSE(go.IsNull()) << target;
        // The expectation above reports a missing target but does not stop the method, so the null
        // reference has to be skipped here.
        if (!go.IsNull())
        {
            EXPECT_FALSE(go->AddComponent<WakeAdder>().IsNull()) << target;
        }
    }
}

void WakeAdder::OnEnable()
{
    Calls().push_back(get_gameObject()->get_name()->ToUtf8() + ".OnEnable");
}

// The class name is taken from the object, so a FastMover, which inherits this method, logs
// "FastMover:5" where a Mover logs "Mover:5".
void Mover::Ping(int32_t v)
{
    Calls().push_back(std::string(GetClass()->name) + ":" + std::to_string(v));
}

void Mover::Kill()
{
    // Logged before the hook runs, because the hook may destroy this script's game object. Nothing
    // touches the script after that call.
    Calls().push_back("kill");
    if (g_OnKill != nullptr)
        g_OnKill(static_cast<::GameBehaviour*>(m_NativeObjectPtr));
}

// Writes one line for each collision, for example "collision: other BoxCollider, body, contacts 1,
// own". A null argument gets a line of its own, so a test can tell it from no call at all.
void Bumper::OnCollisionEnter(qv::Ref<TarvoEngine::Collision> collision)
{
    if (collision.IsNull())
    {
        Calls().push_back("collision: null");
        return;
    }
    qv::Ref<TarvoEngine::Collider> other = collision->get_collider();
    qv::Ref<qv::Array<TarvoEngine::ContactPoint>> contacts = collision->get_contacts();
    // The length is tested first, so an empty contact array gives "not own" without being indexed.
    // Only the first contact is compared with the collider on this object.
    const bool ownContacts =
        contacts->Length() > 0 && (*contacts)[0].get_thisCollider() == GetComponent<TarvoEngine::Collider>();
    Calls().push_back(std::string("collision: other ") + (other.IsNull() ? "null" : other->GetClass()->name) +
                      (collision->get_rigidbody().IsNull() ? ", no body" : ", body") + ", contacts " +
                      std::to_string(contacts->Length()) + (ownContacts ? ", own" : ", not own"));
}

void Bumper::OnControllerColliderHit(qv::Ref<TarvoEngine::ControllerColliderHit> hit)
{
    if (hit.IsNull())
    {
        Calls().push_back("controller hit: null");
        return;
    }
    qv::Ref<TarvoEngine::Collider> other = hit->get_collider();
    const bool ownController = hit->get_controller() == GetComponent<TarvoEngine::CharacterController>();
    // The object's name is read from the native side. A null collider or one without a native
    // object is logged as "nothing".
    const ::Object* native = other.IsNull() ? nullptr : GetCachedNativePointer(other.get());
    Calls().push_back(std::string("controller hit: ") + (other.IsNull() ? "null" : other->GetClass()->name) + " of " +
                      (native != nullptr ? native->GetName() : "nothing") +
                      (ownController ? ", own controller" : ", other controller"));
}

// The result goes back through the array itself: 0.25 becomes 0.5 in place. The counters are
// updated before any destruction, and they are atomic so that a test may poll them from another
// thread.
void AudioDoubler::OnAudioFilterRead(qv::Ref<qv::Array<float>> data, int32_t channels)
{
    for (int32_t i = 0; i < data->Length(); ++i)
        (*data)[i] *= 2.0f;
    lastChannels = channels;
    ++reads;
    // The exchange takes the request and clears it in one step, so a request set once acts on a
    // single read. Destruction comes last, after the final use of a member.
    const int32_t destroy = destroyOnRead.exchange(0);
    if (destroy == 1)
        TarvoEngine::Object::Destroy(qv::Ref<TarvoEngine::Object>(this));
    else if (destroy == 2)
        TarvoEngine::Object::DestroyImmediate(qv::Ref<TarvoEngine::Object>(get_gameObject().get()));
}

namespace
{
// Gives "none" both for a null reference and for a managed texture that has no native object
// behind it.
std::string TextureName(const qv::Ref<TarvoEngine::RenderTexture>& texture)
{
    const ::Object* native = texture.IsNull() ? nullptr : GetCachedNativePointer(texture.get());
    return native != nullptr ? native->GetName() : "none";
}
} // namespace

// Only the names are logged. Nothing is copied from source to destination, so the destination
// keeps whatever it held.
void ImageEffect::OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                                qv::Ref<TarvoEngine::RenderTexture> destination)
{
    Calls().push_back("ImageEffect: " + TextureName(source) + " -> " + TextureName(destination));
}

void OpaqueImageEffect::OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                                      qv::Ref<TarvoEngine::RenderTexture> destination)
{
    Calls().push_back("OpaqueImageEffect: " + TextureName(source) + " -> " + TextureName(destination));
}

void EarlyImageEffect::OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                                     qv::Ref<TarvoEngine::RenderTexture> destination)
{
    Calls().push_back("EarlyImageEffect: " + TextureName(source) + " -> " + TextureName(destination));
}

void MouseListener::Note(const char* message)
{
    Calls().push_back(get_gameObject()->get_name()->ToUtf8() + "." + message);
}

void Target::Ping(int32_t v)
{
    Calls().push_back("Target:" + std::to_string(v));
}
} // namespace QueryTest

using namespace QueryTest;

QV_DEFINE_INTERFACE(QueryTest::IHittable, "QueryTest", "IHittable") {}
QV_DEFINE_TYPE(QueryTest::Mover, "QueryTest", "Mover")
{
    t.Method<&Mover::Ping>("Ping");
    t.Method<&Mover::Kill>("Kill");
}
// Ping and Kill are listed for the base class alone, so a lookup on this type has to go through
// its parent to find them.
QV_DEFINE_TYPE(QueryTest::FastMover, "QueryTest", "FastMover") {}
QV_DEFINE_TYPE(QueryTest::Bumper, "QueryTest", "Bumper")
{
    t.Method<&Bumper::OnCollisionEnter>("OnCollisionEnter", qv::kMethodAttrPrivate);
    t.Method<&Bumper::OnControllerColliderHit>("OnControllerColliderHit", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(QueryTest::AudioDoubler, "QueryTest", "AudioDoubler")
{
    t.Method<&AudioDoubler::OnAudioFilterRead>("OnAudioFilterRead", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(QueryTest::ImageEffect, "QueryTest", "ImageEffect")
{
    t.Method<&ImageEffect::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(QueryTest::EarlyImageEffect, "QueryTest", "EarlyImageEffect")
{
    t.Attr(&TarvoEngine::DefaultExecutionOrder::s_Type, "-5");
    t.Method<&EarlyImageEffect::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(QueryTest::OpaqueImageEffect, "QueryTest", "OpaqueImageEffect")
{
    // Both attributes belong to the method, not to the class, unlike the execution order of
    // EarlyImageEffect.
    t.Method<&OpaqueImageEffect::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate)
        .Attr(&TarvoEngine::ImageEffectOpaque::s_Type)
        .Attr(&TarvoEngine::ImageEffectTransformsToLDR::s_Type);
}
QV_DEFINE_TYPE(QueryTest::Target, "QueryTest", "Target")
{
    t.Interface<IHittable>();
    t.Method<&Target::Ping>("Ping");
}
std::function<void(QueryTest::GUIScript&)>& QueryTest::GUIScriptBody()
{
    static std::function<void(GUIScript&)> body;
    return body;
}
void QueryTest::GUIScript::OnGUI()
{
    // The event is logged before the mode is looked at, so the line appears even when the method
    // goes on to throw. Without a current event the type is written as -1.
    qv::Ref<TarvoEngine::Event> current = TarvoEngine::Event::get_current();
    const int32_t type = current.IsNull() ? -1 : static_cast<int32_t>(current->get_rawType());
    Calls().push_back(std::string(get_gameObject()->get_name()->ToUtf8().c_str()) + ".OnGUI:" + std::to_string(type));
    if (mode == 1)
        qv::ThrowArgument("OnGUI failed");
    // The body is tested before the call because calling an empty std::function throws.
    if (mode == 3 && GUIScriptBody())
        GUIScriptBody()(*this);
    if (mode == 2)
    {
        // This mode presupposes a current event: unlike the log line above, it uses the event
        // without a null test.
        current->Use();
        // lint: allow (a test script leaves its OnGUI early)
        qv::Raise(qv::New<TarvoEngine::ExitGUIException>());
    }
}
QV_DEFINE_TYPE(QueryTest::GUIScript, "QueryTest", "GUIScript")
{
    t.Method<&QueryTest::GUIScript::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(QueryTest::MouseListener, "QueryTest", "MouseListener")
{
    t.Method<&MouseListener::OnMouseEnter>("OnMouseEnter", qv::kMethodAttrPrivate);
    t.Method<&MouseListener::OnMouseOver>("OnMouseOver", qv::kMethodAttrPrivate);
    t.Method<&MouseListener::OnMouseExit>("OnMouseExit", qv::kMethodAttrPrivate);
    t.Method<&MouseListener::OnMouseDown>("OnMouseDown", qv::kMethodAttrPrivate);
    t.Method<&MouseListener::OnMouseUp>("OnMouseUp", qv::kMethodAttrPrivate);
    t.Method<&MouseListener::OnMouseUpAsButton>("OnMouseUpAsButton", qv::kMethodAttrPrivate);
    t.Method<&MouseListener::OnMouseDrag>("OnMouseDrag", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(QueryTest::LevelListener, "QueryTest", "LevelListener")
{
    t.Method<&LevelListener::OnLevelWasLoaded>("OnLevelWasLoaded", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(QueryTest::WakeAdder, "QueryTest", "WakeAdder")
{
    t.Method<&WakeAdder::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&WakeAdder::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(QueryTest::Settings, "QueryTest", "Settings")
{
    t.Method<&Settings::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&Settings::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&Settings::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
}
// The C++ class can be constructed; it is abstract only in its type description.
QV_DEFINE_ABSTRACT_TYPE(QueryTest::AbstractSettings, "QueryTest", "AbstractSettings") {}
// Registered under the engine's own namespace and name, not under QueryTest, since it has to be
// what a lookup of the engine's Transform returns.
QV_DEFINE_TYPE(QueryTest::EngineTransform, "TarvoEngine", "Transform")
{
    t.Interface<IHittable>();
}

namespace
{
// Tags and layers by name.
const bool s_TagManagerClass = AddSuiteClassList(&RegisterClass_TagManager);

// The test's Transform goes in first, so that the lookup by name finds it.
qv::Assembly* RegisterEngineAssemblyWithTestTransform()
{
    qv::RegisterType(qv::GetOrCreateAssembly("TarvoEngine.dll"), EngineTransform::s_Type);
    return RegisterTarvoEngineAssembly();
}

qv::Assembly* RegisterQueryTestAssembly()
{
    // EngineTransform is absent from this list because it goes into the engine's assembly instead.
    qv::Assembly* a = qv::GetOrCreateAssembly("QueryTest.dll");
    for (qv::TypeInfo* t : {&IHittable::s_Type, &Mover::s_Type, &FastMover::s_Type, &Bumper::s_Type,
                            &AudioDoubler::s_Type, &ImageEffect::s_Type, &EarlyImageEffect::s_Type,
                            &OpaqueImageEffect::s_Type, &Target::s_Type, &LevelListener::s_Type, &MouseListener::s_Type,
                            &GUIScript::s_Type, &Settings::s_Type, &AbstractSettings::s_Type, &WakeAdder::s_Type})
        qv::RegisterType(a, *t);
    return a;
}

// The array size is part of the type: a fourth entry without a new size does not compile, while a
// missing one would leave an entry with null pointers.
const std::array<ManagedAssemblyEntry, 3> kQueryAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterEngineAssemblyWithTestTransform},
    {"QueryTest.dll", &RegisterQueryTestAssembly},
}};
// Every table of the member lists.
#define QUERY_TABLE_(Table, Name) {Name, &Table},
// The macro turns each table of the generated list into a name and address pair, so new tables
// arrive here without an edit.
const InternalCallTable kQueryCalls[] = {QV_GENERATED_INTERNAL_CALL_TABLES(QUERY_TABLE_)};
#undef QUERY_TABLE_
// Handed to the runtime by address, hence a constant that lives as long as the process.
const EngineRegistrationLists kQueryLists = {
    nullptr, 0, kQueryCalls, std::size(kQueryCalls), kQueryAssemblies.data(), kQueryAssemblies.size()};

// The order matters: the registration lists are set before the runtime starts, classes are
// registered before type indices are assigned, and messages are registered before the handler
// table is built.
ScriptRuntimeManager* CreateQueryWorld()
{
    SetEngineRegistrationLists(&kQueryLists);
    const char* argv[] = {"tarvo_bindings_tests"};
    EXPECT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
    RegisterScriptingNativeClasses();
    RegisterScriptAssetClasses();
    // The physics classes and their components' message handlers; the kit itself starts per test,
    // with its manager (PhysicsEndToEndTests.cpp).
    RegisterPhysicsClasses();
    RegisterAudioClasses();
    Collider::RegisterMessages();
    RegisterRigidbodyMessages();
    AssignRuntimeTypeIndices(*GetTypeRegistry());
    InitializeGameBehaviourClass();
    GetMessageHandler().Build();
    auto* manager = static_cast<ScriptRuntimeManager*>(
        Object::Produce(TypeOf<ScriptRuntimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    // These names match the entries of kQueryAssemblies, and they are added before the after-load
    // step below.
    manager->GetAssemblyNames().push_back(core::string("TarvoEngine.dll"));
    manager->GetAssemblyNames().push_back(core::string("QueryTest.dll"));
    // Captures the console from here to the end of the function, so output of the after-load step
    // and of the managers made below stays out of the test log.
    ConsoleCapture quiet;
    manager->OnAfterLoad(0);
    // A manager that already sits in the slot is kept; one is produced only for an empty slot.
    if (GetManagerByIndexUnchecked(kTagManager) == nullptr)
        SetManagerByIndex(kTagManager, Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (GetDelayedCallManagerPtr() == nullptr)
        SetManagerByIndex(kDelayedCallManager,
                          Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    return manager;
}
} // namespace

ScriptRuntimeManager& QueryWorld()
{
    // The static is initialized once, on the first call, and later calls return the same manager.
    // Nothing here destroys it.
    static ScriptRuntimeManager* manager = CreateQueryWorld();
    return *manager;
}

void QueryFixture::SetUp()
{
    // The world comes first: the test that happens to build it may log calls on the way, and the
    // clearing below removes them.
    QueryWorld();
    Calls().clear();
    g_OnKill = nullptr;
}

void QueryFixture::SetBuildScripts(std::initializer_list<GameScript*> scripts)
{
    dynamic_array<int32_t>& list = QueryWorld().GetScripts();
    // The list is saved on the first call of a test only. With {10, 11} in the build, a second
    // call would otherwise save the first call's scripts in place of {10, 11}.
    if (!buildScriptsSet)
        savedBuildScripts.assign(list.begin(), list.end());
    buildScriptsSet = true;
    list.clear();
    for (GameScript* script : scripts)
        list.push_back(script->GetInstanceID());
}

void QueryFixture::TearDown()
{
    if (buildScriptsSet)
    {
        dynamic_array<int32_t>& list = QueryWorld().GetScripts();
        list.clear();
        for (int32_t id : savedBuildScripts)
            list.push_back(id);
        buildScriptsSet = false;
    }
    // Objects are remembered by instance ID, not by pointer, so one the test has already destroyed
    // is simply not found and is skipped.
    for (int32_t id : roots)
        if (Object* o = InstanceIDToObjectNoLoad(id))
            DestroyGameObjectTree(static_cast<GameObject*>(o));
    // Loose objects go after the game objects, so whatever a script still refers to outlives that
    // script.
    for (int32_t id : loose)
        DestroySingleObject(InstanceIDToObjectNoLoad(id));
    roots.clear();
    loose.clear();
    g_OnKill = nullptr;
}

GameObject* QueryFixture::Make(const char* name, bool active, GameObject* parent)
{
    GameObject* go = MakeGameObject(name, active);
    // A child is not listed in roots, because destroying its parent's tree takes it along. The
    // parent must therefore be cleaned up itself.
    if (parent != nullptr)
        go->QueryTransform()->SetParent(parent->QueryTransform(), Transform::kWorldPositionStays);
    else
        roots.push_back(go->GetInstanceID());
    return go;
}

GameBehaviour* QueryFixture::AddScript(GameObject* go, const qv::TypeInfo& klass)
{
    auto* b = static_cast<GameBehaviour*>(
        Object::Produce(::TypeOf<GameBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The behaviour is attached first, so it already has its game object when the managed instance
    // is created. A failed instance is reported, but the behaviour is still returned.
    go->AddComponentInternal(b);
    b->CreateScriptInstanceOfClass(&klass);
    EXPECT_NE(b->GetInstance(), nullptr);
    return b;
}
