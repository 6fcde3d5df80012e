#pragma once
// One scripting world for the UI library's suites: the class library, the engine assembly with every
// internal call, the UI assembly and "UITest.dll": a receiver that notes every event kind ("<object>
// <event>"), a scripted input source and a raycaster that reports the hits a test gives it. The
// fixture makes scene objects through the managed API, destroys them afterwards and records what the
// managed log writes.
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Managed/UI/Events/EventDispatch.h"
#include "Managed/UI/Events/InputModuleBase.h"
#include "Managed/UI/Events/InputSource.h"
#include "Managed/UI/Events/RaycasterBase.h"
#include "Managed/UI/Layout/LayoutInterfaces.h"
#include "Managed/UI/Rendering/Graphic.h"
#include "Managed/UI/Rendering/MaskableGraphic.h"
#include "Managed/UI/Rendering/ModifierInterfaces.h"
#include "Managed/UI/Rendering/RectClipperRegistry.h"
#include "Managed/UI/Rendering/RectClipping.h"
#include "Platform/Qorvex/Heap.h"
#include "Platform/Qorvex/Runtime.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace UITest
{
// What the receivers noted, in order: "<object> <event>".
std::vector<std::string>& Events();
std::string EventsText();
// Managed log lines: "<type> <text>" (0 error, 2 warning, 3 log); "exception <class>: <message>".
std::vector<std::string>& LogLines();
// The context object of each logged line, in step with LogLines (null when none).
std::vector<TarvoEngine::Object*>& LogContexts();

using namespace TarvoEngine::UI;
using ObjectRef = qv::Ref<TarvoEngine::GameObject>;

// Receives every kind and notes it; `throwOn` names an event it fails on after noting it; the hook
// runs on every event after the note (empty: nothing).
class Recorder : public TarvoEngine::GameBehaviour,
                 public IPointerEnterReceiver,
                 public IPointerExitReceiver,
                 public IPointerDownReceiver,
                 public IPointerUpReceiver,
                 public IPointerClickReceiver,
                 public IPotentialDragReceiver,
                 public IBeginDragReceiver,
                 public IDragReceiver,
                 public IEndDragReceiver,
                 public IDropReceiver,
                 public IScrollReceiver,
                 public IUpdateSelectedReceiver,
                 public ISelectReceiver,
                 public IDeselectReceiver,
                 public IMoveReceiver,
                 public ISubmitReceiver,
                 public ICancelReceiver
{
    QV_CLASS(Recorder, TarvoEngine::GameBehaviour)
  public:
    Recorder() = default;
    void OnPointerEntered(qv::Ref<PointerEvent> e) override { Note("enter", e); }
    void OnPointerExited(qv::Ref<PointerEvent> e) override { Note("exit", e); }
    void OnPointerPressed(qv::Ref<PointerEvent> e) override { Note("down", e); }
    void OnPointerReleased(qv::Ref<PointerEvent> e) override { Note("up", e); }
    void OnPointerClicked(qv::Ref<PointerEvent> e) override;
    void OnPotentialDrag(qv::Ref<PointerEvent> e) override { Note("potential-drag", e); }
    void OnDragStarted(qv::Ref<PointerEvent> e) override { Note("begin-drag", e); }
    void OnDragged(qv::Ref<PointerEvent> e) override { Note("drag", e); }
    void OnDragEnded(qv::Ref<PointerEvent> e) override { Note("end-drag", e); }
    void OnDropped(qv::Ref<PointerEvent> e) override { Note("drop", e); }
    void OnScrolled(qv::Ref<PointerEvent> e) override { Note("scroll", e); }
    void OnSelectedUpdate(qv::Ref<UIEventData> e) override { Note("update-selected", e); }
    void OnSelected(qv::Ref<UIEventData> e) override { Note("select", e); }
    void OnDeselected(qv::Ref<UIEventData> e) override { Note("deselect", e); }
    void OnMoved(qv::Ref<MoveEventData> e) override;
    void OnSubmitted(qv::Ref<UIEventData> e) override { Note("submit", e); }
    void OnCancelled(qv::Ref<UIEventData> e) override { Note("cancel", e); }

    const char* throwOn = nullptr;
    // Marks every update-selected record used.
    bool useUpdate = false;
    std::function<void(Recorder&, const char* event, qv::Ref<UIEventData> e)>* hook = nullptr;

  private:
    void Note(const char* event, qv::Ref<UIEventData> e);
};

// A receiver through its base class only.
class SubRecorder : public Recorder
{
    QV_CLASS(SubRecorder, Recorder)
  public:
    SubRecorder() = default;
};

// Only the click kind.
class ClickOnly : public TarvoEngine::GameBehaviour, public IPointerClickReceiver
{
    QV_CLASS(ClickOnly, TarvoEngine::GameBehaviour)
  public:
    ClickOnly() = default;
    void OnPointerClicked(qv::Ref<PointerEvent>) override;
};

// Only the kinds a tap target takes: enter, exit, down, up, click and drop.
class TapRecorder : public TarvoEngine::GameBehaviour,
                    public IPointerEnterReceiver,
                    public IPointerExitReceiver,
                    public IPointerDownReceiver,
                    public IPointerUpReceiver,
                    public IPointerClickReceiver,
                    public IDropReceiver
{
    QV_CLASS(TapRecorder, TarvoEngine::GameBehaviour)
  public:
    TapRecorder() = default;
    void OnPointerEntered(qv::Ref<PointerEvent>) override { Note("enter"); }
    void OnPointerExited(qv::Ref<PointerEvent>) override { Note("exit"); }
    void OnPointerPressed(qv::Ref<PointerEvent>) override { Note("down"); }
    void OnPointerReleased(qv::Ref<PointerEvent>) override { Note("up"); }
    void OnPointerClicked(qv::Ref<PointerEvent> e) override;
    void OnDropped(qv::Ref<PointerEvent>) override { Note("drop"); }

  private:
    void Note(const std::string& event);
};

// A layout group that notes its calls ("<object> gather-h", "apply-v", ...) and reports the sizes
// set on it.
class LayoutGroupProbe : public TarvoEngine::GameBehaviour, public ILayoutSizeSource, public ILayoutGroupDriver
{
    QV_CLASS(LayoutGroupProbe, TarvoEngine::GameBehaviour)
  public:
    LayoutGroupProbe() = default;
    void GatherHorizontalSizes() override { Note("gather-h"); }
    void GatherVerticalSizes() override { Note("gather-v"); }
    void ApplyHorizontalLayout() override { Note("apply-h"); }
    void ApplyVerticalLayout() override { Note("apply-v"); }
    float MinWidth() override { return minWidth; }
    float PreferredWidth() override { return preferredWidth; }
    float FlexibleWidth() override { return -1; }
    float MinHeight() override { return -1; }
    float PreferredHeight() override { return -1; }
    float FlexibleHeight() override { return -1; }
    int32_t LayoutPriority() override { return priority; }
    float minWidth = -1;
    float preferredWidth = -1;
    int32_t priority = 0;

  private:
    void Note(const char* call);
};

// Only a size source, for the size queries.
class LayoutSizeProbe : public TarvoEngine::GameBehaviour, public ILayoutSizeSource
{
    QV_CLASS(LayoutSizeProbe, TarvoEngine::GameBehaviour)
  public:
    LayoutSizeProbe() = default;
    void GatherHorizontalSizes() override {}
    void GatherVerticalSizes() override {}
    float MinWidth() override { return minWidth; }
    float PreferredWidth() override { return preferredWidth; }
    float FlexibleWidth() override { return -1; }
    float MinHeight() override { return -1; }
    float PreferredHeight() override { return -1; }
    float FlexibleHeight() override { return -1; }
    int32_t LayoutPriority() override { return priority; }
    float minWidth = -1;
    float preferredWidth = -1;
    int32_t priority = 0;
};

// A clipper component that fails every clipping pass.
class FailingClipper : public TarvoEngine::GameBehaviour, public IRectClipper
{
    QV_CLASS(FailingClipper, TarvoEngine::GameBehaviour)
  public:
    FailingClipper() = default;
    void ApplyClipping() override;
};

// A module that notes what the event system asks of it ("<object> <call>").
class NotingModule : public InputModuleBase
{
    QV_CLASS(NotingModule, InputModuleBase)
  public:
    NotingModule() = default;
    void ProcessFrame() override { Note("process"); }
    bool WantsActivation() override { return wants && InputModuleBase::WantsActivation(); }
    bool IsSupported() override { return supported; }
    void OnActivate() override { Note("activate"); }
    void OnDeactivate() override { Note("deactivate"); }
    void TickModule() override { ++ticks; }

    const char* label = "module";
    bool wants = true;
    bool supported = true;
    int32_t ticks = 0;

  private:
    void Note(const char* call);
};

// Input as the test sets it for the next frame.
class ScriptedInput : public InputSource
{
    QV_CLASS(ScriptedInput, InputSource)
  public:
    ScriptedInput() = default;
    bool IsMousePresent() override { return mousePresent; }
    bool GetMouseButtonDown(int32_t b) override { return b >= 0 && b < 3 && mouseDown[b]; }
    bool GetMouseButtonUp(int32_t b) override { return b >= 0 && b < 3 && mouseUp[b]; }
    bool GetMouseButton(int32_t b) override { return b >= 0 && b < 3 && mouseHeld[b]; }
    TarvoEngine::Vector2 GetMousePosition() override { return mousePosition; }
    TarvoEngine::Vector2 GetMouseScrollDelta() override { return TarvoEngine::Vector2(); }
    bool IsTouchSupported() override { return touchSupported; }
    int32_t GetTouchCount() override { return touchCount; }
    TarvoEngine::Touch GetTouch(int32_t i) override { return touches[i]; }
    float GetAxisRaw(qv::Ref<System::String> axis) override;
    bool GetButtonDown(qv::Ref<System::String> button) override;
    // Clears the buttons that go down or up in one frame.
    void NextFrame();
    // One touch this frame (phase as the engine numbers it).
    void Touch(int32_t finger, float x, float y, TarvoEngine::TouchPhase phase);

    bool mousePresent = false;
    bool touchSupported = true;
    bool mouseDown[3] = {};
    bool mouseUp[3] = {};
    bool mouseHeld[3] = {};
    TarvoEngine::Vector2 mousePosition;
    int32_t touchCount = 0;
    TarvoEngine::Touch touches[4] = {};
    float horizontal = 0;
    float vertical = 0;
    bool horizontalDown = false;
    bool verticalDown = false;
    bool submitDown = false;
    bool cancelDown = false;
};

// Hits the objects it is given whose rectangle holds the pointer, in the order given.
class ListRaycaster : public RaycasterBase
{
    QV_CLASS(ListRaycaster, RaycasterBase)
  public:
    ListRaycaster() = default;
    void Raycast(qv::Ref<PointerEvent> pointer, qv::Ref<RaycastResultList> results) override;
    qv::Ref<TarvoEngine::Camera> GetEventCamera() override { return camera; }
    int32_t get_sortOrderPriority() override
    {
        return hasPriority ? sortPriority : RaycasterBase::get_sortOrderPriority();
    }
    // Objects and their screen rectangles (x0, y0, x1, y1), in the order they are reported; with
    // no rectangle set every object is hit.
    void AddTarget(qv::Ref<TarvoEngine::GameObject> go, float x0 = -1e9f, float y0 = -1e9f, float x1 = 1e9f,
                   float y1 = 1e9f);

    qv::Ref<TarvoEngine::Camera> camera;
    qv::Ref<RaycastResultList> hits = qv::New<RaycastResultList>();
    qv::Ref<qv::Array<float>> rects = qv::Array<float>::New(32);
    bool hasPriority = false;
    int32_t sortPriority = 0;
};

// A graphic with the default quad, or `extraVertices` more vertices than that (to meet the helper's
// limit); counts its populates.
class TestGraphic : public Graphic
{
    QV_CLASS(TestGraphic, Graphic)
  public:
    TestGraphic() = default;
    using Graphic::OnPopulateMesh;
    void OnPopulateMesh(qv::Ref<VertexHelper> vh) override;
    // As if no graphic had been enabled yet.
    static void ForgetWhiteTexture() { S().s_WhiteTexture = nullptr; }
    // Destroys the default material and the shared mesh the graphics made (made again on use).
    static void DestroySharedObjects();
    int32_t populates = 0;
    int32_t extraVertices = 0;
};

// A material and mesh modifier that notes what it is given ("<label> material <name>", "<label>
// mesh <vertices>", "<label> legacy-mesh") and answers `replacement` when it is set.
class ModifierProbe : public TarvoEngine::GameBehaviour, public IRenderMaterialModifier, public IMeshModifier
{
    QV_CLASS(ModifierProbe, TarvoEngine::GameBehaviour)
  public:
    ModifierProbe() = default;
    qv::Ref<TarvoEngine::Material> ModifyRenderMaterial(qv::Ref<TarvoEngine::Material> baseMaterial) override;
    void ModifyMesh(qv::Ref<TarvoEngine::Mesh> mesh) override;
    void ModifyMesh(qv::Ref<VertexHelper> verts) override;
    const char* label = "modifier";
    qv::Ref<TarvoEngine::Material> replacement;
};

// A raycast filter that answers `accept` and counts the questions.
class FilterProbe : public TarvoEngine::GameBehaviour, public TarvoEngine::IRaycastLocationFilter
{
    QV_CLASS(FilterProbe, TarvoEngine::GameBehaviour)
  public:
    FilterProbe() = default;
    bool IsLocationValid(TarvoEngine::Vector2, qv::Ref<TarvoEngine::Camera>) override
    {
        ++asked;
        return accept;
    }
    bool accept = true;
    int32_t asked = 0;
};

// A private field of a managed object, by name (the test asserts it exists).
template <class T> T& FieldOf(System::Object* object, const qv::TypeInfo& type, const char* name)
{
    const qv::FieldInfo* field = type.FindField(name);
    EXPECT_NE(field, nullptr) << name;
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + field->offset);
}

