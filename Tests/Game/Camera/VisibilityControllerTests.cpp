// The visibility controller: its own renderer or a subtree, nested controllers following a parent's
// hiding and returning to their own request, a receiver taking its renderer over, the cached
// effective visibility and the saved record.
#include "Game/Camera/VisibilityController.h"
#include "Game/Scripts/Scene/VisibilityMessage.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Camera/VisibilityVeto.h"
#include "Tests/Game/PuzzleTestSupport.h"

namespace VisibilityControllerTests
{
using Game::VisibilityController;
using TarvoEngine::GameObject;
using TarvoEngine::MeshRenderer;

using GameTest::VisibilityVeto;

class VisibilityControllerTest : public GameTest::GameFixture
{
  protected:
    // A null parent leaves the object at the root. Without a renderer the object must not be
    // passed to Shown, which uses the component without a check.
    qv::Ref<GameObject> Child(const char* name, const qv::Ref<GameObject>& parent, bool renderer = true)
    {
        qv::Ref<GameObject> go = Make(name);
        if (parent)
            go->get_transform()->SetParent(parent->get_transform(), false);
        if (renderer)
            Add<MeshRenderer>(go);
        return go;
    }
    static bool Shown(const qv::Ref<GameObject>& go) { return go->GetComponent<MeshRenderer>()->get_enabled(); }
};

// The nested object's own renderer is in both controllers' lists, but the leaf below it belongs to
// the inner one alone. Hiding through the outer controller can therefore reach that leaf only if
// the inner one follows its parent.
TEST_F(VisibilityControllerTest, AParentHideHidesANestedControllerAndItsShowRestoresTheChildsRequest)
{
    qv::Ref<GameObject> top = Child("Top", nullptr);
    qv::Ref<GameObject> leaf = Child("Leaf", top);
    qv::Ref<GameObject> nestedObject = Child("Nested", top);
    qv::Ref<GameObject> nestedLeaf = Child("Nested Leaf", nestedObject);
    qv::Ref<VisibilityController> outer = Add<VisibilityController>(top);
    outer->includeChildren = true;
    qv::Ref<VisibilityController> inner = Add<VisibilityController>(nestedObject);
    inner->includeChildren = true;
    outer->Start();
    inner->Start();
    EXPECT_EQ(outer->get_Renderers()->get_Count(), 3) << "top, leaf and the nested object's own";
    EXPECT_EQ(inner->get_Renderers()->get_Count(), 2);

    outer->SetVisible(false);
    for (const auto& go : {top, leaf, nestedObject, nestedLeaf})
        EXPECT_FALSE(Shown(go)) << go->get_name()->ToUtf8();
    // The request and the effective state are separate: the parent's hiding changes what is shown
    // but not what the child asked for, so showing the parent can restore it.
    EXPECT_TRUE(inner->get_Requested()) << "the child still wants to show";
    outer->SetVisible(true);
    for (const auto& go : {top, leaf, nestedObject, nestedLeaf})
        EXPECT_TRUE(Shown(go)) << go->get_name()->ToUtf8();

    // The child's own request is now to hide, so a full hide and show of the parent must end with
    // the nested leaf still hidden.
    inner->SetVisible(false);
    outer->SetVisible(false);
    outer->SetVisible(true);
    EXPECT_FALSE(Shown(nestedLeaf)) << "a hidden child stays hidden";
    EXPECT_TRUE(Shown(leaf));

    inner->followParent = false;
    inner->SetVisible(true);
    outer->SetVisible(false);
    // The nested leaf is the one to check, since the nested object's own renderer is also in the
    // outer list.
    EXPECT_TRUE(Shown(nestedLeaf)) << "not following: untouched";
}

TEST_F(VisibilityControllerTest, AReceiverThatMarksTheMessageHandledKeepsItsRenderer)
{
    qv::Ref<GameObject> top = Child("Top", nullptr);
    qv::Ref<GameObject> kept = Child("Kept", top);
    // Added before the controller starts and hides, so the receiver is in place when the message
    // goes out.
    Add<VisibilityVeto>(kept);
    qv::Ref<VisibilityController> controller = Add<VisibilityController>(top);
    controller->includeChildren = true;
    controller->Start();
    controller->SetVisible(false);
    EXPECT_FALSE(Shown(top));
    EXPECT_TRUE(Shown(kept));
    // The handled message spares one renderer only; the controller itself still counts as hidden.
    EXPECT_FALSE(controller->IsVisible());
}

TEST_F(VisibilityControllerTest, StartAppliesTheCachedEffectiveValueAndTheRecordRoundTrips)
{
    qv::Ref<GameObject> top = Child("Top", nullptr, false);
    qv::Ref<GameObject> below = Child("Below", top);
    qv::Ref<VisibilityController> parent = Add<VisibilityController>(top);
    // Written to the field without a Start or SetVisible on the parent, so the child has to read
    // the setting itself when it starts.
    parent->visible = false;
    parent->includeChildren = true;
    GameTest::FailedAsserts failed;
    qv::Ref<VisibilityController> lone = Add<VisibilityController>(Child("No Renderer", nullptr, false));
    lone->Start();
    EXPECT_EQ(failed.size(), 1u) << "a controller without a renderer is asserted";
    qv::Ref<VisibilityController> child = Add<VisibilityController>(below);
    child->Start();
    EXPECT_FALSE(Shown(below)) << "hidden by the parent's setting";
    EXPECT_TRUE(child->get_Requested());
    // Again a plain field write, which notifies nobody. The child keeps the value computed at its
    // start until something sets it anew.
    parent->visible = true;
    EXPECT_FALSE(child->IsEffectivelyVisible()) << "computed once";

    qv::Ref<Game::VisibilityControllerState> record = qv::As<Game::VisibilityControllerState>(child->CreateState());
    child->SaveState(record);
    EXPECT_FALSE(record->shown);
    EXPECT_TRUE(record->requested);
    // Moves the child away from the saved state first, so that the load has something to undo.
    child->SetVisible(true);
    child->LoadState(record, 0);
    // The parent's field now says visible, so a load that worked the state out again would show
    // the renderer. The hidden state has to come from the record, while the request to show is
    // kept beside it.
    EXPECT_FALSE(Shown(below));
    EXPECT_TRUE(child->get_Requested());
}
} // namespace VisibilityControllerTests
