/*
 * Builds the shared world that the UI tests run in and implements the recording components they
 * attach to objects. Receivers, clippers, modifiers and probes append short texts to one event
 * list, and a log handler does the same for log lines and their contexts, so a test checks
 * behaviour by comparing text. The world is created once, by the first fixture SetUp; each SetUp
 * then empties the lists and installs the log handler, and TearDown destroys the objects made and
 * puts the previous handler back. A managed type defined here must also be registered with the
 * test assembly before the world starts.
 */
#include "Tests/Managed/UI/UITestWorld.h"

#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Managed/UI/UIAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Cameras/CameraRegistration.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Settings/TagManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/UIModule.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Scripting/ScriptingTestWorld.h"

#include <array>
#include <cstdio>
#include <cstring>

// The engine log's macro of that name; the managed handler's method has it too.
#undef LogFormat

namespace UITest
{
namespace
{
// Stands in for the logger's handler during a test. Both methods push one context and one line, so
// LogContexts()[i] belongs to LogLines()[i]; a message without a context still pushes a null to
// keep the two in step.
class RecordingLogHandler final : public System::Object, public TarvoEngine::ILogHandler
{
    QV_CLASS(RecordingLogHandler, System::Object)
  public:
    RecordingLogHandler() = default;
    void LogFormat(TarvoEngine::LogType type, qv::Ref<TarvoEngine::Object> context, qv::Ref<System::String> format,
                   qv::Ref<qv::Array<qv::Ref<System::Object>>> args) override
    {
        LogContexts().push_back(context.get());
        // The line starts with the log type as a number, then a space and the formatted message,
        // so a test can tell kinds of message apart by the first characters.
        LogLines().push_back(std::to_string(static_cast<int>(type)) + " " +
                             System::String::Format(format, args)->ToUtf8());
    }
    void LogException(qv::Ref<System::Exception> exception, qv::Ref<TarvoEngine::Object> context) override
    {
        LogContexts().push_back(context.get());
        LogLines().push_back("exception " + std::string(exception->GetClass()->name) + ": " +
                             exception->get_Message()->ToUtf8());
    }
};
} // namespace
} // namespace UITest

QV_DEFINE_TYPE(UITest::RecordingLogHandler, "UITest", "RecordingLogHandler")
{
    t.Interface<TarvoEngine::ILogHandler>();
}
// Expanded once for each entry of the event kind list. Only the interface name is used, so
// Recorder declares the interface of each kind in that list without naming them here.
#define UI_TEST_RECEIVER_INTERFACE_(Kind, Iface, Operation, Record, Checked) t.Interface<TarvoEngine::UI::Iface>();
QV_DEFINE_TYPE(UITest::Recorder, "UITest", "Recorder"){TARVO_UI_EVENT_KINDS(UI_TEST_RECEIVER_INTERFACE_)}
#undef UI_TEST_RECEIVER_INTERFACE_
// Declares no interface of its own, unlike Recorder.
QV_DEFINE_TYPE(UITest::SubRecorder, "UITest", "SubRecorder")
{
}
QV_DEFINE_TYPE(UITest::ClickOnly, "UITest", "ClickOnly")
{
    t.Interface<TarvoEngine::UI::IPointerClickReceiver>();
}
QV_DEFINE_TYPE(UITest::TapRecorder, "UITest", "TapRecorder")
{
    using namespace TarvoEngine::UI;
    t.Interface<IPointerEnterReceiver>().Interface<IPointerExitReceiver>().Interface<IPointerDownReceiver>();
    t.Interface<IPointerUpReceiver>().Interface<IPointerClickReceiver>().Interface<IDropReceiver>();
}
QV_DEFINE_TYPE(UITest::LayoutGroupProbe, "UITest", "LayoutGroupProbe")
{
    t.Interface<TarvoEngine::UI::ILayoutSizeSource>().Interface<TarvoEngine::UI::ILayoutGroupDriver>();
    t.Interface<TarvoEngine::UI::ILayoutDriver>();
}
QV_DEFINE_TYPE(UITest::LayoutSizeProbe, "UITest", "LayoutSizeProbe")
{
    t.Interface<TarvoEngine::UI::ILayoutSizeSource>();
}
QV_DEFINE_TYPE(UITest::FailingClipper, "UITest", "FailingClipper")
{
    t.Interface<TarvoEngine::UI::IRectClipper>();
}
QV_DEFINE_TYPE(UITest::NotingModule, "UITest", "NotingModule") {}
QV_DEFINE_TYPE(UITest::ScriptedInput, "UITest", "ScriptedInput") {}
QV_DEFINE_TYPE(UITest::ListRaycaster, "UITest", "ListRaycaster") {}
QV_DEFINE_TYPE(UITest::TestGraphic, "UITest", "TestGraphic") {}
QV_DEFINE_TYPE(UITest::ModifierProbe, "UITest", "ModifierProbe")
{
    t.Interface<TarvoEngine::UI::IRenderMaterialModifier>().Interface<TarvoEngine::UI::IMeshModifier>();
}
QV_DEFINE_TYPE(UITest::ClipTarget, "UITest", "ClipTarget")
{
    t.Interface<TarvoEngine::UI::IRectClippable>();
}
QV_DEFINE_TYPE(UITest::ClipGraphic, "UITest", "ClipGraphic")
{
    t.Interface<TarvoEngine::UI::IRectClippable>();
}
QV_DEFINE_TYPE(UITest::TestMaskable, "UITest", "TestMaskable") {}
QV_DEFINE_TYPE(UITest::FilterProbe, "UITest", "FilterProbe")
{
    t.Interface<TarvoEngine::IRaycastLocationFilter>();
}

