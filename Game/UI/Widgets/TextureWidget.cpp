/*
 * Supplies the panel with one textured quad and the material to draw it with. The material is the
 * one given or, when there is none, one made on demand by get_Material or set_MainTexture and
 * remembered in dynamicMaterial, which marks it as this widget's to destroy. premultipliedState
 * caches the shader name test for OnFill: -1 means not yet known, and set_Shader and set_Material
 * put it back to that. A new texture takes the widget off its panel first and looks for a panel
 * again afterwards.
 */
#include "Game/UI/Widgets/TextureWidget.h"

#include "Game/Core/GameNames.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::TextureWidget, "", "TextureWidget")
{
    constexpr uint32_t kVirtual = qv::kMethodAttrPublic | qv::kMethodAttrVirtual;
    t.Method<&TextureWidget::get_Material>("get_Material", kVirtual);
    t.Method<&TextureWidget::set_Material>("set_Material", kVirtual);
    t.Method<&TextureWidget::get_MainTexture>("get_MainTexture", kVirtual);
    t.Method<&TextureWidget::set_MainTexture>("set_MainTexture", kVirtual);
    t.Method<&TextureWidget::MakePixelPerfect>("MakePixelPerfect", kVirtual);
    t.Method<&TextureWidget::get_KeepMaterial>("get_KeepMaterial", kVirtual);
    t.Method<&TextureWidget::OnFill>("OnFill", kVirtual);
    t.Method<&TextureWidget::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&TextureWidget::get_UVRect>("get_UVRect");
    t.Method<&TextureWidget::set_UVRect>("set_UVRect");
    t.Method<&TextureWidget::get_Shader>("get_Shader");
    t.Method<&TextureWidget::set_Shader>("set_Shader");
    t.Method<&TextureWidget::get_HasDynamicMaterial>("get_HasDynamicMaterial");
    t.Method<&TextureWidget::get_PremultipliedAlpha>("get_PremultipliedAlpha");
}