// Points a module at an input source (the field no library code sets).
void SetInputOverride(qv::Ref<InputModuleBase> module, qv::Ref<InputSource> input);

// The unscaled clock the modules read, moved by the test.
float& Now();

// A rectangular clipping target that notes every call: "<object> apply|cull x y w h valid" and
// "<object> refresh"; `failApply` makes ApplyClipRect throw after the note.
class ClipTarget final : public TarvoEngine::GameBehaviour, public IRectClippable
{
    QV_CLASS(ClipTarget, TarvoEngine::GameBehaviour)
  public:
    ClipTarget() = default;
    qv::Ref<TarvoEngine::GameObject> GetClippableObject() override { return get_gameObject(); }
    void RefreshClipping() override;
    qv::Ref<TarvoEngine::RectTransform> GetClippableRect() override;
    void CullToClipRect(TarvoEngine::Rect r, bool valid) override { Note("cull", r, valid); }
    void ApplyClipRect(TarvoEngine::Rect r, bool valid) override;
    bool failApply = false;

  private:
    void Note(const char* what, TarvoEngine::Rect r, bool valid);
};

// A graphic that is a clipping target, noting as ClipTarget does ("<object> cull ..." and so on).
class ClipGraphic final : public Graphic, public IRectClippable
{
    QV_CLASS(ClipGraphic, Graphic)
  public:
    ClipGraphic() = default;
    qv::Ref<TarvoEngine::GameObject> GetClippableObject() override { return get_gameObject(); }
    void RefreshClipping() override {}
    qv::Ref<TarvoEngine::RectTransform> GetClippableRect() override { return GetRectTransform(); }
    void CullToClipRect(TarvoEngine::Rect r, bool valid) override;
    void ApplyClipRect(TarvoEngine::Rect r, bool valid) override;
};