namespace UITest
{
// The list lives inside the function so that it is built on first use, whatever the order in which
// static objects are initialised.
std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

// Joins the events with a comma and a space, and gives an empty string for no events: "a enter"
// and "b exit" become "a enter, b exit".
std::string EventsText()
{
    std::string s;
    for (const std::string& e : Events())
        s += (s.empty() ? "" : ", ") + e;
    return s;
}

std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// These are plain pointers that keep nothing alive. Compare them with objects the test still holds
// rather than reading through them.
std::vector<TarvoEngine::Object*>& LogContexts()
{
    static std::vector<TarvoEngine::Object*> contexts;
    return contexts;
}

// The object's name read from its native object, so that noting an event allocates nothing on the
// managed heap (the dispatch's allocation test counts the heap around its receivers).
namespace
{
// Gives an empty string for a null reference or for an object without a native side.
std::string NameOf(qv::Ref<TarvoEngine::GameObject> go)
{
    const ::Object* native = go.IsNull() ? nullptr : GetCachedNativePointer(go.get());
    return native != nullptr ? native->GetName() : "";
}
} // namespace

// The order matters to tests: the event is listed first, then marked used, then handed to the
// hook, and only then may the throw happen. A receiver that fails has therefore still left its
// event in the list and run its hook.
void Recorder::Note(const char* event, qv::Ref<UIEventData> e)
{
    Events().push_back(NameOf(get_gameObject()) + " " + event);
    if (useUpdate && std::strcmp(event, "update-selected") == 0)
        e->MarkUsed();
    // The hook is a pointer to a callable, so both the pointer and the callable it points to may
    // be empty.
    if (hook != nullptr && *hook)
        (*hook)(*this, event, e);
    if (throwOn != nullptr && std::strcmp(throwOn, event) == 0)
        qv::ThrowInvalidOperation("receiver failed");
}

namespace
{
// Writes the object's name, the call, then x, y, width, height and validity as 1 or 0. A valid 100
// by 50 rectangle at the origin applied to "a" reads "a apply 0 0 100 50 1".
void NoteClip(TarvoEngine::GameObject& go, const char* what, TarvoEngine::Rect r, bool valid)
{
    char text[96];
    std::snprintf(text, sizeof text, " %g %g %g %g %d", r.m_XMin, r.m_YMin, r.m_Width, r.m_Height, valid);
    Events().push_back(go.get_name()->ToUtf8() + " " + what + text);
}
} // namespace

void ClipTarget::RefreshClipping()
{
    Events().push_back(get_gameObject()->get_name()->ToUtf8() + " refresh");
}

qv::Ref<TarvoEngine::RectTransform> ClipTarget::GetClippableRect()
{
    return GetComponent<TarvoEngine::RectTransform>();
}

void ClipTarget::ApplyClipRect(TarvoEngine::Rect r, bool valid)
{
    // Noted before the failure below, so a test can see that the call arrived even when it throws.
    Note("apply", r, valid);
    if (failApply)
        qv::ThrowInvalidOperation("apply failed");
}

void ClipTarget::Note(const char* what, TarvoEngine::Rect r, bool valid)
{
    NoteClip(*get_gameObject(), what, r, valid);
}

void ClipGraphic::CullToClipRect(TarvoEngine::Rect r, bool valid)
{
    NoteClip(*get_gameObject(), "cull", r, valid);
}

void ClipGraphic::ApplyClipRect(TarvoEngine::Rect r, bool valid)
{
    NoteClip(*get_gameObject(), "apply", r, valid);
}

// Throws on each call and records nothing, which lets a test see how a clipping pass copes with a
// failing clipper.
void FailingClipper::ApplyClipping()
{
    qv::ThrowInvalidOperation("clip failed");
}

void LayoutGroupProbe::Note(const char* call)
{
    Events().push_back(NameOf(get_gameObject()) + " " + call);
}

void Recorder::OnPointerClicked(qv::Ref<PointerEvent> e)
{
    // The joined string is a temporary that lasts until the whole call ends, so the pointer stays
    // valid throughout Note but must not be kept after it.
    Note(("click " + std::to_string(e->m_ClickCount)).c_str(), e);
}

void Recorder::OnMoved(qv::Ref<MoveEventData> e)
{
    // Indexed by the numeric value of the move direction, so the order of the names must match the
    // enum, from 0 for left to 4 for none.
    static const char* const kNames[] = {"left", "up", "right", "down", "none"};
    Note((std::string("move ") + kNames[static_cast<int32_t>(e->GetMoveDirection())]).c_str(), e);
}

void TapRecorder::Note(const std::string& event)
{
    Events().push_back(NameOf(get_gameObject()) + " " + event);
}

void TapRecorder::OnPointerClicked(qv::Ref<PointerEvent> e)
{
    Note("click " + std::to_string(e->m_ClickCount));
}

void NotingModule::Note(const char* call)
{
    Events().push_back(std::string(label) + " " + call);
}

// Sets the module's override field through its reflected offset. The field is found by name, so
// renaming m_InputOverride makes the assertion fail; the assertion then leaves this function
// without writing, but the calling test carries on.
void SetInputOverride(qv::Ref<InputModuleBase> module, qv::Ref<InputSource> input)
{
    const qv::FieldInfo* field = InputModuleBase::s_Type.FindField("m_InputOverride");
    ASSERT_NE(field, nullptr);
    *reinterpret_cast<qv::Ref<InputSource>*>(reinterpret_cast<char*>(module.get()) + field->offset) = input;
}

// A clock that tests set by hand through the returned reference. Nothing in SetUp or TearDown
// resets it, so its value carries over from one test to the next.
float& Now()
{
    static float now = 0.0f;
    return now;
}

void ClickOnly::OnPointerClicked(qv::Ref<PointerEvent>)
{
    Events().push_back(NameOf(get_gameObject()) + " click-only");
}

// Axes other than the two named read as 0.
float ScriptedInput::GetAxisRaw(qv::Ref<System::String> axis)
{
    const std::string name = axis->ToUtf8();
    return name == "Horizontal" ? horizontal : (name == "Vertical" ? vertical : 0.0f);
}

bool ScriptedInput::GetButtonDown(qv::Ref<System::String> button)
{
    const std::string name = button->ToUtf8();
    return (name == "Horizontal" && horizontalDown) || (name == "Vertical" && verticalDown) ||
           (name == "Submit" && submitDown) || (name == "Cancel" && cancelDown);
}

// Clears what lasts a single frame: mouse presses and releases, button presses and touches. The
// axis values are left alone, so a held direction stays held until the test changes it.
void ScriptedInput::NextFrame()
{
    for (int32_t i = 0; i < 3; ++i)
        mouseDown[i] = mouseUp[i] = false;
    horizontalDown = verticalDown = submitDown = cancelDown = false;
    touchCount = 0;
}

// Adds one touch to the current frame. Touches collect in call order until NextFrame sets the
// count back to 0, so a finger that stays down must be added again for each frame.
void ScriptedInput::Touch(int32_t finger, float x, float y, TarvoEngine::TouchPhase phase)
{
    TarvoEngine::Touch t{};
    t.m_FingerId = finger;
    t.m_Position = TarvoEngine::Vector2(x, y);
    t.m_Phase = phase;
    t.m_Type = TarvoEngine::TouchType::Direct;
    touches[touchCount++] = t;
}

void ListRaycaster::AddTarget(qv::Ref<TarvoEngine::GameObject> go, float x0, float y0, float x1, float y1)
{
    // Taken before the hit is added, so it is the new hit's own index. The rectangles are packed
    // four floats to a hit: hit 2 owns floats 8 to 11.
    const int32_t i = hits->Count();
    RaycastResult r{};
    r.m_GameObject = go;
    r.m_Raycaster = this;
    hits->Add(r);
    float* rect = rects->Data() + 4 * i;
    rect[0] = x0;
    rect[1] = y0;
    rect[2] = x1;
    rect[3] = y1;
}

// Reports the targets whose rectangle contains the pointer, in the order they were added. Edges
// count as inside: with a rectangle from 0 to 10, a pointer at x = 10 hits and one at 10.5 does
// not.
void ListRaycaster::Raycast(qv::Ref<PointerEvent> pointer, qv::Ref<RaycastResultList> results)
{
    for (int32_t i = 0; i < hits->Count(); ++i)
    {
        const float* rect = rects->Data() + 4 * i;
        const TarvoEngine::Vector2 p = pointer->m_Position;
        if (p.x < rect[0] || p.y < rect[1] || p.x > rect[2] || p.y > rect[3])
            continue;
        RaycastResult r = (*hits)[i];
        r.m_Raycaster = this;
        // Counts what is already in the list, including hits from raycasters that ran earlier:
        // with two there, this one's first hit gets index 2.
        r.m_Index = static_cast<float>(results->Count());
        r.m_ScreenPosition = p;
        results->Add(r);
    }
}

// Counts the rebuilds, then adds the extra vertices after the normal geometry. No triangles refer
// to them, so they change the vertex count but not what is drawn.
void TestGraphic::OnPopulateMesh(qv::Ref<VertexHelper> vh)
{
    ++populates;
    Graphic::OnPopulateMesh(vh);
    for (int32_t i = 0; i < extraVertices; ++i)
        vh->AddVertex(TarvoEngine::Vector3{}, TarvoEngine::Color32{255, 255, 255, 255}, TarvoEngine::Vector2{});
}

// Destroys the default material and the mesh that graphics share through static fields. The fields
// are emptied afterwards so that a later test cannot pick up a destroyed object.
void TestGraphic::DestroySharedObjects()
{
    Statics& s = S();
    // Both references are converted to the base object type because an initializer list needs a
    // single element type.
    for (qv::Ref<TarvoEngine::Object> o :
         {qv::Ref<TarvoEngine::Object>(s.s_DefaultMaterial), qv::Ref<TarvoEngine::Object>(s.s_SharedMesh)})
        if (o != nullptr)
            TarvoEngine::Object::DestroyImmediate(o, true);
    s.s_DefaultMaterial = nullptr;
    s.s_SharedMesh = nullptr;
}

// Notes the material it was handed, or "none", and passes it on unchanged unless the test set a
// replacement. With several probes on one object, the names show which material each one received.
qv::Ref<TarvoEngine::Material> ModifierProbe::ModifyRenderMaterial(qv::Ref<TarvoEngine::Material> baseMaterial)
{
    Events().push_back(std::string(label) + " material " +
                       (baseMaterial == nullptr ? std::string("none") : baseMaterial->get_name()->ToUtf8()));
    return replacement.IsNull() ? baseMaterial : replacement;
}

// The two overloads write different words, "legacy-mesh" and "mesh", so the events show which one
// was called.
void ModifierProbe::ModifyMesh(qv::Ref<TarvoEngine::Mesh>)
{
    Events().push_back(std::string(label) + " legacy-mesh");
}

void ModifierProbe::ModifyMesh(qv::Ref<VertexHelper> verts)
{
    Events().push_back(std::string(label) + " mesh " + std::to_string(verts->GetVertexCount()));
}

namespace
{
// Run as the last entry of the assembly list. A new test type needs both its definition above and
// an entry in this list.
qv::Assembly* RegisterUITestAssembly()
{
    qv::Assembly* a = qv::GetOrCreateAssembly("UITest.dll");
    for (qv::TypeInfo* t : {&RecordingLogHandler::s_Type, &Recorder::s_Type, &SubRecorder::s_Type, &ClickOnly::s_Type,
                            &TapRecorder::s_Type, &LayoutGroupProbe::s_Type, &LayoutSizeProbe::s_Type,
                            &FailingClipper::s_Type, &NotingModule::s_Type, &ScriptedInput::s_Type,
                            &ListRaycaster::s_Type, &TestGraphic::s_Type, &ModifierProbe::s_Type, &FilterProbe::s_Type,
                            &ClipTarget::s_Type, &ClipGraphic::s_Type, &TestMaskable::s_Type})
        qv::RegisterType(a, *t);
    return a;
}

// Turns each generated table into a pair of its name and address; the macro is needed only for the
// line below.
#define UI_TEST_TABLE_(Table, Name) {Name, &Table},
const InternalCallTable kUICalls[] = {QV_GENERATED_INTERNAL_CALL_TABLES(UI_TEST_TABLE_)};
#undef UI_TEST_TABLE_
// Base assemblies come before the ones built on them: the class library, the engine, the UI, then
// the test types, which use interfaces of the engine and the UI.
const std::array<ManagedAssemblyEntry, 4> kUIAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterTarvoEngineAssembly},
    {"TarvoEngine.UI.dll", &TarvoEngine::UI::RegisterUIAssembly},
    {"UITest.dll", &RegisterUITestAssembly},
}};
// The first list is empty; the other two carry the internal calls and the assemblies.
const EngineRegistrationLists kUILists = {
    nullptr, 0, kUICalls, std::size(kUICalls), kUIAssemblies.data(), kUIAssemblies.size()};

