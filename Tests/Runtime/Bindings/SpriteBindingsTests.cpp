// Sprite and Sprites.DataUtility through their internal calls: the rect, scale, textures, packing and
// border a script reads, the texture rect a tightly packed sprite refuses, the texture coordinates,
// padding and minimum size, and the null-reference exception of a destroyed sprite.
#include "Managed/TarvoEngine/Sprite.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <string>
#include <vector>

namespace
{
// Initialised before main runs, which puts the class lists in place before a test starts; the bool
// exists to give the call somewhere to run.
const bool s_SpriteTextureClasses = AddSuiteClassList(&RegisterTextureClasses);
const bool s_SpriteClasses = AddSuiteClassList(&RegisterSpriteClasses);

// Runs the sprites on a null graphics device and destroys the native objects a test made once that
// test is over.
class SpriteBindings : public QueryFixture
{
  protected:
    // The body runs before the members are destroyed, so the null device is still installed while
    // the sprites and textures go away.
    ~SpriteBindings() override
    {
        // The destroyed sprite's reference no longer resolves.
        for (const PPtr<Object>& made : m_Made)
            if (Object* object = made.Dereference())
                DestroySingleObject(object);
    }
    // Hands back both sides of one sprite: the native object through the pointer, for setting
    // fields directly, and the managed wrapper as the result, for reading them as a script does.
    qv::Ref<TarvoEngine::Sprite> MakeSprite(Sprite** native)
    {
        *native = static_cast<Sprite*>(Object::Produce(::TypeOf<Sprite>(), 0, kMemBaseObject, kCreateObjectDefault));
        (*native)->ResetDefaults();
        Keep(*native);
        return qv::AsObject<TarvoEngine::Sprite>(GetOrCreateScriptingWrapper(*native));
    }
    // Hides the base fixture's Keep inside this class. It holds a PPtr instead of a raw pointer,
    // so an object the test has already destroyed is skipped at the end.
    void Keep(Object* object) { m_Made.push_back(PPtr<Object>(object)); }
    GfxDeviceNull m_Device;
    // Declared after m_Device, so it is destroyed first and the earlier device is back before the
    // null one disappears.
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    std::vector<PPtr<Object>> m_Made;
};
} // namespace

TEST_F(SpriteBindings, ScriptsReadTheSpritesGeometry)
{
    Sprite* native = nullptr;
    qv::Ref<TarvoEngine::Sprite> sprite = MakeSprite(&native);
    native->m_Rect = Rectf{1, 2, 100, 50};
    native->m_PixelsToUnits = 64.0f;
    native->m_Border = Vector4f(4, 6, 8, 10);
    // An 80 by 40 texture rect inside the 100 by 50 sprite, shifted by 5: the trimmed margins are
    // what the padding below reports.
    native->GetRenderData().textureRect = Rectf{10, 20, 80, 40};
    native->GetRenderData().textureRectOffset = Vector2f(5, 5);

    const TarvoEngine::Rect rect = sprite->get_rect();
    EXPECT_EQ(rect.m_XMin, 1.0f);
    EXPECT_EQ(rect.m_Height, 50.0f);
    EXPECT_EQ(sprite->get_pixelsPerUnit(), 64.0f);
    EXPECT_EQ(sprite->get_border().w, 10.0f);
    EXPECT_TRUE(sprite->get_texture().IsNull());
    EXPECT_TRUE(sprite->get_associatedAlphaSplitTexture().IsNull());
    EXPECT_EQ(sprite->get_textureRect().m_Width, 80.0f);

    using TarvoEngine::Sprites::DataUtility;
    const TarvoEngine::Vector2 minSize = DataUtility::GetMinSize(sprite);
    // The minimum size is the sum of opposite borders: 4 + 8 = 12 across and 6 + 10 = 16 down.
    EXPECT_EQ(minSize.x, 12.0f);
    EXPECT_EQ(minSize.y, 16.0f);
    const TarvoEngine::Vector4 padding = DataUtility::GetPadding(sprite);
    // Left padding is the offset, 5; right padding is what remains of the width, 100 - 80 - 5 =
    // 15.
    EXPECT_EQ(padding.x, 5.0f);
    EXPECT_EQ(padding.z, 15.0f);
    // With no texture there is no size to divide by, and the coordinates span 0 to 1.
    for (const TarvoEngine::Vector4 uv : {DataUtility::GetOuterUV(sprite), DataUtility::GetInnerUV(sprite)})
    {
        EXPECT_EQ(uv.x, 0.0f);
        EXPECT_EQ(uv.w, 1.0f);
    }

    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(::TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->ResetDefaults();
    Keep(texture);
    // Format 4: RGBA32 (the native enum would meet the managed one of the texture tests in a batch).
    ASSERT_TRUE(texture->InitTexture(256, 128, 4, 0, 1, -1, 0));
    native->GetRenderData().texture = texture;
    native->GetRenderData().alphaTexture = texture;
    EXPECT_EQ(sprite->get_texture()->GetInstanceID(), texture->GetInstanceID());
    EXPECT_EQ(sprite->get_associatedAlphaSplitTexture()->GetInstanceID(), texture->GetInstanceID());
    const TarvoEngine::Vector4 outer = DataUtility::GetOuterUV(sprite);
    // Pixels over texture size: the left edge is 10 / 256, and the top edge is (20 + 40) / 128.
    EXPECT_FLOAT_EQ(outer.x, 10.0f / 256);
    EXPECT_FLOAT_EQ(outer.w, 60.0f / 128);
}

TEST_F(SpriteBindings, ATightlyPackedSpriteHasNoTextureRect)
{
    Sprite* native = nullptr;
    qv::Ref<TarvoEngine::Sprite> sprite = MakeSprite(&native);
    // In these cases the lowest bit decides packed, and textureRect raises when that bit is set
    // and the next one is clear: 1 and 5 raise, 3 does not. Value 2 has the second bit alone, so
    // it is neither packed nor refused.
    struct Case
    {
        uint32_t settings;
        bool packed, raises;
    };
    for (const Case c :
         {Case{0, false, false}, Case{1, true, true}, Case{3, true, false}, Case{5, true, true}, Case{2, false, false}})
    {
        native->GetRenderData().settingsRaw = c.settings;
        EXPECT_EQ(sprite->get_packed(), c.packed) << c.settings;
        const std::string text = ManagedExceptionText(qv::Catch([&] { sprite->get_textureRect(); }).get());
        EXPECT_EQ(text, c.raises ? "TarvoException: Sprite is not rectangle-packed. TextureRect is invalid." : "<none>")
            << c.settings;
    }
}

TEST_F(SpriteBindings, ADestroyedSpriteRaises)
{
    Sprite* native = nullptr;
    qv::Ref<TarvoEngine::Sprite> sprite = MakeSprite(&native);
    // The native half is gone after this and `native` must not be used; the managed reference
    // stays and has to raise instead of reading freed memory.
    TarvoEngine::Object::DestroyImmediate(sprite);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { sprite->get_rect(); }).get()), "NullReferenceException: ");
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { TarvoEngine::Sprites::DataUtility::GetMinSize(sprite); }).get()),
              "NullReferenceException: ");
    // A null sprite argument ends in the same exception as a destroyed one.
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { TarvoEngine::Sprites::DataUtility::GetInnerUV(nullptr); }).get()),
              "NullReferenceException: ");
}
