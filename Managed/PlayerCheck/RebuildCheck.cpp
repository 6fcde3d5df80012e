/*
 * Drives a layout rebuild and a graphic rebuild every tenth frame and logs the order in which
 * their callbacks arrive. Update queues both, LateUpdate marks its own place in the sequence, and
 * the canvas registry calls back through RebuildStage and OnGraphicRebuildDone. Start has to run
 * first, since it creates the helper, mesh and texture that BuildQuads uses. Every line carries
 * the frame count, so the lines of LayoutLog and RebuildCheck can be matched.
 */
#include "Managed/PlayerCheck/RebuildCheck.h"

#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/UI/Layout/LayoutRebuildRequest.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::LayoutLog, "PlayerCheck", "LayoutLog")
{
    using namespace TarvoEngine::UI;
    // ILayoutDriver is registered as well, although the class names only the other two as its
    // bases.
    t.Interface<ILayoutSizeSource>().Interface<ILayoutGroupDriver>().Interface<ILayoutDriver>();
}
QV_DEFINE_TYPE(PlayerCheck::RebuildCheck, "PlayerCheck", "RebuildCheck")
{
    using C = PlayerCheck::RebuildCheck;
    t.Interface<TarvoEngine::UI::IRebuildable>();
    t.Method<&C::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&C::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&C::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
namespace
{
using namespace TarvoEngine;

void PrintRebuild(const char* what)
{
    PrintToConsole("RebuildCheck: %d %s\n", Time::get_frameCount(), what);
}

// Returns null when the object or its renderer is missing. Start reports that once, and Update and
// BuildQuads skip a null renderer.
qv::Ref<CanvasRenderer> RendererOf(const char16_t* name)
{
    qv::Ref<GameObject> go = GameObject::Find(System::String::FromUtf16(name));
    return go == nullptr ? nullptr : go->GetComponent<CanvasRenderer>();
}
} // namespace

// Prints the object's name because several objects in the tree carry this same script.
void LayoutLog::Print(const char* call)
{
    PrintToConsole("RebuildCheck: %d %s %s\n", Time::get_frameCount(), get_gameObject()->get_name()->ToUtf8().c_str(),
                   call);
}

void RebuildCheck::Start()
{
    qv::Ref<GameObject> cameraObject = GameObject::Create(QV_STR(u"PlayerCheck.RebuildCamera"));
    qv::Ref<Camera> camera = cameraObject->AddComponent<Camera>();
    camera->set_clearFlags(CameraClearFlags::SolidColor);
    camera->set_backgroundColor(Color{0.0f, 0.0f, 1.0f, 1.0f});
    qv::Ref<GameObject> leaf = GameObject::Find(QV_STR(u"PlayerCheck.RebuildLeaf"));
    m_Leaf = leaf == nullptr ? nullptr : qv::As<RectTransform>(leaf->get_transform());
    m_Red = RendererOf(u"PlayerCheck.RebuildRed");
    m_Green = RendererOf(u"PlayerCheck.RebuildGreen");
    m_Helper = qv::New<UI::VertexHelper>();
    m_Mesh = Mesh::Create();
    // A single white texel leaves the vertex colours unchanged when the material multiplies them
    // by the texture.
    m_White = Texture2D::Create(1, 1, TextureFormat::RGBA32, false);
    qv::Ref<qv::Array<Color>> white = qv::Array<Color>::New(1);
    white->Data()[0] = Color{1, 1, 1, 1};
    m_White->SetPixels(white);
    // SetPixels changes only the copy in main memory; Apply uploads it. The arguments ask for no
    // mipmap update and keep the texture readable.
    m_White->Apply(false, false);
    // Reports the gap but doesn't stop the script, so the queue and stage lines still appear
    // without the quads.
    if (m_Leaf.IsNull() || m_Red.IsNull() || m_Green.IsNull())
        PrintRebuild("missing the layout tree or the quads' renderers");
}

void RebuildCheck::Update()
{
    // The quads show only in a frame whose graphic stage built them.
    if (Time::get_frameCount() % 10 == 1)
        for (qv::Ref<CanvasRenderer> renderer : {m_Red, m_Green})
            if (!renderer.IsNull())
                renderer->Clear();
    // In frame 20 the rebuild is queued, in frame 21 the quads are cleared, and frames 22 to 29 do
    // neither.
    if (Time::get_frameCount() % 10 != 0)
        return;
    UI::LayoutRebuildRequest::RequestRebuild(m_Leaf);
    UI::CanvasRebuildRegistry::RegisterForGraphicRebuild(this);
    m_QueuedThisFrame = true;
    PrintRebuild("queued");
}

void RebuildCheck::LateUpdate()
{
    // The flag limits this line to frames that queued a rebuild. Its place in the log, before or
    // after the stage lines, shows when the rebuild ran relative to LateUpdate.
    if (m_QueuedThisFrame)
        PrintRebuild("late-update");
    m_QueuedThisFrame = false;
}

void RebuildCheck::RebuildStage(UI::CanvasUpdateStage stage)
{
    // Any stage other than BeforeRender is labelled late-before-render. Only BeforeRender builds,
    // so the later stage doesn't fill the mesh a second time.
    PrintRebuild(stage == UI::CanvasUpdateStage::BeforeRender ? "graphic before-render" : "graphic late-before-render");
    if (stage == UI::CanvasUpdateStage::BeforeRender)
        BuildQuads();
}

void RebuildCheck::OnGraphicRebuildDone()
{
    PrintRebuild("graphic done");
}

// Both quads through the one helper and the one mesh: each renderer keeps the mesh as it was set.
void RebuildCheck::BuildQuads()
{
    // The elements sit at the canvas's centre, the screen's centre in pixels.
    const float cx = 0.5f * float(Screen::get_width()), cy = 0.5f * float(Screen::get_height());
    // x and y are the lower left corner in screen pixels.
    struct Quad
    {
        qv::Ref<CanvasRenderer> renderer;
        float x, y;
        Color32 color;
    };
    const Quad quads[] = {{m_Red, 10, 10, Color32{255, 0, 0, 255}}, {m_Green, 60, 10, Color32{0, 255, 0, 255}}};
    // One array serves both quads: the loop rewrites the same fields in all four entries for each.
    qv::Ref<qv::Array<UIVertex>> verts = qv::Array<UIVertex>::New(4);
    for (const Quad& q : quads)
    {
        if (q.renderer.IsNull())
            continue;
        // The corners go round the square from the lower left through the upper left, not in a
        // zigzag.
        const Vector2 corners[4] = {{0, 0}, {0, 40}, {40, 40}, {40, 0}};
        for (int32_t i = 0; i < 4; ++i)
        {
            UIVertex& v = verts->Data()[i];
            // Moves from pixels counted from the lower left to offsets from the centre. On an 800
            // x 600 screen the centre is (400, 300), so red's first corner (10, 10) becomes (-390,
            // -290) and green's third, (100, 50), becomes (-300, -250).
            v.position = Vector3{q.x + corners[i].x - cx, q.y + corners[i].y - cy, 0};
            v.color = q.color;
            v.uv0 = Vector2{corners[i].x / 40, corners[i].y / 40};
            v.normal = UI::VertexHelper::s_DefaultNormal;
            v.tangent = UI::VertexHelper::s_DefaultTangent;
        }
        // Without this the helper would still hold the red quad when the green one is added, and
        // the green renderer would draw both.
        m_Helper->Clear();
        m_Helper->AddQuad(verts);
        m_Helper->FillMesh(m_Mesh);
        q.renderer->SetMesh(m_Mesh);
        q.renderer->SetMaterial(Canvas::GetDefaultCanvasMaterial(), m_White);
    }
    PrintRebuild("quads built");
}
} // namespace PlayerCheck
