// The layer and light savers and the node that moves hierarchies through them: the saver's reach
// (the subtree or the object alone), unknown names changing nothing, the saved name being the last
// one applied, records of another type, the light flag, and the node over mixed targets.
#include "Game/Scripts/Nodes/MoveHeirarchyToLayerNode.h"
#include "Game/Scripts/Saving/LayerSaver.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <functional>

namespace GameTest::LayerSaverSuite
{
// The three objects are fields so that a test can look at them after Crate returns. Each call of
// Crate replaces them, and Layers then reads the newest three.
class LayerSaverTest : public PuzzleFixture
{
  protected:
    // "Crate" with a child "Lid" that has a child "Hinge"; the saver on the crate.
    qv::Ref<Game::LayerSaver> Crate(bool includeChildren)
    {
        crate = Make("Crate");
        lid = Make("Lid");
        hinge = Make("Hinge");
        lid->get_transform()->SetParent(crate->get_transform(), false);
        hinge->get_transform()->SetParent(lid->get_transform(), false);
        qv::Ref<Game::LayerSaver> saver = Add<Game::LayerSaver>(crate);
        saver->includeChildren = includeChildren;
        return saver;
    }
    // The order is crate, lid, hinge, and the expected lists follow it.
    std::vector<int32_t> Layers() { return {crate->get_layer(), lid->get_layer(), hinge->get_layer()}; }
    static int32_t Layer(const char* name) { return TarvoEngine::LayerMask::NameToLayer(Text(name)); }
    // Gives the class name of the exception thrown by the call, or an empty text when nothing was
    // thrown. The name is that of the object's own class, so a derived exception would not match
    // its base.
    static std::string FailureOf(const std::function<void()>& f)
    {
        qv::Ref<System::Exception> e = qv::Catch(f);
        return e.IsNull() ? "" : e->GetClass()->name;
    }

