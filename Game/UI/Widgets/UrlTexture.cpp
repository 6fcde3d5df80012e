/*
 * Start downloads the address in url, waits for the request, checks the body with HoldsImage and
 * only then puts the picture on the widget. The request, material and texture are kept in fields,
 * so that OnDestroy can release whatever Start had reached by then.
 */
#include "Game/UI/Widgets/UrlTexture.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <iterator>

QV_DEFINE_TYPE(Game::UrlTexture, "", "UrlTexture")
{
    t.Method<&UrlTexture::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&UrlTexture::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
namespace L = GraphRuntimeLiterals;

// A null name becomes an empty string, so the warning still appears without an address.
void WarnOn(UrlTexture* self, const qv::Ref<System::String>& text, const qv::Ref<System::String>& name)
{
    GameDebug::Warn(System::String::Concat(text, name.IsNull() ? System::String::Empty() : name), self);
}
} // namespace

bool UrlTexture::HoldsImage(const qv::Ref<TarvoEngine::WWW>& request)
{
    if (request.IsNull() || !System::String::IsNullOrEmpty(request->get_error()))
        return false;
    const qv::Ref<qv::Array<uint8_t>> bytes = request->get_bytes();
    if (bytes.IsNull())
        return false;
    const uint8_t* b = bytes->Data();
    const int32_t n = bytes->Length();
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is tested before the bytes are read, so a short or empty body is refused without
    // reading past its end. Only the opening bytes count: a file cut off later still passes.
    if (n >= int32_t(std::size(kPng)) && std::equal(std::begin(kPng), std::end(kPng), b))
        return true;
    return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

qv::Ref<System::Collections::IEnumerator> UrlTexture::Start()
{
    request = qv::New<TarvoEngine::WWW>(url);
    qv::Ref<System::Object> wait = request;
    co_yield wait;
    qv::Ref<TextureWidget> widget = get_gameObject()->GetComponent<TextureWidget>();
    if (!HoldsImage(request))
        WarnOn(this, L::UrlTextureNoImage(), url);
    else if (qv::IsLive(widget.get()))
    {
        qv::Ref<TarvoEngine::Material> own = widget->get_Material();
        // The shader is looked up only when the widget has no material to copy.
        qv::Ref<TarvoEngine::Shader> shader =
            qv::IsLive(own.get()) ? nullptr : TarvoEngine::Shader::Find(L::TextureWidgetShader());
        if (!qv::IsLive(own.get()) && !qv::IsLive(shader.get()))
            WarnOn(this, L::UrlTextureNoShader(), L::TextureWidgetShader());
        else
        {
            texture = request->get_texture();
            // Works on a copy, so the widget's former material keeps its own texture.
            material =
                qv::IsLive(own.get()) ? TarvoEngine::Material::Create(own) : TarvoEngine::Material::Create(shader);
            widget->set_Material(material);
            material->set_mainTexture(texture);
            // The texture went straight to the material, past the widget, so the widget has to be
            // told.
            widget->MarkAsChanged();
        }
    }
    request->Dispose();
    // Cleared so that OnDestroy does not dispose of the request a second time.
    request = nullptr;
}

void UrlTexture::OnDestroy()
{
    // A request still in flight ends with the component.
    if (!request.IsNull())
        request->Dispose();
    request = nullptr;
    if (qv::IsLive(material.get()))
        TarvoEngine::Object::Destroy(material);
    if (qv::IsLive(texture.get()))
        TarvoEngine::Object::Destroy(texture);
    material = nullptr;
    texture = nullptr;
}
} // namespace Game
