/*
 * Builds one scripting world per process and wraps each test in a fixture that resets what tests
 * share. The first SetUp reaches CreateGameWorld through EnsureGameWorld, and the world starts
 * from kGameLists, whose assembly entries include the registration of the test types below. SetUp
 * then puts a recording handler into the managed logger, so log calls end up in LogLines and
 * LogContextIds. TearDown destroys the objects the test made, clears the graph master's statics
 * and puts the previous handler back. The world itself outlives every test, so state left in it
 * reaches the next one.
 */
#include "Tests/Game/GameTestWorld.h"

#include "Game/Bindings/GameInternalCallTables.h"
#include "Game/Core/DebugMenu.h"
#include "Game/GameAssembly.h"
#include "Game/Graphs/GraphsAssembly.h"
#include "Game/Objects/GameDebug.h"
#include "Game/UI/TextManager.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/PlayerCheck/GraphInputCheck.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Cameras/CameraRegistration.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Physics/PhysicsClassRegistration.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Settings/TagManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/Camera/VisibilityVeto.h"
#include "Tests/Game/Core/Cutscene/CutsceneTestSupport.h"
#include "Tests/Game/Objects/RelayProbe.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateProbe.h"
#include "Tests/Game/TouchTestSupport.h"
#include "Tests/Game/UI/WidgetTestSupport.h"
#include "Tests/Game/VisualScripting/TestNodes.h"
#include "Tests/Runtime/Scripting/ScriptingTestWorld.h"

// The test graphs of this folder.
#include "Tests/Game/GraphClasses.inc"

#include <array>

// The engine log's macro of that name; the managed handler's method has it too.
#undef LogFormat

namespace GameTest
{
namespace
{
// Each log call appends one entry to LogContextIds and one to LogLines, so the same index in both
// lists means the same call. A new override has to append to both, or later indices no longer
// match.
class RecordingLogHandler final : public System::Object, public TarvoEngine::ILogHandler
{
    QV_CLASS(RecordingLogHandler, System::Object)
  public:
    RecordingLogHandler() = default;
    void LogFormat(TarvoEngine::LogType type, qv::Ref<TarvoEngine::Object> context, qv::Ref<System::String> format,
                   qv::Ref<qv::Array<qv::Ref<System::Object>>> args) override
    {
        LogContextIds().push_back(context ? context->GetInstanceID() : 0);
        // The type's number comes first because WarningLines selects by the first character. A
        // warning with the format "Missing {0}" and the argument "Door" is stored as "2 Missing
        // Door".
        LogLines().push_back(std::to_string(static_cast<int>(type)) + " " +
                             System::String::Format(format, args)->ToUtf8());
    }
    void LogException(qv::Ref<System::Exception> exception, qv::Ref<TarvoEngine::Object> context) override
    {
        LogContextIds().push_back(context ? context->GetInstanceID() : 0);
        // Only the class name is kept, not the exception's message. The line starts with a word
        // instead of a type number, so WarningLines skips it.
        LogLines().push_back("exception " + std::string(exception->GetClass()->name));
    }
};
} // namespace
} // namespace GameTest

QV_DEFINE_TYPE(GameTest::RecordingLogHandler, "GameTest", "RecordingLogHandler")
{
    t.Interface<TarvoEngine::ILogHandler>();
}
QV_DEFINE_TYPE(GameTest::VisibilityVeto, "GameTest", "VisibilityVeto")
{
    // The method is registered under its name, so it can be looked up by that string.
    t.Method<&GameTest::VisibilityVeto::OnVisibilityChanged>("OnVisibilityChanged");
}

