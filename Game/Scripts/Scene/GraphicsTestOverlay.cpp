/*
 * Builds a stack of grid layers under its own transform and drives it from text fields and
 * buttons. OnGUI keeps the typed texts as strings; they are parsed when a button calls ApplyHeight
 * or BuildGrids, both through TypedNumber. Start records the screen size that later resolution
 * changes are measured against, so it must run before them. GuiScale ties the height of the GUI
 * rows to the chosen resolution. Hiding is shared between two callbacks: OnGUI counts HiddenTime
 * and Update reads it.
 */
#include "Game/Scripts/Scene/GraphicsTestOverlay.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Text/Number.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdint>
#include <string>

QV_DEFINE_TYPE(Game::GraphicsTestOverlay, "", "GraphicsTestOverlay")
{
    t.Method<&GraphicsTestOverlay::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&GraphicsTestOverlay::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&GraphicsTestOverlay::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
    t.Method<&GraphicsTestOverlay::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

namespace
{
// The typed number when it is one and lies in [low, high]; else one log line naming the field.
bool TypedNumber(const qv::Ref<System::String>& text, int32_t low, int32_t high, const char* field, int32_t& value)
{
    // The null test comes first so that TryParse gets a real string. Both bounds are allowed: for
    // 2..254, "254" passes and "255" is logged. The out value may be written even on failure, so
    // callers use it only after true.
    if (!text.IsNull() && System::Int32::TryParse(text, value) && value >= low && value <= high)
        return true;
    TarvoEngine::Debug::LogWarning(System::String::FromUtf8(std::string(Names::kOverlayInvalid) + field + " \"" +
                                                            Utf8OrEmpty(text) + "\" (" + std::to_string(low) + ".." +
                                                            std::to_string(high) + ")"));
    return false;
}

// Lays out n rows of n vertices in a 5 x 5 square centred on the origin, row 0 at the top. n must
// be at least 2, because the step divides by n - 1: n = 6 gives a step of 1, n = 2 a step of 5
// with just the four corners.
qv::Ref<TarvoEngine::Mesh> GridMesh(int32_t n)
{
    const int32_t count = n * n;
    const float step = 5.0f / static_cast<float>(n - 1);
    auto vertices = qv::Array<Vector3>::New(count);
    auto normals = qv::Array<Vector3>::New(count);
    auto tangents = qv::Array<Vector4>::New(count);
    auto uv = qv::Array<Vector2>::New(count);
    for (int32_t k = 0; k < n; ++k)
        for (int32_t l = 0; l < n; ++l)
        {
            // Row-major order, which the triangle loop below relies on: the vertex under i is i +
            // n.
            const int32_t i = k * n + l;
            (*vertices)[i] = Vector3{-2.5f + static_cast<float>(l) * step, 2.5f - static_cast<float>(k) * step, 0.0f};
            (*normals)[i] = Vector3{0.0f, 0.0f, -1.0f};
            (*tangents)[i] = Vector4{1.0f, 0.0f, 0.0f, 1.0f};
            (*uv)[i] =
                Vector2{static_cast<float>(l) / static_cast<float>(n), static_cast<float>(k) / static_cast<float>(n)};
        }
    // Two triangles, six indices, for each of the (n - 1) x (n - 1) cells. For n = 2 that is 0, 1,
    // 2 and 1, 3, 2. With x to the right and y up both run clockwise, so they face the same way;
    // changing the order of one would turn it over.
    auto triangles = qv::Array<int32_t>::New(6 * (n - 1) * (n - 1));
    int32_t t = 0;
    for (int32_t k = 0; k < n - 1; ++k)
        for (int32_t l = 0; l < n - 1; ++l)
        {
            const int32_t b = k * n + l;
            for (int32_t index : {b, b + 1, b + n, b + 1, b + n + 1, b + n})
                (*triangles)[t++] = index;
        }
    qv::Ref<TarvoEngine::Mesh> mesh = TarvoEngine::Mesh::Create();
    mesh->set_vertices(vertices);
    mesh->set_triangles(triangles);
    mesh->set_normals(normals);
    mesh->set_tangents(tangents);
    mesh->set_uv(uv);
    return mesh;
}
} // namespace

// The start size is taken once and stays the base for the height limits, the width ratio and the
// reset. The shader limit set last is global, so it reaches beyond the grid material.
void GraphicsTestOverlay::Start()
{
    HeightText = System::Int32::ToString(TarvoEngine::Screen::get_height());
    StartWidth = TarvoEngine::Screen::get_width();
    StartHeight = TarvoEngine::Screen::get_height();
    BuildGrids();
    TarvoEngine::Shader::set_globalMaximumLOD(StartShaderLod);
}

void GraphicsTestOverlay::Update()
{
    // HiddenTime is reset by the Hide button and grows in OnGUI. Without the wait, the touch that
    // pressed Hide could bring the overlay straight back.
    if (!Visible && TarvoEngine::Input::get_touchCount() > 0 && HiddenTime > 1.0f)
        Visible = true;
}

// The text field and GUI scale are put back along with the resolution; otherwise the rows would
// keep the size meant for the previous height.
void GraphicsTestOverlay::ResetResolution()
{
    TarvoEngine::Screen::SetResolution(StartWidth, StartHeight, true, kRefreshRate);
    HeightText = System::Int32::ToString(StartHeight);
    GuiScale = 1.0f;
}

// From a start size of 1920 x 1080, typing 540 gives a width of 1920 * 540 / 1080 = 960 and a
// GuiScale of 0.5. The highest height accepted there is 4 * 1080 = 4320.
void GraphicsTestOverlay::ApplyHeight()
{
    int32_t h = 0;
    const int64_t most = static_cast<int64_t>(kMaxHeightFactor) * StartHeight;
    // StartHeight is tested first: it is -1 until Start has run, and it is the divisor below.
    if (StartHeight <= 0 ||
        !TypedNumber(HeightText, kMinHeight, static_cast<int32_t>(most < INT32_MAX ? most : INT32_MAX), "height", h))
        return;
    const int64_t w = static_cast<int64_t>(StartWidth) * h / StartHeight;
    // Integer division can reach 0 on a very narrow screen: 50 x 1000 at height 16 gives 800 /
    // 1000 = 0. Such a width is refused without a log line, before GuiScale changes.
    if (w < 1 || w > INT32_MAX)
        return;
    GuiScale = static_cast<float>(h) / static_cast<float>(StartHeight);
    TarvoEngine::Screen::SetResolution(static_cast<int32_t>(w), h, true, kRefreshRate);
}

void GraphicsTestOverlay::OnGUI()
{
    if (!Visible)
    {
        HiddenTime += TarvoEngine::Time::get_deltaTime();
        return;
    }
    // One row's height, read once per call, so a scale changed by a button below takes effect from
    // the next call. At scale 0.5 a row is 25 pixels and the row at 3 * h starts at 75.
    const float h = GuiScale * 50.0f;
    if (TarvoEngine::GUI::Button(Rect{0, 0, 300, h}, QV_STR(u"Reset resolution")))
        ResetResolution();
    TarvoEngine::GUI::Label(Rect{0, h, 90, h}, QV_STR(u"Height"));
    HeightText = TarvoEngine::GUI::TextField(Rect{90, h, 210, 0.7f * h}, HeightText);
    if (TarvoEngine::GUI::Button(Rect{0, 2 * h, 300, h}, QV_STR(u"Apply height")))
        ApplyHeight();
    TarvoEngine::GUI::Label(Rect{0, 3 * h, 90, h}, QV_STR(u"Grid size"));
    GridSizeText = TarvoEngine::GUI::TextField(Rect{90, 3 * h, 210, h}, GridSizeText);
    TarvoEngine::GUI::Label(Rect{0, 4 * h, 90, h}, QV_STR(u"Layers"));
    LayerCountText = TarvoEngine::GUI::TextField(Rect{90, 4 * h, 210, h}, LayerCountText);
    if (TarvoEngine::GUI::Button(Rect{0, 5 * h, 300, h}, QV_STR(u"Build grids")))
        BuildGrids();
    if (TarvoEngine::GUI::Button(Rect{0, 6 * h, 300, h}, QV_STR(u"Hide")))
    {
        Visible = false;
        HiddenTime = 0.0f;
    }
}

// Removes every child of this transform, not just those named as layers, so nothing else should be
// parented here.
void GraphicsTestOverlay::DestroyLayers()
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // Runs from the last child down, since each immediate destroy takes a child out of the list
    // and would shift the indices after it.
    for (int32_t i = t->get_childCount() - 1; i >= 0; --i)
    {
        qv::Ref<TarvoEngine::GameObject> child = t->GetChild(i)->get_gameObject();
        // The mesh is a separate object made by GridMesh for this one layer, so it is destroyed
        // explicitly, and first, while the filter can still be reached.
        if (qv::Ref<TarvoEngine::MeshFilter> filter = child->GetComponent<TarvoEngine::MeshFilter>();
            qv::IsLive(filter.get()) && qv::IsLive(filter->get_sharedMesh().get()))
            TarvoEngine::Object::DestroyImmediate(filter->get_sharedMesh());
        // At once: a rebuild in the same frame must not count the old layers.
        TarvoEngine::Object::DestroyImmediate(child);
    }
}

