// The quality and render settings nodes over the engine's own settings: the setters' guards, the
// level's range and steps, the case-sensitive name lookup, and render settings passed through
// unchanged (read back in the same frame, a fog mode outside the enumeration included).
#include "Game/VisualScripting/Nodes/QualitySettingsNodes.h"
#include "Game/VisualScripting/Nodes/RenderSettingsNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Material.h"
#include "Runtime/Cameras/Environment/RenderSettings.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/UI/WidgetTestSupport.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"
#include "Tests/Runtime/GraphicsSettings/QualityAppliedState.h"

#include <optional>
#include <string>

namespace GameTest
{
namespace
{
// Puts a manager into the quality slot. It has the one-argument form that ScopedGlobal calls as
// its setter, both to install the test's object and to put the former one back.
void InstallQualitySettings(Object* manager)
{
    SetManagerByIndex(kQualitySettings, manager);
}

// The engine's six built-in levels and a scene's render settings, in their slots for one test.
class SettingsNodesTest : public WidgetFixture
{
  protected:
    // Each manager is created and given its defaults before it goes into its slot, so nothing that
    // reads the slot meets a half-filled object.
    void SetUp() override
    {
        WidgetFixture::SetUp();
        m_Quality = static_cast<::QualitySettings*>(
            Object::Produce(::TypeOf<::QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->ResetDefaults();
        // The present occupant of the slot is read as an argument, before the scope installs
        // `m_Quality`, and is what the scope puts back when it is reset.
        m_QualitySlot.emplace(&InstallQualitySettings, m_Quality, GetManagerByIndexUnchecked(kQualitySettings));
        m_Render = static_cast<::RenderSettings*>(
            Object::Produce(::TypeOf<::RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Render->ResetDefaults();
        m_RenderSlot.emplace(kRenderSettings, m_Render);
    }
    void TearDown() override
    {
        // Each slot is given back before its object is destroyed, so it is not left pointing at
        // freed memory. The order is the reverse of SetUp, with the base fixture last.
        m_RenderSlot.reset();
        DestroySingleObject(m_Render);
        m_QualitySlot.reset();
        DestroySingleObject(m_Quality);
        WidgetFixture::TearDown();
    }
    // Reads a setting through a new node, so the value has to come from the engine's settings and
    // not from anything a setter node remembers. Calls with two template arguments need their own
    // parentheses inside the EXPECT macros, because the preprocessor would split them at the
    // comma.
    template <class Node, class T> static T Get()
    {
        T value{};
        qv::New<Node>()->In(value);
        return value;
    }

  private:
    // The same state is given as the new and the old value, so construction changes nothing and
    // the destructor restores what the quality nodes altered. As a member it outlives TearDown, so
    // the restoring comes after the test's managers are gone.
    ScopedGlobal<QualityAppliedState> m_Applied{&RestoreQualityAppliedState, CurrentQualityAppliedState(),
                                                CurrentQualityAppliedState()};
    ::QualitySettings* m_Quality = nullptr;
    ::RenderSettings* m_Render = nullptr;
    // Optional because the objects they install don't exist until SetUp, and because TearDown must
    // end the scopes ahead of the fixture's own destruction.
    std::optional<ScopedGlobal<Object*>> m_QualitySlot;
    std::optional<ScopedManager> m_RenderSlot;
};

// Starts from level 2, anti-aliasing 0 and a vertical sync count of 1, so a refused value can be
// seen as no change.
TEST_F(SettingsNodesTest, QualitySettersKeepTheirGuardsAndTheLevelStaysInTheList)
{
    // Read through the node and asserted at once, since the "level n" step uses this count as the
    // first index past the end, with 0..5 being valid.
    const int32_t levels = Get<Game::GetQualityNamesNode, qv::Ref<qv::Array<qv::Ref<System::String>>>>()->Length();
    ASSERT_EQ(levels, 6);
    qv::New<Game::SetQualityLevelNode>()->In(2, false);
    ASSERT_EQ((Get<Game::GetQualityLevelNode, int32_t>()), 2);
    // Set after the level has been chosen, so that these values and not the level's own are the
    // starting point.
    qv::New<Game::SetAntiAliasingNode>()->In(0);
    qv::New<Game::SetVSyncCountNode>()->In(1);

    // The steps build on one another. Anti-aliasing 3 and 16 leave the 0 standing, 8 is taken, and
    // vertical sync 0 is ignored, so the count stays 1 until 2 is set. A level of -1 or 6 keeps
    // level 2 and gives one information line, while the refused anti-aliasing values give none.
    const struct
    {
        const char* name;
        std::function<void()> act;
        // The state after the step. An `antiAliasing` of -1 skips the comparison of both it and
        // `vSync`; the two steps that move to another level use it and check the level alone.
        int32_t antiAliasing, vSync, level;
        size_t information;
    } steps[] = {
        {"anti-aliasing 3", [] { qv::New<Game::SetAntiAliasingNode>()->In(3); }, 0, 1, 2, 0},
        {"anti-aliasing 16", [] { qv::New<Game::SetAntiAliasingNode>()->In(16); }, 0, 1, 2, 0},
        {"anti-aliasing 8", [] { qv::New<Game::SetAntiAliasingNode>()->In(8); }, 8, 1, 2, 0},
        {"vertical sync 0", [] { qv::New<Game::SetVSyncCountNode>()->In(0); }, 8, 1, 2, 0},
        {"vertical sync 2", [] { qv::New<Game::SetVSyncCountNode>()->In(2); }, 8, 2, 2, 0},
        {"level -1", [] { qv::New<Game::SetQualityLevelNode>()->In(-1, true); }, 8, 2, 2, 1},
        {"level n", [=] { qv::New<Game::SetQualityLevelNode>()->In(levels, true); }, 8, 2, 2, 1},
        {"increase", [] { qv::New<Game::IncreaseQualityLevelNode>()->In(false); }, -1, -1, 3, 0},
        {"decrease", [] { qv::New<Game::DecreaseQualityLevelNode>()->In(false); }, -1, -1, 2, 0},
    };
    for (const auto& step : steps)
    {
        LogLines().clear();
        step.act();
        if (step.antiAliasing >= 0)
        {
            EXPECT_EQ((Get<Game::GetAntiAliasingNode, int32_t>()), step.antiAliasing) << step.name;
            EXPECT_EQ((Get<Game::GetVSyncCountNode, int32_t>()), step.vSync) << step.name;
        }
        EXPECT_EQ((Get<Game::GetQualityLevelNode, int32_t>()), step.level) << step.name;
        EXPECT_EQ(LinesOfType('3'), step.information) << step.name;
    }

    // These setters have no refused values in this test: each value is read straight back by its
    // getter.
    qv::New<Game::SetPixelLightCountNode>()->In(3);
    EXPECT_EQ((Get<Game::GetPixelLightCountNode, int32_t>()), 3);
    qv::New<Game::SetLODBiasNode>()->In(1.5f);
    EXPECT_EQ((Get<Game::GetLODBiasNode, float>()), 1.5f);
    qv::New<Game::SetSoftVegetationNode>()->In(true);
    EXPECT_TRUE((Get<Game::GetSoftVegetationNode, bool>()));
}

// Finds the first and the last of the six names at 0 and 5. Another case or a trailing space is a
// quiet miss with -1, whereas the empty name gives -1 and an information line.
TEST_F(SettingsNodesTest, QualityNamesMatchExactly)
{
    const struct
    {
        const char* name;
        int32_t index;
        size_t information;
    } cases[] = {{"Fastest", 0, 0}, {"Fantastic", 5, 0}, {"fastest", -1, 0}, {"Fastest ", -1, 0}, {"", -1, 1}};
    for (const auto& c : cases)
    {
        LogLines().clear();
        // 99 is neither a valid index nor the -1 of a miss, so a node that wrote nothing would
        // fail every row.
        int32_t index = 99;
        qv::New<Game::GetIndexFromQualityNameNode>()->In(Text(c.name), index);
        EXPECT_EQ(index, c.index) << c.name;
        EXPECT_EQ(LinesOfType('3'), c.information) << c.name;
    }
    int32_t index = 99;
    // A null name is a miss as well and does not throw.
    qv::New<Game::GetIndexFromQualityNameNode>()->In(nullptr, index);
    EXPECT_EQ(index, -1);
}

TEST_F(SettingsNodesTest, RenderSettingsPassThroughUnchanged)
{
    // Each value is read back right after it is set, with no frame in between, so the settings
    // can't be applied with a delay.
    qv::New<Game::SetFogDensityNode>()->In(0.05f);
    EXPECT_EQ((Get<Game::GetFogDensityNode, float>()), 0.05f) << "in the same frame";
    // The node takes the mode as a plain integer and hands it on unclamped.
    qv::New<Game::SetFogModeNode>()->In(9);
    EXPECT_EQ((Get<Game::GetFogModeNode, int32_t>()), 9) << "outside the enumeration";
    qv::New<Game::SetFogNode>()->In(true);
    EXPECT_TRUE((Get<Game::GetFogNode, bool>()));
    const TarvoEngine::Color red{1, 0, 0, 1};
    qv::New<Game::SetFogColorNode>()->In(red);
    EXPECT_EQ((Get<Game::GetFogColorNode, TarvoEngine::Color>()), red);
    qv::New<Game::SetFogStartDistanceNode>()->In(1.0f);
    qv::New<Game::SetFogEndDistanceNode>()->In(20.0f);
    EXPECT_EQ((Get<Game::GetFogStartDistanceNode, float>()), 1.0f);
    EXPECT_EQ((Get<Game::GetFogEndDistanceNode, float>()), 20.0f);
    qv::New<Game::SetHaloStrengthNode>()->In(-2.0f);
    EXPECT_EQ((Get<Game::GetHaloStrengthNode, float>()), -2.0f) << "no range check";

    // The getter must return the very same material, which is why the pointers are compared. Null
    // is a valid value and clears the skybox.
    qv::Ref<TarvoEngine::Material> sky = MakeMaterial("Sky", "Skybox/6 Sided");
    qv::New<Game::SetSkyboxMaterialNode>()->In(sky);
    EXPECT_EQ((Get<Game::GetSkyboxMaterialNode, qv::Ref<TarvoEngine::Material>>()).get(), sky.get());
    qv::New<Game::SetSkyboxMaterialNode>()->In(nullptr);
    EXPECT_TRUE((Get<Game::GetSkyboxMaterialNode, qv::Ref<TarvoEngine::Material>>()).IsNull());
}

TEST_F(SettingsNodesTest, EachNodeHasItsNameAndPath)
{
    // A sample from both groups of nodes. The quality rows compare with the constant
    // kQualityNodePath, the render rows with the path written out, so a change to that constant
    // alone would not show here.
    const struct
    {
        const qv::TypeInfo* type;
        const char *name, *path;
    } rows[] = {
        {&Game::GetAntiAliasingNode::s_Type, "Get Anti-aliasing", Game::kQualityNodePath},
        {&Game::SetVSyncCountNode::s_Type, "Set VSync Count", Game::kQualityNodePath},
        {&Game::GetIndexFromQualityNameNode::s_Type, "Get Index From Quality Name", Game::kQualityNodePath},
        {&Game::GetFogModeNode::s_Type, "Get Fog Mode", "Actions/Rendering/Render Settings"},
        {&Game::SetSkyboxMaterialNode::s_Type, "Set Skybox Material", "Actions/Rendering/Render Settings"},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(DescribedClassAttribute(*row.type, Game::MetaFriendlyName::s_Type), row.name);
        EXPECT_EQ(DescribedClassAttribute(*row.type, Game::MetaNodePath::s_Type), row.path);
    }
}
} // namespace
} // namespace GameTest
