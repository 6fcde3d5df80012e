/*
 * Start builds a textured quad on the element's own CanvasRenderer, sending the vertex data
 * through the UI stream functions and back before it reaches the mesh. Update waits for its second
 * call and then tests two points against the rectangle that Start stored in quad. The element is
 * expected to have both a RectTransform and a CanvasRenderer.
 */
#include "Managed/PlayerCheck/CanvasCheck.h"

#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::CanvasCheck, "PlayerCheck", "CanvasCheck")
{
    t.Field("quad", &CanvasCheck::quad);
    t.Field("clipLeftHalf", &CanvasCheck::clipLeftHalf);
    t.Method<&CanvasCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&CanvasCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
namespace
{
using namespace TarvoEngine;
template <class T> using List = System::Collections::Generic::List<T>;
} // namespace

void CanvasCheck::Start()
{
    qv::Ref<GameObject> cameraObject = GameObject::Create(QV_STR(u"PlayerCheck.CanvasCamera"));
    qv::Ref<Camera> camera = cameraObject->AddComponent<Camera>();
    camera->set_clearFlags(CameraClearFlags::SolidColor);
    camera->set_backgroundColor(Color{0.0f, 0.0f, 1.0f, 1.0f});

    quad = qv::Cast<RectTransform>(get_transform());
    qv::Ref<CanvasRenderer> renderer = GetComponent<CanvasRenderer>();

    // Four corners gathered into six vertices, then split again into the mesh's lists.
    qv::Ref<List<Vector3>> positions = qv::New<List<Vector3>>();
    qv::Ref<List<Color32>> colors = qv::New<List<Color32>>();
    qv::Ref<List<Vector2>> uv0 = qv::New<List<Vector2>>();
    qv::Ref<List<Vector2>> uv1 = qv::New<List<Vector2>>();
    qv::Ref<List<Vector3>> normals = qv::New<List<Vector3>>();
    qv::Ref<List<Vector4>> tangents = qv::New<List<Vector4>>();
    qv::Ref<List<int32_t>> indices = qv::New<List<int32_t>>();
    // The corners go round the edge, in units of the quad's side, so they serve unchanged as
    // texture coordinates.
    const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const Vector2& c : corners)
    {
        // A corner coordinate of 0 lands at -40 and one of 1 at 40, which centres the quad on the
        // element's origin.
        positions->Add(Vector3{80.0f * c.x - 40.0f, 80.0f * c.y - 40.0f, 0.0f});
        colors->Add(Color32{255, 255, 255, 255});
        uv0->Add(c);
        uv1->Add(Vector2{0.0f, 0.0f});
        normals->Add(Vector3{0.0f, 0.0f, -1.0f});
        tangents->Add(Vector4{1.0f, 0.0f, 0.0f, -1.0f});
    }
    // Two triangles, 0-1-2 and 2-3-0, that share the diagonal between corners 0 and 2.
    for (const int32_t i : {0, 1, 2, 2, 3, 0})
        indices->Add(i);
    qv::Ref<List<UIVertex>> vertices = qv::New<List<UIVertex>>();
    CanvasRenderer::CreateUIVertexStream(vertices, positions, colors, uv0, uv1, normals, tangents, indices);
    // The lists that fed the stream take the result back, so the mesh below is built from what
    // came out of the round trip and not directly from the corners.
    CanvasRenderer::SplitUIVertexStreams(vertices, positions, colors, uv0, uv1, normals, tangents, indices);
    qv::Ref<Mesh> mesh = Mesh::Create();
    mesh->SetVertices(positions);
    mesh->SetColors(colors);
    mesh->SetUVs(0, uv0);
    mesh->SetTriangles(indices, 0);

    qv::Ref<Texture2D> texture = Texture2D::Create(4, 4, TextureFormat::RGBA32, false);
    texture->set_filterMode(FilterMode::Point);
    // Texels lie row by row with x running fastest: texel (3, 1) is at index 7, with red 224 and
    // green 96, each divided by 255 because Color holds fractions.
    qv::Ref<qv::Array<Color>> texels = qv::Array<Color>::New(16);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            texels->Data()[4 * y + x] = Color{(64.0f * x + 32.0f) / 255.0f, (64.0f * y + 32.0f) / 255.0f, 0.0f, 1.0f};
    texture->SetPixels(texels);
    texture->Apply(false, false);

    renderer->SetMesh(mesh);
    renderer->SetMaterial(Canvas::GetDefaultCanvasMaterial(), texture);
    // In the canvas's space, where the quad lies at -40..40 on both axes.
    if (clipLeftHalf)
        renderer->EnableRectClipping(Rect{-40.0f, -40.0f, 40.0f, 80.0f});
    PrintToConsole("CanvasCheck: %d vertices, material \"%s\"\n", vertices->Count(),
                   Canvas::GetDefaultCanvasMaterial()->get_name()->ToUtf8().c_str());
}

void CanvasCheck::Update()
{
    // By the second frame the canvas has been placed on the screen (centre (160, 120) at 320 x 240).
    if (++updates != 2 || quad.IsNull())
        return;
    const Rect r = quad->get_rect();
    qv::Ref<qv::Array<Vector3>> world = qv::Array<Vector3>::New(4);
    quad->GetWorldCorners(world);
    // Corners 0 and 2 lie diagonally opposite, so their mean is the centre. For an 80 x 80 quad
    // centred at (160, 120) they are (120, 80) and (200, 160), and the outside point becomes (201,
    // 120).
    const Vector2 centre{(world->Data()[0].x + world->Data()[2].x) / 2, (world->Data()[0].y + world->Data()[2].y) / 2};
    const Vector2 outside{world->Data()[2].x + 1.0f, centre.y};
    // No camera is passed: on an overlay canvas the world corners already are screen positions.
    const bool in = RectTransformUtility::RectangleContainsScreenPoint(quad, centre, nullptr);
    const bool out = RectTransformUtility::RectangleContainsScreenPoint(quad, outside, nullptr);
    PrintToConsole("CanvasCheck: rect %g x %g, centre (%g, %g) inside %s, (%g, %g) inside %s\n", r.m_Width, r.m_Height,
                   centre.x, centre.y, in ? "true" : "false", outside.x, outside.y, out ? "true" : "false");
}
} // namespace PlayerCheck