// The variable exists only so that its initialiser runs before main and adds the class
// registration in time for the world's start. The same goes for the two constants further down.
const bool s_TagManagerClass = AddSuiteClassList(&RegisterClass_TagManager);
// The plain input source reads the engine's axes and buttons.
const bool s_InputManagerClass = AddSuiteClassList(&RegisterClass_InputManager);
// Raycasters report cameras whose depths order their hits; layout walks rect transforms and the
// vertex helper fills meshes.
void RegisterUITestRenderingClasses()
{
    RegisterShaderRuntimeClasses();
    RegisterMeshClasses();
    RegisterRenderingClasses();
    RegisterCameraClasses();
    RegisterUIClasses();
    RegisterTextureClasses();
    RegisterSpriteClasses();
}
const bool s_RenderingClasses = AddSuiteClassList(&RegisterUITestRenderingClasses);

// Runs once per process. Script asset classes are registered before the scripting world starts,
// and the managers are made after it. A manager is created only if its slot is empty, so one that
// the start-up already made is kept.
bool CreateUIWorld()
{
    RegisterScriptAssetClasses();
    ScriptingTest::StartScriptingWorld(kUILists, "tarvo_managed_ui_tests",
                                       {"TarvoEngine.dll", "TarvoEngine.UI.dll", "UITest.dll"});
    InitializeGameBehaviourClass();
    // Holds back console output from here until the function returns, so the set-up does not
    // clutter the test log.
    ConsoleCapture quiet;
    GetMessageHandler().Build();
    if (GetManagerByIndexUnchecked(kTagManager) == nullptr)
        SetManagerByIndex(kTagManager, Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (GetManagerByIndexUnchecked(kInputManager) == nullptr)
        SetManagerByIndex(kInputManager,
                          Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (GetDelayedCallManagerPtr() == nullptr)
        SetManagerByIndex(kDelayedCallManager,
                          Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Tweens read the frame time when their coroutines step.
    if (GetManagerByIndexUnchecked(kTimeManager) == nullptr)
        SetManagerByIndex(kTimeManager,
                          Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    return true;
}
} // namespace

// The static local creates the world on the first call and is skipped afterwards, so all tests in
// the process share one world. Fixtures that override this must call it before touching any engine
// object.
void UIFixture::SetUp()
{
    static const bool created = CreateUIWorld();
    (void)created;
    Events().clear();
    LogLines().clear();
    LogContexts().clear();
    auto* logger = dynamic_cast<TarvoEngine::Logger*>(TarvoEngine::Debug::get_logger().get());
    // A failure here leaves SetUp before the handler is swapped, since without the engine's own
    // logger there is nothing to record through.
    ASSERT_NE(logger, nullptr);
    m_PreviousHandler = logger->get_logHandler();
    logger->set_logHandler(qv::New<RecordingLogHandler>());
}

void UIFixture::TearDown()
{
    // Objects are remembered by instance ID rather than by pointer, because a test may have
    // destroyed one already; its ID then finds nothing and is skipped.
    for (int32_t id : m_Made)
        if (Object* o = InstanceIDToObjectNoLoad(id))
            DestroyGameObjectTree(static_cast<::GameObject*>(o));
    m_Made.clear();
    // Comes after the object trees are gone, so no graphic made through Make still uses the shared
    // material or mesh.
    TestGraphic::DestroySharedObjects();
    // Restored last, so messages logged while the objects are destroyed still go to the recording
    // handler.
    auto* logger = dynamic_cast<TarvoEngine::Logger*>(TarvoEngine::Debug::get_logger().get());
    if (logger != nullptr)
        logger->set_logHandler(m_PreviousHandler);
    m_PreviousHandler = nullptr;
}

// Only objects without a parent are remembered, since destroying a root takes its children along.
// A test that detaches a child made here must destroy that child itself.
qv::Ref<TarvoEngine::GameObject> UIFixture::Make(const char* name, qv::Ref<TarvoEngine::GameObject> parent)
{
    qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(Text(name));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    else
        m_Made.push_back(go->GetInstanceID());
    return go;
}
} // namespace UITest
