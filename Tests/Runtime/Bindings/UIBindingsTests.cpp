// Canvas, CanvasGroup and CanvasRenderer as a script uses them: the root's values through nested
// canvases, the sorting order cut to 16 bits, the render order of a nested canvas, NaN refused or
// mended, and refused material indices and counts.
#include "Managed/TarvoEngine/UI.h"
#include "Runtime/Bindings/UIBindings.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIModule.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <limits>
#include <vector>

namespace
{
const bool s_UIClasses = AddSuiteClassList(&RegisterUIClasses);

class ManagedCanvases : public QueryFixture
{
  protected:
    template <typename Managed, typename Native> qv::Ref<Managed> Add(GameObject* go, Native** native)
    {
        *native = static_cast<Native*>(AddComponent(*go, ::TypeOf<Native>()));
        return qv::AsObject<Managed>(GetOrCreateScriptingWrapper(*native));
    }
};
} // namespace

TEST_F(ManagedCanvases, NestedCanvasesReadTheRootAndSortOnlyWhenTheyOverride)
{
    GameObject* rootObject = Make("Root");
    Canvas* root = nullptr;
    qv::Ref<TarvoEngine::Canvas> managedRoot = Add<TarvoEngine::Canvas>(rootObject, &root);
    GameObject* nestedObject = Make("Nested", true, rootObject);
    Canvas* nested = nullptr;
    qv::Ref<TarvoEngine::Canvas> managedNested = Add<TarvoEngine::Canvas>(nestedObject, &nested);
    ASSERT_EQ(root, nested->GetParentCanvas());

    EXPECT_TRUE(managedRoot->get_isRootCanvas());
    EXPECT_FALSE(managedNested->get_isRootCanvas());
    EXPECT_EQ(managedRoot.get(), managedNested->get_rootCanvas().get());
    EXPECT_TRUE(managedNested->get_worldCamera().IsNull());
    const int32_t topLevel = static_cast<int32_t>(GetCanvasManagerPtr()->GetTopLevel().size());
    EXPECT_EQ(topLevel, managedNested->get_renderOrder()) << "not in the top-level list";

    managedNested->set_scaleFactor(2.5f);
    EXPECT_EQ(2.5f, managedRoot->get_scaleFactor()) << "the root's";
    managedNested->set_scaleFactor(std::numeric_limits<float>::quiet_NaN());
    managedNested->set_referencePixelsPerUnit(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(2.5f, managedNested->get_scaleFactor());
    EXPECT_EQ(100.0f, managedNested->get_referencePixelsPerUnit());

    managedRoot->set_sortingOrder(70000);
    EXPECT_EQ(static_cast<int16_t>(70000), managedNested->get_sortingOrder()) << "cut to 16 bits, inherited";
    managedNested->set_sortingOrder(3);
    EXPECT_EQ(static_cast<int16_t>(70000), managedNested->get_sortingOrder()) << "ignored without override";
    managedNested->set_overrideSorting(true);
    managedNested->set_sortingOrder(3);
    EXPECT_EQ(3, managedNested->get_sortingOrder());
    EXPECT_LT(managedNested->get_renderOrder(), static_cast<int32_t>(GetCanvasManagerPtr()->GetTopLevel().size()));
}

TEST_F(ManagedCanvases, GroupAlphaFromScriptsIsClampedAndNaNStoresZero)
{
    CanvasGroup* native = nullptr;
    qv::Ref<TarvoEngine::CanvasGroup> group = Add<TarvoEngine::CanvasGroup>(Make("Group"), &native);
    EXPECT_TRUE(group->get_interactable());
    EXPECT_TRUE(group->get_blocksRaycasts());
    EXPECT_FALSE(group->get_ignoreParentGroups());
    for (const auto& [written, stored] :
         {std::pair{1.5f, 1.0f}, std::pair{-2.0f, 0.0f}, std::pair{std::numeric_limits<float>::quiet_NaN(), 0.0f}})
    {
        group->set_alpha(written);
        EXPECT_EQ(stored, group->get_alpha()) << written;
    }
}

TEST_F(ManagedCanvases, RendererColourMaterialsAndRefusedIndices)
{
    CanvasRenderer* native = nullptr;
    qv::Ref<TarvoEngine::CanvasRenderer> renderer = Add<TarvoEngine::CanvasRenderer>(Make("Element"), &native);
    renderer->SetColor(TarvoEngine::Color{0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(0.75f, renderer->GetColor().b);
    renderer->set_materialCount(2);
    EXPECT_EQ(2, renderer->get_materialCount());
    for (const int32_t index : {-1, 2, std::numeric_limits<int32_t>::min()})
    {
        ConsoleCapture console;
        renderer->SetMaterial(nullptr, index);
        EXPECT_NE(std::string::npos, console.Text().find("Failed setting material. Index is out of bounds.")) << index;
    }
    {
        ConsoleCapture console;
        renderer->set_materialCount(-1);
        renderer->set_popMaterialCount(-1);
        EXPECT_EQ(2, renderer->get_materialCount());
        EXPECT_EQ(0, native->GetPopMaterialCount());
    }
    renderer->set_cull(true);
    EXPECT_TRUE(renderer->get_cull());
    EXPECT_EQ(-1, renderer->get_absoluteDepth()) << "no instruction yet";
    renderer->Clear();
    EXPECT_EQ(0, renderer->get_materialCount());
}

TEST_F(ManagedCanvases, WillRenderCanvasesRunsOnceBeforeTheBatchesAndAThrowingHandlerIsLogged)
{
    GameObject* go = Make("Root");
    Canvas* canvas = nullptr;
    Add<TarvoEngine::Canvas>(go, &canvas);
    static Canvas* s_Canvas = nullptr;
    static std::vector<uint16_t> s_FlagsSeen;
    s_Canvas = canvas;
    s_FlagsSeen.clear();
    InstallUIScriptingHooks();
    TarvoEngine::Canvas::S().willRenderCanvases =
        qv::MakeDelegateFromLambda<System::Action<>>([] { s_FlagsSeen.push_back(s_Canvas->GetRenderData().flags); });
    PrepareCanvasesForRender();
    ASSERT_EQ(1u, s_FlagsSeen.size());
    EXPECT_NE(0, s_FlagsSeen[0] & kCanvasHierarchyDirty) << "before the canvas was rebuilt";
    EXPECT_EQ(0, canvas->GetRenderData().flags & kCanvasHierarchyDirty);

    TarvoEngine::Canvas::S().willRenderCanvases =
        qv::MakeDelegateFromLambda<System::Action<>>([] { qv::ThrowInvalidOperation("mesh trouble"); });
    canvas->MarkDirty();
    ConsoleCapture console;
    PrepareCanvasesForRender();
    EXPECT_TRUE(console.Contains("mesh trouble")) << console.Text();
    EXPECT_EQ(0, canvas->GetRenderData().flags & kCanvasHierarchyDirty) << "the canvases still update";
    TarvoEngine::Canvas::S().willRenderCanvases = nullptr;
    SetCanvasWillRenderScriptHook(nullptr);
    EXPECT_FALSE(GetCoreScriptingClasses().sendWillRenderCanvases.IsNull()) << "found by name";
}