namespace GameTest
{
namespace
{
// Runs as the "GameTest.dll" entry of kGameAssemblies while the world starts. A new test type
// needs a line here as well as its QV_DEFINE_TYPE.
qv::Assembly* RegisterGameTestAssembly()
{
    qv::Assembly* a = qv::GetOrCreateAssembly("GameTest.dll");
    for (qv::TypeInfo* t : {&RecordNode::s_Type,       &LatchNode::s_Type,           &AddNode::s_Type,
                            &OuterTickNode::s_Type,    &InnerTickNode::s_Type,       &CountdownNode::s_Type,
                            &SignalEventArgs::s_Type,  &SignalEvent::s_Type,         &SignalEvent::Handler::s_Type,
                            &Listener::s_Type,         &RecordingLogHandler::s_Type, &NodeEventProbe::s_Type,
                            &CustomEventProbe::s_Type, &TouchProbe::s_Type,          &SaveProbe::s_Type,
                            &PlainSaveable::s_Type,    &SaveProbeBase::s_Type,       &SaveProbeDerived::s_Type,
                            &ProbeItemState::s_Type,   &ProbeItem::s_Type,           &FloatRecord::s_Type,
                            &FloatSaveable::s_Type,    &OddSaveable::s_Type,         &QuadWidget::s_Type,
                            &CutsceneProbe::s_Type})
        qv::RegisterType(a, *t);
    for (qv::TypeInfo* t : {&ListNode::s_Type, &ObjectRecordNode::s_Type, &TextSourceNode::s_Type, &LabelHolder::s_Type,
                            &LabelHolder::Handler::s_Type})
        qv::RegisterType(a, *t);
    qv::RegisterType(a, MessageProbe::s_Type);
    qv::RegisterType(a, VisibilityVeto::s_Type);
    qv::RegisterType(a, AnimatorStateProbe::s_Type);
    qv::RegisterType(a, RelayProbe::s_Type);
    qv::RegisterType(a, RotateProbe::s_Type);
    qv::RegisterType(a, SegmentLeverProbe::s_Type);
    qv::RegisterType(a, TwoValueEffectProbe::s_Type);
    qv::RegisterType(a, MarkedPlainSaveable::s_Type);
    // The player's driver of graph inputs, which the Lab sub-rooms' replays use.
    qv::RegisterType(a, PlayerCheck::GraphInputCheck::s_Type);
    qv::RegisterType(a, PlayerCheck::GraphEventReport::s_Type);
// Each graph brings two types: an entry Boat would register Game::Boat and Game::BoatComponent.
// Event argument types come from a separate list further down, which names the graphs whose
// GraphEventArgs are registered.
#define GAME_TEST_GRAPH_CLASS(Graph)                                                                                   \
    qv::RegisterType(a, Game::Graph::s_Type);                                                                          \
    qv::RegisterType(a, Game::Graph##Component::s_Type);
    GAME_GRAPH_CLASSES(GAME_TEST_GRAPH_CLASS)
#undef GAME_TEST_GRAPH_CLASS
#define GAME_TEST_GRAPH_CLASS_EVENTS(Graph) qv::RegisterType(a, Game::Graph::GraphEventArgs::s_Type);
    GAME_GRAPH_EVENT_CLASSES(GAME_TEST_GRAPH_CLASS_EVENTS)
#undef GAME_TEST_GRAPH_CLASS_EVENTS
    return a;
}

// The trailing comma belongs to the macro, so the engine's and the game's generated lists can
// follow each other in one initialiser.
#define GAME_TEST_TABLE_(Table, Name) {Name, &Table},
const InternalCallTable kGameCalls[] = {QV_GENERATED_INTERNAL_CALL_TABLES(GAME_TEST_TABLE_)
                                            QV_GENERATED_GAME_INTERNAL_CALL_TABLES(GAME_TEST_TABLE_)};
#undef GAME_TEST_TABLE_
// The room graphs join the game's assembly after its hand-written classes, as in the player.
const std::array<ManagedAssemblyEntry, 5> kGameAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterTarvoEngineAssembly},
    {"TarvoGame.dll", &Game::RegisterGameAssembly},
    {"GameTest.dll", &RegisterGameTestAssembly},
    {"TarvoGame.dll", &Game::RegisterGraphsAssembly},
}};
// The log handler the tests replace (in static storage, which the collector scans).
qv::Ref<TarvoEngine::ILogHandler> s_PreviousHandler;
// Refreshed by each SetUp that gets past its logger assertion; RestoreStartupSwitches writes it
// back.
bool s_DebugMenuExisted = true;

const EngineRegistrationLists kGameLists = {
    nullptr, 0, kGameCalls, std::size(kGameCalls), kGameAssemblies.data(), kGameAssemblies.size()};

// Tags and layers by name (GameObject.Find, CompareTag).
const bool s_TagManagerClass = AddSuiteClassList(&RegisterClass_TagManager);
// The audio and animation components the library's nodes drive.
const bool s_AudioClasses = AddSuiteClassList(&RegisterAudioClasses);
// These constants exist for their initialisers: the call runs during static initialisation, so the
// class list is added before the first SetUp creates the world.
const bool s_AnimationClasses = AddSuiteClassList(&RegisterAnimationClasses);
// Puzzle items switch their colliders.
const bool s_PhysicsClasses = AddSuiteClassList(&RegisterPhysicsClasses);
// Portals drive cameras, renderers and their materials; receivers cast rays from the main camera.
const bool s_ShaderClasses = AddSuiteClassList(&RegisterShaderRuntimeClasses);
const bool s_RenderingClasses = AddSuiteClassList(&RegisterRenderingClasses);
const bool s_CameraClasses = AddSuiteClassList(&RegisterCameraClasses);
// Atlases and texture widgets read their textures' sizes.
const bool s_TextureClasses = AddSuiteClassList(&RegisterTextureClasses);
// The widget layer's draw calls fill meshes.
const bool s_MeshClasses = AddSuiteClassList(&RegisterMeshClasses);
// Widget fonts may draw with an engine font.
const bool s_TextRenderingClasses = AddSuiteClassList(&RegisterTextRenderingClasses);
// Inventory icons and the item prompt's picture are render textures.
const bool s_GraphicsClasses = AddSuiteClassList(&RegisterGraphicsClasses);

