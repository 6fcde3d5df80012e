// The icon renderer: one registration and one light boost however often it is initialised, the
// layer moves with their light masks, an icon render that leaves the examined model shown, and the
// set-up checks.
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Tests/Game/Objects/InventoryTestSupport.h"

namespace GameTest::InventoryItemRendererSuite
{
using Game::InventoryItemRenderer;

// Drives one item's renderer at a time through calls such as Initialise, ShowLayer and RenderIcon,
// then reads the outcome from the engine objects it changes: lamp intensity and culling mask,
// object layers, the icon camera's target. The red and blue items, the manager and the render log
// come from the shared fixture. Two helpers reach the lamp below a renderer and the mask in the
// native light behind it.
class InventoryItemRendererTest : public InventoryFixture
{
  protected:
    static qv::Ref<TarvoEngine::Light> LampOf(const qv::Ref<Game::InventoryItem>& item)
    {
        // Passing true includes inactive children, so the lamp is found even when part of the
        // model is switched off.
        return item->Renderer->get_gameObject()->GetComponentInChildren<TarvoEngine::Light>(true);
    }
    static uint32_t MaskOf(const qv::Ref<TarvoEngine::Light>& light)
    {
        return NativeReceiverOf<::Light>(light).GetLightData().m_CullingMask;
    }
};

TEST_F(InventoryItemRendererTest, InitialiseRegistersAndBoostsTheLightsOnce)
{
    EXPECT_FLOAT_EQ(LampOf(red)->get_intensity(), 3.5f) << "2 x 1.75 at Awake";
    EXPECT_EQ(manager->get_Renderers()->get_Count(), 2);
    EXPECT_FALSE(red->Renderer->IconCamera->get_enabled());
    qv::Ref<TarvoEngine::RenderTexture> icon = red->Renderer->get_Texture();
    ASSERT_TRUE(qv::IsLive(icon.get()));
    EXPECT_EQ(icon->get_width(), 128);
    EXPECT_EQ(icon->get_height(), 128);
    // A second boost would give 3.5 x 1.75 = 6.125, and a second registration would push the count
    // past 2.
    red->Renderer->Initialise();
    red->Renderer->Initialise();
    EXPECT_FLOAT_EQ(LampOf(red)->get_intensity(), 3.5f);
    EXPECT_EQ(manager->get_Renderers()->get_Count(), 2) << "registered once";
    EXPECT_EQ(red->Renderer->get_Texture().get(), icon.get()) << "the texture is made once";
}

TEST_F(InventoryItemRendererTest, ALightsMaskIsItsRenderersLayerAloneAfterEveryMove)
{
    qv::Ref<TarvoEngine::Light> lamp = LampOf(red);
    red->Renderer->ShowLayer();
    EXPECT_TRUE(red->Renderer->IsShown());
    EXPECT_EQ(lamp->get_gameObject()->get_layer(), kShownLayer);
    // Compares the whole mask, so a bit left over from the previous layer fails here as well as a
    // missing one.
    EXPECT_EQ(MaskOf(lamp), 1u << kShownLayer);
    red->Renderer->HideLayer();
    EXPECT_FALSE(red->Renderer->IsShown());
    EXPECT_EQ(lamp->get_gameObject()->get_layer(), kHiddenLayer);
    EXPECT_EQ(MaskOf(lamp), 1u << kHiddenLayer);
}

TEST_F(InventoryItemRendererTest, AnUnknownLayerAssertsNamingItAndMovesNothing)
{
    FailedAsserts asserts;
    // Puts the object on a known layer first, so the last check proves that the refused move left
    // it there.
    red->Renderer->HideLayer();
    red->Renderer->SetLayer(Text("No Such Layer"));
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("No Such Layer"), std::string::npos);
    EXPECT_EQ(red->Renderer->get_gameObject()->get_layer(), kHiddenLayer);
}

TEST_F(InventoryItemRendererTest, AnIconRenderedWhileAnotherItemIsExaminedLeavesThatModelShown)
{
    Game::InventoryManager::AddItem(red, nullptr, true);
    Game::InventoryManager::AddItem(blue, nullptr, true);
    manager->SelectItem(red);
    // Drops the renders caused by adding and selecting, so the log then holds what RenderIcon
    // alone produced.
    Renders().clear();
    blue->Renderer->RenderIcon();
    ASSERT_EQ(Renders().size(), 1u);
    EXPECT_EQ(Renders()[0], "Blue Model") << "the icon's model alone while it renders";
    EXPECT_TRUE(red->Renderer->IsShown());
    EXPECT_FALSE(blue->Renderer->IsShown());
    EXPECT_EQ(blue->Renderer->IconCamera->get_targetTexture().get(), blue->Renderer->get_Texture().get());
    EXPECT_FALSE(blue->Renderer->IconCamera->get_enabled());
}

TEST_F(InventoryItemRendererTest, TheSetUpChecksNameTheObject)
{
    FailedAsserts asserts;
    red->Renderer->CheckSetup();
    EXPECT_EQ(asserts.size(), 0u);
    EXPECT_TRUE(qv::IsLive(red->Renderer->get_ExamineTarget().get()));
    // A wrong layer and a missing camera are two separate problems, hence at least two asserts,
    // and each text must carry the object's name.
    red->Renderer->get_gameObject()->set_layer(3);
    red->Renderer->IconCamera = nullptr;
    red->Renderer->CheckSetup();
    ASSERT_GE(asserts.size(), 2u);
    for (size_t i = 0; i < asserts.size(); ++i)
        EXPECT_NE(asserts[i].find("Red Model"), std::string::npos) << asserts[i];
}
} // namespace GameTest::InventoryItemRendererSuite
