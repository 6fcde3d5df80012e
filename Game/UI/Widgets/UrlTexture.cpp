#include "Game/UI/Widgets/UrlTexture.h"

#include "Game/UI/Widgets/TextureWidget.h"
#include "Managed/TarvoEngine/WWW.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::UrlTexture, "", "UrlTexture")
{
    t.Method<&UrlTexture::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&UrlTexture::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace Game
{
qv::Ref<System::Collections::IEnumerator> UrlTexture::Start()
{
    qv::Ref<TarvoEngine::WWW> request = qv::New<TarvoEngine::WWW>(url);
    qv::Ref<System::Object> wait = request;
    co_yield wait;
    texture = request->get_texture();
    qv::Ref<TextureWidget> widget = get_gameObject()->GetComponent<TextureWidget>();
    if (!texture.IsNull() && qv::IsLive(widget.get()))
    {
        qv::Ref<TarvoEngine::Material> own = widget->get_Material();
        material =
            qv::IsLive(own.get())
                ? TarvoEngine::Material::Create(own)
                : TarvoEngine::Material::Create(TarvoEngine::Shader::Find(GraphRuntimeLiterals::TextureWidgetShader()));
        widget->set_Material(material);
        material->set_mainTexture(texture);
        widget->MarkAsChanged();
    }
    request->Dispose();
}

void UrlTexture::OnDestroy()
{
    if (qv::IsLive(material.get()))
        TarvoEngine::Object::Destroy(material);
    if (qv::IsLive(texture.get()))
        TarvoEngine::Object::Destroy(texture);
    material = nullptr;
    texture = nullptr;
}
} // namespace Game
