/*
 * Puts pictures on top of the camera image by two independent routes: a blit through a material,
 * and a GUI draw. For the blit, Start settles the texture and its aspect first and then builds the
 * material, which takes its texture at creation. Each rendered image goes through CheckResources
 * again, so a shader assigned later still gets its material.
 */
#include "Game/Scripts/Scene/ScreenOverlayEffect.h"

#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::ScreenOverlayEffect, "", "ScreenOverlayEffect")
{
    t.Method<&ScreenOverlayEffect::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ScreenOverlayEffect::CheckResources>("CheckResources");
    t.Method<&ScreenOverlayEffect::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::LogoOverlay, "", "LogoOverlay")
{
    t.Method<&LogoOverlay::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&LogoOverlay::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
qv::Ref<TarvoEngine::Texture2D> LoadOverlayTexture(qv::Ref<System::String> name)
{
    if (name.IsNull())
        return nullptr;
    return qv::As<TarvoEngine::Texture2D>(
        TarvoEngine::Resources::Load(name, TarvoEngine::TypeObjectOf<TarvoEngine::Texture2D>()));
}
} // namespace

float ScreenOverlayEffect::ScreenAspect()
{
    qv::Ref<TarvoEngine::Camera> main = TarvoEngine::Camera::get_main();
    return qv::IsLive(main.get()) ? main->get_aspect() : kWideAspect;
}

void ScreenOverlayEffect::Start()
{
    const float a = ScreenAspect();
    // The tolerance lets a screen just under 3:2 count as wide: 1.495 is 0.005 away and passes,
    // while 1.4 is 0.1 away and takes the narrow texture.
    const bool wide = a > kWideAspect || std::fabs(a - kWideAspect) <= kAspectTolerance;
    overlayTexture = LoadOverlayTexture(wide ? wideTextureName : narrowTextureName);
    textureAspect = wide ? kWideAspect : kNarrowAspect;
    CheckResources();
}

bool ScreenOverlayEffect::CheckResources()
{
    if (qv::IsLive(shader.get()) && material.IsNull())
    {
        material = TarvoEngine::Material::Create(shader);
        // Made at run time: never saved, kept when unreferenced assets are unloaded.
        material->set_hideFlags(static_cast<TarvoEngine::HideFlags>(52));
        material->SetTexture(GraphRuntimeLiterals::FrameTextureProperty(), overlayTexture);
    }
    return qv::IsLive(material.get());
}

void ScreenOverlayEffect::OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                                        qv::Ref<TarvoEngine::RenderTexture> destination)
{
    if (!CheckResources())
    {
        // The plain copy keeps the picture on screen: without it nothing here would write the
        // destination.
        TarvoEngine::Graphics::Blit(source, destination);
        return;
    }
    // Sent for each image, so a changed screen shape reaches the shader, although the texture
    // chosen in Start stays.
    material->SetFloat(GraphRuntimeLiterals::FrameScreenAspectProperty(), ScreenAspect());
    material->SetFloat(GraphRuntimeLiterals::FrameTextureAspectProperty(), textureAspect);
    TarvoEngine::Graphics::Blit(source, destination, material, 0);
}

void LogoOverlay::Awake()
{
    texture = LoadOverlayTexture(GraphRuntimeLiterals::LogoTexture());
}

void LogoOverlay::UpdateRectangle()
{
    qv::Ref<TarvoEngine::Camera> camera = GetComponent<TarvoEngine::Camera>();
    if (!qv::IsLive(camera.get()))
        camera = TarvoEngine::Camera::get_main();
    const float W = qv::IsLive(camera.get()) ? float(camera->get_pixelWidth()) : 0.0f;
    const float H = qv::IsLive(camera.get()) ? float(camera->get_pixelHeight()) : 0.0f;
    const float w = float(texture->get_width()), h = float(texture->get_height());
    // Percentages are of the camera's pixel size: with W 960, a pixel offset of 5 and 10 percent,
    // x0 is 5 + 96 = 101. Right and bottom anchors measure inwards and also subtract the texture's
    // size, since a rectangle starts at its top left: a texture 100 wide then begins at 960 - 101
    // - 100 = 759.
    const float x0 = pixelOffset.x + W * percentOffset.x / 100.0f;
    const float y0 = pixelOffset.y + H * percentOffset.y / 100.0f;
    switch (anchor)
    {
    case kTopLeft:
        rectangle = TarvoEngine::Rect{x0, y0, w, h};
        break;
    case kTopRight:
        rectangle = TarvoEngine::Rect{W - x0 - w, y0, w, h};
        break;
    case kBottomLeft:
        rectangle = TarvoEngine::Rect{x0, H - y0 - h, w, h};
        break;
    case kBottomRight:
        rectangle = TarvoEngine::Rect{W - x0 - w, H - y0 - h, w, h};
        break;
    default:
        rectangle.m_Width = w;
        rectangle.m_Height = h;
        break;
    }
}

void LogoOverlay::OnGUI()
{
    if (!qv::IsLive(texture.get()))
        return;
    // Must follow the texture check, because it reads the texture's size unguarded.
    UpdateRectangle();
    // The GUI colour is shared by later GUI drawing, so it is put back after the draw.
    const TarvoEngine::Color kept = TarvoEngine::GUI::get_color();
    TarvoEngine::GUI::set_color(colour);
    TarvoEngine::GUI::DrawTexture(rectangle, texture);
    TarvoEngine::GUI::set_color(kept);
}
} // namespace Game