// A maskable graphic that draws the plain quad, with its stencil and cull state open to tests.
class TestMaskable final : public MaskableGraphic
{
    QV_CLASS(TestMaskable, MaskableGraphic)
  public:
    TestMaskable() = default;
    using MaskableGraphic::ApplyCullState;
    using MaskableGraphic::GetRootCanvasRect;
    void SetStencilDepthForTest(int32_t depth)
    {
        m_StencilDepth = depth;
        m_RecalculateStencil = false;
    }
    qv::Ref<TarvoEngine::Material> HeldStencilMaterial() { return m_StencilMaterial; }
};

class UIFixture : public ::testing::Test
{
  public:
    static void* operator new(size_t size)
    {
        qv::Start();
        return qv::Heap::AllocRoot(size);
    }
    static void operator delete(void* block) { qv::Heap::FreeRoot(block); }

  protected:
    void SetUp() override;
    void TearDown() override;
    // A scene object (destroyed after the test), optionally under a parent.
    qv::Ref<TarvoEngine::GameObject> Make(const char* name, qv::Ref<TarvoEngine::GameObject> parent = nullptr);
    template <class T> qv::Ref<T> Add(qv::Ref<TarvoEngine::GameObject> go) { return go->AddComponent<T>(); }
    static qv::Ref<System::String> Text(const char* s) { return System::String::FromUtf8(s); }

  private:
    std::vector<int32_t> m_Made;
    qv::Ref<TarvoEngine::ILogHandler> m_PreviousHandler;
};
} // namespace UITest
