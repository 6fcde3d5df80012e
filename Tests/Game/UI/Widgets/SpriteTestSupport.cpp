/*
 * Builds textures, shaders, materials and atlases for the sprite and texture widget tests, as
 * native objects handed out through their scripting wrappers. FrameAtlas chains the smaller
 * helpers: a named shader and a 64 x 64 texture become a material, and an atlas component takes
 * that material before its three records are added. Each texture made here is noted in m_Textures,
 * and TearDown destroys them after the base fixture's own teardown.
 */
#include "Tests/Game/UI/Widgets/SpriteTestSupport.h"

#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"

namespace GameTest
{
void SpriteFixture::TearDown()
{
    // With the panel reference gone, UnderPanel would build a new one. The textures stay alive
    // until the base teardown has run.
    panel = nullptr;
    WidgetFixture::TearDown();
    for (::Texture2D* t : m_Textures)
        DestroySingleObject(t);
    m_Textures.clear();
}

qv::Ref<TarvoEngine::Shader> SpriteFixture::NamedShader(const char* name)
{
    ::Shader* s = m_Mapper->FindShaderByName(name);
    // A name the mapper already knows is reused, so a shader is added only when the lookup finds
    // none.
    if (s == nullptr)
        s = AddShader(name);
    return qv::AsObject<TarvoEngine::Shader>(GetOrCreateScriptingWrapper(s));
}

qv::Ref<TarvoEngine::Texture2D> SpriteFixture::Texture(int32_t width, int32_t height)
{
    auto* texture =
        static_cast<::Texture2D*>(Object::Produce(TypeOf<::Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0);
    m_Textures.push_back(texture);
    return qv::AsObject<TarvoEngine::Texture2D>(GetOrCreateScriptingWrapper(texture));
}

qv::Ref<TarvoEngine::Material> SpriteFixture::MaterialWith(qv::Ref<TarvoEngine::Shader> shader,
                                                           qv::Ref<TarvoEngine::Texture> texture)
{
    qv::Ref<TarvoEngine::Material> m = TarvoEngine::Material::Create(shader);
    auto* native = static_cast<::Material*>(GetCachedNativePointer(m.get()));
    m_Materials.push_back(native);
    // Indexing is not a no-op: it inserts an empty _MainTex entry, and this has to come before the
    // texture is assigned.
    native->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")];
    if (texture)
        m->set_mainTexture(texture);
    return m;
}

qv::Ref<Game::WidgetAtlas> SpriteFixture::Atlas(const char* name)
{
    return Make(name)->AddComponent<Game::WidgetAtlas>();
}

qv::Ref<Game::AtlasSprite> SpriteFixture::Record(const char* name, TarvoEngine::Rect outer, TarvoEngine::Rect inner)
{
    qv::Ref<Game::AtlasSprite> s = qv::New<Game::AtlasSprite>();
    // A null name stays a null string instead of turning into an empty one.
    s->name = name == nullptr ? nullptr : System::String::FromUtf8(name);
    s->outerRect = outer;
    s->innerRect = inner;
    return s;
}

qv::Ref<Game::WidgetAtlas> SpriteFixture::FrameAtlas(const char* shaderName)
{
    qv::Ref<Game::WidgetAtlas> atlas = Atlas("Atlas");
    atlas->set_Material(MaterialWith(NamedShader(shaderName), Texture(64, 64)));
    atlas->sprites->Add(Record("frame", TarvoEngine::Rect{0, 0, 16, 16}, TarvoEngine::Rect{4, 4, 8, 8}));
    atlas->sprites->Add(Record("dot", TarvoEngine::Rect{20, 0, 15, 9}, TarvoEngine::Rect{20, 0, 15, 9}));
    qv::Ref<Game::AtlasSprite> turned =
        Record("turned", TarvoEngine::Rect{40, 0, 8, 4}, TarvoEngine::Rect{40, 0, 8, 4});
    // A rotated record is measured with its sides swapped: this 8 x 4 one makes a widget 4 wide
    // and 8 high.
    turned->rotated = true;
    atlas->sprites->Add(turned);
    return atlas;
}
} // namespace GameTest