namespace Game
{
using System::String;
using TarvoEngine::Material;
using TarvoEngine::Shader;

namespace
{
// Not saved in the editor or in builds, and kept by the unloading of unreferenced assets.
constexpr int32_t kDynamicMaterialHideFlags = 52;
} // namespace

void TextureWidget::set_UVRect(TarvoEngine::Rect value)
{
    if (value.m_XMin == uvRect.m_XMin && value.m_YMin == uvRect.m_YMin && value.m_Width == uvRect.m_Width &&
        value.m_Height == uvRect.m_Height)
        return;
    uvRect = value;
    MarkAsChanged();
}

qv::Ref<Shader> TextureWidget::get_Shader()
{
    if (!qv::IsLive(shader.get()))
    {
        // Whatever is found is stored in the field, so later calls skip the search and a material
        // made afterwards uses the same shader.
        if (qv::IsLive(material.get()))
            shader = material->get_shader();
        if (!qv::IsLive(shader.get()))
            shader = Shader::Find(String::FromUtf8(Names::kTextureWidgetShader));
    }
    return shader;
}

void TextureWidget::set_Shader(qv::Ref<Shader> s)
{
    if (qv::CompareRefs(s.get(), shader.get()))
        return;
    shader = s;
    // This changes the material object itself, also when it was given from outside, so whatever
    // else draws with it gets the new shader too.
    if (qv::IsLive(material.get()))
        material->set_shader(s);
    premultipliedState = -1;
}

bool TextureWidget::get_PremultipliedAlpha()
{
    if (premultipliedState == -1)
    {
        // Asking for the material may create it here, as a side effect of the first test. Without
        // a live material or shader the answer is cached as 0.
        qv::Ref<Material> m = get_Material();
        qv::Ref<Shader> s = qv::IsLive(m.get()) ? m->get_shader() : nullptr;
        qv::Ref<String> name = qv::IsLive(s.get()) ? s->get_name() : nullptr;
        premultipliedState =
            name != nullptr && name->Contains(String::FromUtf8(Names::kPremultipliedShaderMarker)) ? 1 : 0;
    }
    return premultipliedState == 1;
}

qv::Ref<Material> TextureWidget::MakeDynamicMaterial(qv::Ref<Shader> s)
{
    // Material's constructor refuses a missing shader.
    if (!qv::IsLive(s.get()))
        return nullptr;
    // The old reference is overwritten without a destroy, so call this only when no made material
    // is in use; both callers first check that material is not live. The hide flags keep the new
    // one from being unloaded, so set_Material or OnDestroy has to destroy it.
    dynamicMaterial = Material::Create(s);
    dynamicMaterial->set_hideFlags(TarvoEngine::HideFlags(kDynamicMaterialHideFlags));
    return dynamicMaterial;
}

qv::Ref<Material> TextureWidget::get_Material()
{
    // A call that comes back in while the material is being made gets the field as it stands
    // instead of starting a second one.
    if (creatingMaterial)
        return material;
    if (!qv::IsLive(material.get()))
    {
        creatingMaterial = true;
        qv::Ref<TarvoEngine::Texture> t = get_MainTexture();
        if (qv::IsLive(t.get()))
        {
            if (!qv::IsLive(shader.get()))
                shader = Shader::Find(String::FromUtf8(Names::kTextureWidgetShader));
            qv::Ref<Material> made = MakeDynamicMaterial(shader);
            if (made)
            {
                made->set_mainTexture(t);
                // The base setter is called directly, so the reset of premultipliedState in this
                // class's own setter is not run.
                Widget::set_Material(made);
                premultipliedState = 0;
            }
        }
        creatingMaterial = false;
    }
    return material;
}

void TextureWidget::set_Material(qv::Ref<Material> m)
{
    // Setting the made material again leaves it alive. Null counts as another material: the made
    // one is destroyed, and the next get_Material builds a new one if there is a texture.
    if (m.get() != dynamicMaterial.get() && qv::IsLive(dynamicMaterial.get()))
    {
        SceneUtil::DestroySafely(dynamicMaterial);
        dynamicMaterial = nullptr;
    }
    Widget::set_Material(m);
    premultipliedState = -1;
}

qv::Ref<TarvoEngine::Texture> TextureWidget::get_MainTexture()
{
    if (qv::IsLive(texture.get()))
        return texture;
    return Widget::get_MainTexture();
}

void TextureWidget::set_MainTexture(qv::Ref<TarvoEngine::Texture> t)
{
    // Must come before the fields change: the panel reference is dropped below, and the widget
    // leaves while it still has its old material and texture.
    if (qv::IsLive(panel.get()) && qv::IsLive(material.get()))
        panel->UnregisterWidget(this);
    if (!qv::IsLive(material.get()))
        material = MakeDynamicMaterial(get_Shader());
    panel = nullptr;
    mainTexture = t;
    texture = t;
    if (qv::IsLive(material.get()))
        material->set_mainTexture(t);
    // A disabled widget stays without a panel here.
    if (get_enabled())
        FindPanel();
}

void TextureWidget::MakePixelPerfect()
{
    qv::Ref<TarvoEngine::Texture> t = get_MainTexture();
    // The scale is the size in pixels of the part shown: a 256 by 128 texture with a uvRect 0.5
    // wide and 1 high gives 128 by 128. The base then works on from that scale.
    if (qv::IsLive(t.get()))
        get_CachedTransform()->set_localScale(TarvoEngine::Vector3{float(t->get_width()) * uvRect.m_Width,
                                                                   float(t->get_height()) * uvRect.m_Height, 1.0f});
    Widget::MakePixelPerfect();
}

void TextureWidget::OnFill(qv::Ref<Vector3List> vertices, qv::Ref<Vector2List> uvs, qv::Ref<Color32List> colors)
{
    TarvoEngine::Color c = colour;
    // The panel's alpha goes in before the premultiply step, so that step works with the faded
    // value: 0.5 on a panel at 0.5 gives 0.25.
    if (qv::IsLive(panel.get()))
        c.a *= panel->get_Alpha();
    if (get_PremultipliedAlpha())
        c = SceneUtil::PremultiplyAlpha(c);
    const TarvoEngine::Color32 c32 = TarvoEngine::Color32::FromColor(c);
    const float x0 = uvRect.get_xMin(), x1 = uvRect.get_xMax(), y0 = uvRect.get_yMin(), y1 = uvRect.get_yMax();
    // A unit quad hanging down and right from the origin, sized by the transform's scale. Corners
    // run top right, bottom right, bottom left, top left; the uvs and colours below must keep the
    // same order and count.
    vertices->Add(TarvoEngine::Vector3{1.0f, 0.0f, 0.0f});
    vertices->Add(TarvoEngine::Vector3{1.0f, -1.0f, 0.0f});
    vertices->Add(TarvoEngine::Vector3{0.0f, -1.0f, 0.0f});
    vertices->Add(TarvoEngine::Vector3{0.0f, 0.0f, 0.0f});
    uvs->Add(TarvoEngine::Vector2{x1, y1});
    uvs->Add(TarvoEngine::Vector2{x1, y0});
    uvs->Add(TarvoEngine::Vector2{x0, y0});
    uvs->Add(TarvoEngine::Vector2{x0, y1});
    for (int k = 0; k < 4; ++k)
        colors->Add(c32);
}

void TextureWidget::OnDestroy()
{
    // A material given from outside is never held in dynamicMaterial, so it outlives the widget.
    if (qv::IsLive(dynamicMaterial.get()))
        SceneUtil::DestroySafely(dynamicMaterial);
    dynamicMaterial = nullptr;
}
} // namespace Game