void GraphicsTestOverlay::OnDestroy()
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // The children stay in place here and only their meshes are destroyed, so counting upwards is
    // fine.
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        if (qv::Ref<TarvoEngine::MeshFilter> filter = t->GetChild(i)->GetComponent<TarvoEngine::MeshFilter>();
            qv::IsLive(filter.get()) && qv::IsLive(filter->get_sharedMesh().get()))
            TarvoEngine::Object::DestroyImmediate(filter->get_sharedMesh());
}

void GraphicsTestOverlay::BuildGrids()
{
    int32_t n = 0;
    int32_t count = 0;
    // Both numbers are checked before DestroyLayers, so a bad text cannot cost the existing stack.
    // A bad grid size ends the test at once, and the layer count is then not looked at.
    if (!TypedNumber(GridSizeText, kMinGridSize, kMaxGridSize, "grid size", n) ||
        !TypedNumber(LayerCountText, 1, kMaxLayers, "layer count", count))
        return;
    DestroyLayers();
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    for (int32_t j = 0; j < count; ++j)
    {
        qv::Ref<TarvoEngine::GameObject> layer =
            TarvoEngine::GameObject::Create(System::String::FromUtf8(Names::kOverlayLayerName));
        // False keeps the layer's local values instead of its world placement, so the grid follows
        // the overlay's own position, rotation and scale.
        layer->get_transform()->SetParent(t, false);
        layer->get_transform()->set_localPosition(Vector3{0.0f, 0.0f, static_cast<float>(j)});
        qv::Ref<TarvoEngine::MeshFilter> filter = layer->AddComponent<TarvoEngine::MeshFilter>();
        qv::Ref<TarvoEngine::MeshRenderer> renderer = layer->AddComponent<TarvoEngine::MeshRenderer>();
        if (qv::IsLive(GridMaterial.get()))
            renderer->set_material(TarvoEngine::Material::Create(GridMaterial));
        // Each layer gets its own mesh, which lets DestroyLayers destroy one per child. At the
        // limits this makes 64 meshes of 64516 vertices.
        filter->set_sharedMesh(GridMesh(n));
    }
}
} // namespace Game
