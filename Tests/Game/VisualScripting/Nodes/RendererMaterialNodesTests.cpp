// The material-array nodes over mesh renderers: removing the only material, replacing at an index
// out of range, a target without a renderer among others, dead targets and a dead new material.
#include "Game/VisualScripting/Nodes/RendererMaterialNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Game/UI/WidgetTestSupport.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"

#include <string>
#include <vector>

namespace GameTest
{
namespace
{
using Targets = qv::Array<qv::Ref<TarvoEngine::GameObject>>;

// The helpers build targets with a known number of materials and read the slots back without
// disturbing them, so a test can tell a changed slot from one that was merely copied.
class RendererMaterialNodesTest : public WidgetFixture
{
  protected:
    // The renderers' own copies, which reading `materials` made.
    void TearDown() override
    {
        // The search covers the materials in memory, assets included, because the copies hang on
        // no object that the fixture made. The suffix tells them from the materials of
        // MakeMaterial, which are left alone here.
        qv::Ref<System::Array> all =
            TarvoEngine::Object::FindObjectsOfTypeIncludingAssets(TarvoEngine::TypeObjectOf<TarvoEngine::Material>());
        for (int32_t i = 0; i < all->Length(); ++i)
        {
            // The result is an untyped System::Array, so each element is reached by address with
            // the size of a pointer as the stride.
            qv::Ref<TarvoEngine::Object> m = *static_cast<TarvoEngine::Object**>(all->ElementAddress(i, sizeof(void*)));
            if (m->get_name()->ToUtf8().ends_with(" (Instance)"))
                TarvoEngine::Object::DestroyImmediate(m);
        }
        WidgetFixture::TearDown();
    }
    // `name` with a mesh renderer holding `count` materials ("M0", "M1", ...).
    qv::Ref<TarvoEngine::GameObject> WithMaterials(const char* name, int count)
    {
        // The renderer is added on the native object and then wrapped, which gives the managed
        // Renderer that the nodes will find on the target.
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(go.get()));
        qv::Ref<TarvoEngine::Renderer> renderer =
            qv::AsObject<TarvoEngine::Renderer>(GetOrCreateScriptingWrapper(::AddComponent<MeshRenderer>(native)));
        qv::Ref<TarvoEngine::MaterialArray> materials = TarvoEngine::MaterialArray::New(count);
        for (int i = 0; i < count; ++i)
            materials->Data()[i] = MakeMaterial(("M" + std::to_string(i)).c_str(), "Unlit/Color");
        // The array goes in through the shared property, so the slots hold the very materials made
        // here. A fresh target therefore starts with a Copies() of 0.
        renderer->set_sharedMaterials(materials);
        return go;
    }
    // The slots' material names; the nodes read `materials`, which makes the renderer's own copies,
    // so their " (Instance)" is dropped.
    static std::vector<std::string> Names(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        // Reads `sharedMaterials` on purpose: asking for `materials` would itself make copies and
        // spoil a later Copies(). An empty slot is listed as "null", so it still takes its place
        // in the order.
        std::vector<std::string> names;
        for (const qv::Ref<TarvoEngine::Material>& m :
             *go->GetComponent<TarvoEngine::Renderer>()->get_sharedMaterials())
        {
            std::string name = m ? m->get_name()->ToUtf8() : "null";
            if (const size_t copy = name.find(" (Instance)"); copy != std::string::npos)
                name.erase(copy);
            names.push_back(name);
        }
        return names;
    }
    // Counts the slots whose name still carries the suffix that Names() drops. It shows whether a
    // node read `materials` at all, which the names alone can't show. An empty slot counts as 0.
    static int Copies(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        int copies = 0;
        for (const qv::Ref<TarvoEngine::Material>& m :
             *go->GetComponent<TarvoEngine::Renderer>()->get_sharedMaterials())
            copies += m && m->get_name()->ToUtf8().ends_with(" (Instance)") ? 1 : 0;
        return copies;
    }
    // Keeps the order of the arguments, which matters where a test puts the targets that can't be
    // changed before one that can.
    static qv::Ref<Targets> List(std::initializer_list<qv::Ref<TarvoEngine::GameObject>> objects)
    {
        qv::Ref<Targets> list = Targets::New(int32_t(objects.size()));
        int32_t i = 0;
        for (const auto& o : objects)
            list->Data()[i++] = o;
        return list;
    }
};

// Object `one` covers the mixed target list, while `two` goes through the table and then the dead
// material, carrying its slots from step to step.
TEST_F(RendererMaterialNodesTest, EachTargetIsChangedOrLoggedAndTheRestStillChanged)
{
    qv::Ref<TarvoEngine::GameObject> one = WithMaterials("One", 1), two = WithMaterials("Two", 2);
    qv::Ref<TarvoEngine::GameObject> bare = Make("Bare"), dead = Make("Dead");
    // The reference itself stays non-null after this. The node gets a wrapper whose object is
    // gone, which is a different case from a null entry.
    TarvoEngine::Object::DestroyImmediate(dead);
    qv::Ref<TarvoEngine::Material> fresh = MakeMaterial("Fresh", "Unlit/Color");

    LogLines().clear();
    // The usable target comes last, so a node that stopped at the dead or the bare one would leave
    // "M0" in place. The dead target is passed over without an error; the bare one accounts for
    // the single line of type '0'.
    qv::New<Game::RemoveMaterialNode>()->In(List({dead, bare, one}), 0);
    EXPECT_EQ(Names(one), std::vector<std::string>{}) << "the only material removed";
    ASSERT_EQ(LinesOfType('0'), 1u) << "one error: the target without a renderer";
    EXPECT_NE(LogLines()[0].find("Bare"), std::string::npos) << LogLines()[0];

    // The rows run in order on the same object, so each `after` builds on the row before: M0 M1,
    // then M0 Fresh, then Fresh alone. Moving or removing a row changes what the later ones must
    // expect.
    const struct
    {
        const char* name;
        int32_t index;
        // True runs ReplaceMaterialNode with `fresh`; false runs RemoveMaterialNode, which needs
        // the index alone.
        bool replace;
        std::vector<std::string> after;
        // The number of lines of type '3', the information lines. A bad index gives one of these
        // and no error.
        size_t information;
        // The slots holding the renderer's own copies: a bad index copies nothing.
        int copies;
    } cases[] = {
        {"replace at 3 of 2", 3, true, {"M0", "M1"}, 1, 0}, {"replace at -1", -1, true, {"M0", "M1"}, 1, 0},
        {"replace at 1", 1, true, {"M0", "Fresh"}, 0, 1},   {"remove at 2 of 2", 2, false, {"M0", "Fresh"}, 1, 1},
        {"remove at 0", 0, false, {"Fresh"}, 0, 1},
    };
    for (const auto& c : cases)
    {
        // The log is emptied for each row, so the counts and LogLines()[0] belong to this step
        // alone. Copies are not reset: after "replace at 1" slot 0 holds a copy and slot 1 the new
        // material itself, hence 1, and the failed removal after it leaves that 1 standing.
        LogLines().clear();
        if (c.replace)
            qv::New<Game::ReplaceMaterialNode>()->In(List({two}), c.index, fresh);
        else
            qv::New<Game::RemoveMaterialNode>()->In(List({two}), c.index);
        EXPECT_EQ(Names(two), c.after) << c.name;
        EXPECT_EQ(Copies(two), c.copies) << c.name;
        EXPECT_EQ(LinesOfType('3'), c.information) << c.name;
        EXPECT_EQ(LinesOfType('0'), 0u) << c.name;
        if (c.information != 0)
        {
            EXPECT_NE(LogLines()[0].find("Two"), std::string::npos) << LogLines()[0];
        }
    }

    // A dead new material: one information line, nothing changed.
    qv::Ref<TarvoEngine::Material> gone = TarvoEngine::Material::Create(fresh);
    // Destroying the copy made from `fresh` leaves a non-null reference to a dead material, while
    // `fresh` itself stays alive in the slot.
    TarvoEngine::Object::DestroyImmediate(gone);
    LogLines().clear();
    // Index 0 is in range for the one slot left, so the dead material is the sole reason for the
    // refusal.
    qv::New<Game::ReplaceMaterialNode>()->In(List({two}), 0, gone);
    EXPECT_EQ(Names(two), std::vector<std::string>{"Fresh"});
    EXPECT_EQ(LinesOfType('3'), 1u);

    // A null list is not handled like a dead target: it throws and is not logged.
    const qv::Ref<System::Exception> failure = qv::Catch([] { qv::New<Game::RemoveMaterialNode>()->In(nullptr, 0); });
    ASSERT_FALSE(failure.IsNull());
    EXPECT_STREQ(failure->GetClass()->name, "NullReferenceException");
}

TEST_F(RendererMaterialNodesTest, EachNodeHasItsNameAndPath)
{
    // Both attributes are read from the type descriptions, so no node has to be created. The two
    // nodes share a path and differ in name.
    for (const qv::TypeInfo* type : {&Game::RemoveMaterialNode::s_Type, &Game::ReplaceMaterialNode::s_Type})
        EXPECT_EQ(DescribedClassAttribute(*type, Game::MetaNodePath::s_Type), "Actions/GameObjects");
    EXPECT_EQ(DescribedClassAttribute(Game::RemoveMaterialNode::s_Type, Game::MetaFriendlyName::s_Type),
              "Remove Material");
    EXPECT_EQ(DescribedClassAttribute(Game::ReplaceMaterialNode::s_Type, Game::MetaFriendlyName::s_Type),
              "Replace Material");
}
} // namespace
} // namespace GameTest
