/*
 * Does its work once, in Start: it lays out a fixed word, copies the generator's vertices into a
 * mesh, chooses a material by stencil depth and hands both to the object's CanvasRenderer. The
 * stencil material is the one thing kept in a field, from Start until OnDestroy releases it.
 */
#include "Managed/PlayerCheck/TextGeneratorCheck.h"

#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Font.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Managed/TarvoEngine/TextGenerator.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Managed/UI/Rendering/Graphic.h"
#include "Managed/UI/Rendering/MaskQueries.h"
#include "Managed/UI/Rendering/MaskableGraphic.h"
#include "Managed/UI/Rendering/StencilMasking.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

#include <algorithm>

QV_DEFINE_TYPE(PlayerCheck::TextGeneratorCheck, "PlayerCheck", "TextGeneratorCheck")
{
    t.Method<&TextGeneratorCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TextGeneratorCheck::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void TextGeneratorCheck::Start()
{
    using namespace TarvoEngine;
    // A scene that has a camera keeps it, background colour included.
    if (Camera::get_allCamerasCount() == 0)
    {
        qv::Ref<GameObject> cameraObject = GameObject::Create(QV_STR(u"PlayerCheck.TextCamera"));
        qv::Ref<Camera> camera = cameraObject->AddComponent<Camera>();
        camera->set_clearFlags(CameraClearFlags::SolidColor);
        camera->set_backgroundColor(Color{0.0f, 0.0f, 0.0f, 1.0f});
    }

    qv::Ref<Font> font = Resources::GetBuiltinResource<Font>(QV_STR(u"Arial.ttf"));
    qv::Ref<System::String> text = QV_STR(u"Tarvo");
    // Requested before the layout, at the size the settings use, so that the font's texture holds
    // these glyphs when the generator works out their texture coordinates.
    font->RequestCharactersInTexture(text, 24, FontStyle::Normal);
    TextGenerationSettings settings{};
    settings.font = font;
    settings.color = Color{1.0f, 1.0f, 1.0f, 1.0f};
    settings.fontSize = 24;
    settings.lineSpacing = 1.0f;
    settings.scaleFactor = 1.0f;
    settings.textAnchor = TextAnchor::MiddleCenter;
    settings.generationExtents = Vector2{200.0f, 60.0f};
    // The middle of the extents becomes the origin: 200 x 60 spans -100 to 100 across and -30 to
    // 30 up.
    settings.pivot = Vector2{0.5f, 0.5f};
    qv::Ref<TextGenerator> generator = qv::New<TextGenerator>();
    const bool populated = generator->Populate(text, settings);

    // Four vertices a character (the end cursor's last, empty, left out); the mesh draws each as
    // two triangles.
    using System::Collections::Generic::List;
    qv::Ref<List<UIVertex>> vertices = generator->get_verts();
    qv::Ref<List<Vector3>> positions = qv::New<List<Vector3>>();
    qv::Ref<List<Color32>> colors = qv::New<List<Color32>>();
    qv::Ref<List<Vector2>> uv0 = qv::New<List<Vector2>>();
    qv::Ref<List<int32_t>> indices = qv::New<List<int32_t>>();
    // Taking the smaller count keeps every read inside the list: 24 vertices make 6 quads, but
    // with 5 visible characters only 5 are drawn.
    const int32_t quads = std::min(vertices->get_Count() / 4, generator->get_characterCountVisible());
    for (int32_t q = 0; q < quads; ++q)
    {
        // The bounds start inside out, so the first corner replaces all four.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int32_t k = 0; k < 4; ++k)
        {
            const UIVertex v = vertices->get_Item(4 * q + k);
            positions->Add(v.position);
            colors->Add(v.color);
            uv0->Add(v.uv0);
            x0 = std::min(x0, v.position.x);
            x1 = std::max(x1, v.position.x);
            y0 = std::min(y0, v.position.y);
            y1 = std::max(y1, v.position.y);
        }
        // Both triangles share the edge between corners 0 and 2. For q = 2 the indices are 8, 9,
        // 10, 10, 11, 8.
        for (const int32_t i : {0, 1, 2, 2, 3, 0})
            indices->Add(4 * q + i);
        PrintToConsole("TextGeneratorCheck: character %d at (%g, %g, %g, %g)\n", q, x0, y0, x1, y1);
    }
    qv::Ref<Mesh> mesh = Mesh::Create();
    // Vertices go in before the colours, coordinates and indices, which all refer to them by
    // position in the list.
    mesh->SetVertices(positions);
    mesh->SetColors(colors);
    mesh->SetUVs(0, uv0);
    mesh->SetTriangles(indices, 0);

    // Below stencil masks the glyphs draw as a maskable graphic would: the stencil-testing copy of
    // the canvas material (the font's shader has no stencil state), given the font's texture.
    qv::Ref<Texture> glyphs = font->get_material()->get_mainTexture();
    const int32_t depth =
        UI::MaskQueries::CountStencilDepth(get_transform(), UI::MaskQueries::FindSortingRootCanvas(get_transform()));
    // At depth 0 nothing is acquired, the field stays null and the font's own material is used
    // below.
    if (depth > 0)
        m_StencilMaterial =
            UI::MaskableGraphic::AcquireStencilTestMaterial(UI::Graphic::GetDefaultGraphicMaterial(), depth);
    qv::Ref<Material> material = depth > 0 ? m_StencilMaterial : font->get_material();
    qv::Ref<CanvasRenderer> renderer = GetComponent<CanvasRenderer>();
    renderer->SetMesh(mesh);
    // The glyph texture is passed beside the material because the canvas material does not carry
    // the font's.
    renderer->SetMaterial(material, glyphs);
    PrintToConsole("TextGeneratorCheck: populated %s, %d characters drawn, material \"%s\", stencil depth %d\n",
                   populated ? "true" : "false", quads, material->get_name()->ToUtf8().c_str(), depth);
}

void TextGeneratorCheck::OnDestroy()
{
    TarvoEngine::UI::StencilMaterialCache::Release(m_StencilMaterial);
    // Cleared after the release, so that this script cannot give the same reference back twice.
    m_StencilMaterial = nullptr;
}
} // namespace PlayerCheck