    qv::Ref<TarvoEngine::GameObject> crate, lid, hinge;
};

TEST_F(LayerSaverTest, TheLayerReachesTheSubtreeOrTheObjectAloneAndUnknownNamesChangeNothing)
{
    const int32_t water = Layer("Water");
    // Untouched objects are expected on layer 0, so "Water" must be another number; otherwise an
    // applied layer and an ignored one would look the same.
    ASSERT_GT(water, 0);
    const struct
    {
        bool includeChildren;
        const char* name; // nullptr: a null text
        bool known;
        std::vector<int32_t> layers;
    } cases[] = {
        {true, "Water", true, {water, water, water}}, {false, "Water", true, {water, 0, 0}},
        {true, "NoSuchLayer", false, {0, 0, 0}},      {true, "", false, {0, 0, 0}},
        {false, nullptr, false, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name == nullptr ? "(null)" : c.name);
        // The collector and the crate are made anew for each case, so neither the count nor the
        // layers carry over.
        FailedAsserts asserts;
        qv::Ref<Game::LayerSaver> saver = Crate(c.includeChildren);
        saver->SetLayer(c.name == nullptr ? nullptr : Text(c.name));
        EXPECT_EQ(Layers(), c.layers);
        // An unknown, empty or null name gives exactly one failed assert, whose text must name the
        // object.
        EXPECT_EQ(asserts.size(), c.known ? 0u : 1u);
        if (!c.known)
        {
            EXPECT_NE(asserts[0].find("Crate"), std::string::npos);
            EXPECT_TRUE(saver->get_CurrentLayerName().IsNull()) << "nothing was applied yet";
        }
    }
}

TEST_F(LayerSaverTest, TheSavedNameIsTheLastAppliedAndALoadAppliesItTheSaversWay)
{
    qv::Ref<Game::LayerSaver> saver = Crate(true);
    saver->layerName = Text("TransparentFX");
    // Start applies the authored name to the whole subtree, as SetLayer would with includeChildren
    // on.
    saver->Start();
    EXPECT_EQ(Layers(), (std::vector<int32_t>(3, Layer("TransparentFX")))) << "the authored layer at start";
    saver->SetLayer(Text("Water"));
    {
        FailedAsserts asserts;
        // A failed name must not become the current one: the capture below still has to give
        // "Water". The block ends this collector before the next one is made.
        saver->SetLayer(Text("Nowhere"));
        EXPECT_EQ(asserts.size(), 1u);
    }
    hinge->set_layer(Layer("Ignore Raycast")); // changed by other means: not the saver's
    // The record is taken from the saver's name and not from the objects' layers, so the hinge
    // moved by hand does not show in it.
    qv::Ref<Game::LayerSaverState> saved = qv::As<Game::LayerSaverState>(saver->CaptureState());
    ASSERT_FALSE(saved.IsNull());
    EXPECT_EQ(saved->layerName->ToUtf8(), "Water");

    // Moving everything to another layer first makes sure that the load does the work. It brings
    // the hinge back as well.
    saver->SetLayer(Text("Default"));
    saver->LoadState(saved, 0);
    EXPECT_EQ(Layers(), (std::vector<int32_t>(3, Layer("Water"))));
    saver->LoadState(qv::New<Game::LightSaverState>(), 0);
    EXPECT_EQ(saver->get_CurrentLayerName()->ToUtf8(), "Water") << "a record of another type is ignored";

    FailedAsserts asserts;
    // A name in a record is treated like one given to SetLayer: an unknown one gives one assert
    // and leaves the layers alone.
    qv::Ref<Game::LayerSaverState> bad = qv::New<Game::LayerSaverState>();
    bad->layerName = Text("Gone");
    saver->LoadState(bad, 0);
    EXPECT_EQ(asserts.size(), 1u);
    EXPECT_EQ(Layers(), (std::vector<int32_t>(3, Layer("Water"))));
}

TEST_F(LayerSaverTest, TheLightSaverKeepsTheLightsSwitchAndWithoutALightNothing)
{
    // Both values are tried, so a saver that gave a constant would fail one of the rounds.
    for (bool on : {false, true})
    {
        SCOPED_TRACE(on);
        qv::Ref<TarvoEngine::GameObject> lamp = Make("Lamp");
        qv::Ref<TarvoEngine::Light> light = lamp->AddComponent<TarvoEngine::Light>();
        qv::Ref<Game::LightSaver> saver = Add<Game::LightSaver>(lamp);
        light->set_enabled(on);
        qv::Ref<Game::LightSaverState> saved = qv::As<Game::LightSaverState>(saver->CaptureState());
        ASSERT_FALSE(saved.IsNull());
        EXPECT_EQ(saved->lightEnabled, on);
        // The switch is turned over between capture and load, so the final check passes only if
        // the load sets it back.
        light->set_enabled(!on);
        saver->LoadState(saved, 0);
        EXPECT_EQ(light->get_enabled(), on);
    }
    qv::Ref<Game::LightSaver> dark = Add<Game::LightSaver>(Make("Dark"));
    qv::Ref<Game::LightSaverState> record = qv::New<Game::LightSaverState>();
    // The record starts as true, so a saver that wrote false for a missing light would be noticed.
    record->lightEnabled = true;
    dark->SaveState(record);
    EXPECT_TRUE(record->lightEnabled) << "no light: the record is left as it was";
    // No check follows: it is enough that loading without a light does not throw.
    dark->LoadState(record, 0);
}

TEST_F(LayerSaverTest, TheNodeMovesEachTargetThroughItsSaverAndNamesOneWithout)
{
    qv::Ref<Game::LayerSaver> saver = Crate(false);
    qv::Ref<TarvoEngine::GameObject> bare = Make("Bare");
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> targets = Game::NodeTargets::New(3);
    // The object without a saver comes first and the null second, so the crate is reached only if
    // neither of them ends the loop.
    targets->Data()[0] = bare;
    targets->Data()[1] = nullptr;
    targets->Data()[2] = crate;
    qv::Ref<Game::MoveHeirarchyToLayerNode> node = qv::New<Game::MoveHeirarchyToLayerNode>();
    FailedAsserts asserts;
    node->In(targets, Text("Water"));
    // One assert for three targets: "Bare" is reported and the null entry is passed over silently.
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Bare"), std::string::npos);
    EXPECT_EQ(bare->get_layer(), 0);
    EXPECT_EQ(Layers(), (std::vector<int32_t>{Layer("Water"), 0, 0})) << "the saver's way: the object alone";
    EXPECT_EQ(saver->get_CurrentLayerName()->ToUtf8(), "Water");
    EXPECT_TRUE(node->get_Out());

    node->In(Game::NodeTargets::New(0), Text("Water"));
    // The count still holds the one assert from before, so an empty array adds none. A null array,
    // unlike a null entry, throws.
    EXPECT_EQ(asserts.size(), 1u);
    EXPECT_EQ(FailureOf([&] { node->In(nullptr, Text("Water")); }), "NullReferenceException");
}
} // namespace GameTest::LayerSaverSuite
