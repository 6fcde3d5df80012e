// The remote texture against the loopback https server: the image reaches its object's texture
// widget through a material of its own, with no signature asked for; a failed request, a body that
// is no image or a missing widget shader shows nothing, with one warning; destroyed mid-flight, it
// ends its request and touches nothing; its material and texture go with it.
#include "Game/Core/GameNames.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/UrlTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Game/Core/SignedServerFixture.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace GameTest
{
namespace
{
using Game::UrlTexture;

class UrlTextureTest : public SignedServerFixture
{
  protected:
    void SetUp() override
    {
        SignedServerFixture::SetUp();
        m_Mapper = static_cast<ScriptMapper*>(
            Object::Produce(::TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_MapperSlot.emplace(kScriptMapper, m_Mapper);
        m_Shader = static_cast<Shader*>(Object::Produce(::TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Shader->SetName(Game::Names::kTextureWidgetShader);
        m_Mapper->AddShader(m_Shader->GetInstanceID(), Game::Names::kTextureWidgetShader);
    }
    void TearDown() override
    {
        // The widget's own material goes at the end of a frame.
        if (qv::IsLive(m_Widget.get()))
            TarvoEngine::Object::DestroyImmediate(m_Widget->get_gameObject());
        Frame();
        if (qv::IsLive(m_Own.get()))
            TarvoEngine::Object::DestroyImmediate(m_Own);
        SignedServerFixture::TearDown();
        m_MapperSlot.reset();
        DestroySingleObject(m_Mapper);
        DestroySingleObject(m_Shader);
    }
    // A texture widget beside a remote texture fetching `path`; with `drawn` the widget already
    // shows a texture of its own (so it has a material to copy).
    qv::Ref<UrlTexture> Fetch(const char* path, bool drawn = false)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Remote");
        m_Widget = Add<Game::TextureWidget>(go);
        if (drawn)
        {
            m_Own = TarvoEngine::Texture2D::Create(2, 2);
            m_Widget->set_MainTexture(m_Own);
        }
        m_Before = m_Widget->get_Material();
        // The bare test shader declares no texture: the material is given its slot.
        if (drawn)
            static_cast<::Material*>(GetCachedNativePointer(m_Before.get()))
                ->GetSavedProperties()
                .m_TexEnvs[FastPropertyName("_MainTex")];
        qv::Ref<UrlTexture> remote = Add<UrlTexture>(go);
        remote->url = Url(path);
        return remote;
    }
    qv::Ref<Game::TextureWidget> m_Widget;
    qv::Ref<TarvoEngine::Material> m_Before;
    qv::Ref<TarvoEngine::Texture2D> m_Own;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Shader = nullptr;
    std::optional<ScopedManager> m_MapperSlot;
};

TEST_F(UrlTextureTest, TheImageReachesTheWidgetThroughAMaterialOfItsOwn)
{
    for (const bool drawn : {false, true})
    {
        const size_t before = m_Server->Requests().size();
        LogLines().clear();
        qv::Ref<UrlTexture> remote = Fetch("/banner.png", drawn);
        ASSERT_TRUE(FramesUntil([&] { return !remote->get_Material().IsNull(); })) << drawn;
        qv::Ref<TarvoEngine::Material> material = remote->get_Material();
        EXPECT_TRUE(qv::CompareRefs(m_Widget->get_Material().get(), material.get())) << drawn;
        EXPECT_FALSE(qv::CompareRefs(m_Before.get(), material.get())) << drawn << ": a copy, not the widget's own";
        qv::Ref<TarvoEngine::Texture> shown = remote->get_Texture();
        ASSERT_FALSE(shown.IsNull()) << drawn;
        EXPECT_EQ(shown->get_width(), 4) << drawn;
        EXPECT_TRUE(!drawn || qv::CompareRefs(material->get_mainTexture().get(), shown.get()));
        const std::vector<std::string> asked = Asked();
        EXPECT_EQ(std::vector<std::string>(asked.begin() + long(before), asked.end()),
                  std::vector<std::string>{"/banner.png"})
            << drawn << ": one unsigned request";
        EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());

        // A copy of the widget's material (its texture slot kept), else one of the widget shader.
        EXPECT_EQ(GetCachedNativePointer(material->get_shader().get()), m_Shader) << drawn;

        // Both go with the component.
        TarvoEngine::Object::DestroyImmediate(remote);
        Frame();
        EXPECT_FALSE(qv::IsLive(material.get())) << drawn;
        EXPECT_FALSE(qv::IsLive(shown.get())) << drawn;
    }
}

TEST_F(UrlTextureTest, AFailedRequestOrABodyThatIsNoImageShowsNothingWithOneWarning)
{
    Serve("/page.html", "<html>offline</html>");
    Serve("/cut.png", Png4x4().substr(0, 6));
    struct Case
    {
        const char* path;
        bool shader;
        std::string named;
    };
    const Case cases[] = {
        {"/missing.png", true, m_Server->URL("/missing.png", "https")},
        {"/page.html", true, m_Server->URL("/page.html", "https")},
        {"/cut.png", true, m_Server->URL("/cut.png", "https")},
        {"/empty.sig", true, m_Server->URL("/empty.sig", "https")},
        {"/banner.png", false, Game::Names::kTextureWidgetShader},
    };
    for (const Case& c : cases)
    {
        LogLines().clear();
        if (!c.shader)
            m_MapperSlot.reset();
        qv::Ref<UrlTexture> remote = Fetch(c.path, c.shader);
        ASSERT_TRUE(FramesUntil([&] { return !WarningLines().empty(); })) << c.path;
        for (int i = 0; i < 5; ++i)
            Frame();
        ASSERT_EQ(WarningLines().size(), 1u) << c.path;
        EXPECT_NE(WarningLines()[0].find(c.named), std::string::npos)
            << c.path << ": the warning names " << c.named << ": " << WarningLines()[0];
        EXPECT_TRUE(remote->get_Material().IsNull()) << c.path;
        EXPECT_TRUE(remote->get_Texture().IsNull()) << c.path;
        EXPECT_TRUE(qv::CompareRefs(m_Widget->get_Material().get(), m_Before.get())) << c.path;
        TarvoEngine::Object::DestroyImmediate(remote->get_gameObject());
        Frame();
    }
}

TEST_F(UrlTextureTest, DestroyedMidFlightItEndsItsRequestAndTouchesNothing)
{
    m_Release = false;
    const size_t before = m_Server->Requests().size();
    LogLines().clear();
    qv::Ref<UrlTexture> remote = Fetch("/slow", true);
    ASSERT_TRUE(FramesUntil([&] { return m_Server->Requests().size() == before + 1; }));
    TarvoEngine::Object::Destroy(remote);
    for (int i = 0; i < 10; ++i)
        Frame();
    m_Release = true;
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_TRUE(qv::CompareRefs(m_Widget->get_Material().get(), m_Before.get()));
    EXPECT_TRUE(WarningLines().empty()) << ::testing::PrintToString(WarningLines());
    EXPECT_TRUE(FramesUntil([] { return GetLiveWWWCount() == 0; })) << "the request was disposed";
}
} // namespace
} // namespace GameTest