// Runs once, from EnsureGameWorld. The result is there only to initialise a static.
bool CreateGameWorld()
{
    RegisterScriptAssetClasses();
    ScriptingTest::StartScriptingWorld(kGameLists, "tarvo_game_tests",
                                       {"TarvoEngine.dll", "TarvoGame.dll", "GameTest.dll"});
    InitializeGameBehaviourClass();
    // The test objects' own classes report a message signature they share on purpose.
    ConsoleCapture quiet;
    // The capture above lives until the function returns, so it also covers the creation of the
    // managers below.
    GetMessageHandler().Build();
    // A manager already in its slot is kept; one is produced only when the slot is empty.
    if (GetManagerByIndexUnchecked(kTagManager) == nullptr)
        SetManagerByIndex(kTagManager, Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (GetDelayedCallManagerPtr() == nullptr)
        SetManagerByIndex(kDelayedCallManager,
                          Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    return true;
}
} // namespace

void EnsureGameWorld()
{
    // A function-local static runs its initialiser on the first call only, so later tests pay
    // nothing here and share the same world.
    static const bool created = CreateGameWorld();
    (void)created;
}

// Returned by reference so that a test can clear it halfway and look only at what follows.
// Clearing this list alone ends its index match with LogContextIds.
std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Returns copies in log order. From "2 a", "3 b" and "exception X" only "2 a" is returned.
std::vector<std::string> WarningLines()
{
    std::vector<std::string> warnings;
    for (const std::string& line : LogLines())
        if (!line.empty() && line[0] == '2')
            warnings.push_back(line);
    return warnings;
}

std::vector<int32_t>& LogContextIds()
{
    static std::vector<int32_t> ids;
    return ids;
}

void GameFixture::SetUp()
{
    // Has to come first: the logger and the handler created below are managed objects and need the
    // running world.
    EnsureGameWorld();
    Calls().clear();
    LogLines().clear();
    LogContextIds().clear();
    SignalEvent::s_ArgsBuilt = 0;
    auto* logger = dynamic_cast<TarvoEngine::Logger*>(TarvoEngine::Debug::get_logger().get());
    // On failure this leaves SetUp at once and the test body is skipped, but TearDown still runs,
    // which is why it checks the logger for null again.
    ASSERT_NE(logger, nullptr);
    // Read before the replacement, or TearDown would put the recording handler back.
    s_PreviousHandler = logger->get_logHandler();
    logger->set_logHandler(qv::New<RecordingLogHandler>());
    s_DebugMenuExisted = Game::DebugMenu::get_Exists();
}

// Assertion reports are set to on, not to a saved value; only the menu returns to what SetUp
// found. Tests also call this mid-body, after waking a controller.
void GameFixture::RestoreStartupSwitches()
{
    // The level loader's start-up switch turns both off for the process.
    Game::GameDebug::SetEnabled(true);
    Game::DebugMenu::set_Exists(s_DebugMenuExisted);
}

void GameFixture::TearDown()
{
    // A text manager made on demand (a label localised its text) lives across scene loads and is
    // no object of the test's: a later test would find it in place of its own.
    if (Game::TextManager::get_IsActive())
        TarvoEngine::Object::DestroyImmediate(Game::TextManager::get_Instance()->get_gameObject());
    // IDs are kept instead of pointers because the test may have destroyed an object already,
    // alone or with its parent's tree. Its ID then finds nothing and is skipped.
    for (int32_t id : m_Made)
        if (Object* o = InstanceIDToObjectNoLoad(id))
            DestroyGameObjectTree(static_cast<::GameObject*>(o));
    m_Made.clear();
    Game::GraphMasterComponent::Statics& s = Game::GraphMasterComponent::S();
    // These statics outlive the test and would still refer to the master object destroyed above.
    s.s_MasterObject = nullptr;
    s.s_MasterComponent = nullptr;
    s.s_Enabled->Clear();
    auto* logger = dynamic_cast<TarvoEngine::Logger*>(TarvoEngine::Debug::get_logger().get());
    // Restored after the objects are destroyed, so anything logged during their destruction is
    // still recorded. Those lines stay until the next SetUp clears the lists.
    if (logger != nullptr)
        logger->set_logHandler(s_PreviousHandler);
    // Drops the static reference, so it does not keep the handler alive between tests.
    s_PreviousHandler = nullptr;
    RestoreStartupSwitches();
}

qv::Ref<TarvoEngine::GameObject> GameFixture::Make(const char* name)
{
    qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(Text(name));
    // Only objects that pass through here are destroyed by TearDown's loop, along with their
    // children. An object the tested code creates elsewhere needs its own clean-up, as the text
    // manager does.
    m_Made.push_back(go->GetInstanceID());
    return go;
}
} // namespace GameTest
