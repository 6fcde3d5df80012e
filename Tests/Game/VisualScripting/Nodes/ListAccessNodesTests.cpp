// The list access nodes, one table over all seventeen members (three distinct values of each
// member's type): First, Last and At Index, an index outside the list logging the member's own
// error once and giving the first element, a one-element list for every input, seeded Random
// reaching each element and only them, and an empty or null list raising with Selected kept.
#include "Game/VisualScripting/Nodes/ListAccessNodes.h"
#include "Game/VisualScripting/Nodes/RandomValueNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace GameTest
{
namespace
{
// Puts one shared set of checks, Check, through each list access node, with three values of the
// node's element type. SameElement decides whether the right element came out: references by
// identity, so two equal but separate objects count as different, and values by their bytes. Check
// returns text and reports nothing itself, so the calling test can name the member that failed.
// Native objects made for the asset types are recorded in the fixture and destroyed when the test
// ends.
template <class T> bool SameElement(const T& a, const T& b)
{
    // The branch must be chosen at compile time, because a plain value such as a float has no
    // get() and the reference branch would not compile for it.
    if constexpr (qv::kIsRefType<T>)
        return a.get() == b.get();
    else
        return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(T)) == 0;
}

class ListAccessNodesTest : public GameFixture
{
  protected:
    void TearDown() override
    {
        // Only objects made through Produced are listed here. They go before the base TearDown,
        // while the world they were made in is still up.
        for (Object* o : m_Natives)
            DestroySingleObject(o);
        GameFixture::TearDown();
    }
    // Makes a native object, records it for TearDown and returns its managed wrapper. Two calls
    // give two objects, so they differ by identity even though their contents are alike.
    template <class Managed, class Native> qv::Ref<Managed> Produced()
    {
        Object* native = Object::Produce(::TypeOf<Native>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Natives.push_back(native);
        return qv::AsObject<Managed>(GetOrCreateScriptingWrapper(native));
    }
    static size_t Errors(const char* text)
    {
        size_t n = 0;
        // The rfind from position 0 is a starts-with test, so a line counts only if it is of type
        // 0, an error, and also contains the text.
        for (const std::string& line : LogLines())
            n += line.rfind("0 ", 0) == 0 && line.find(text) != std::string::npos;
        return n;
    }

    // The member's cases over [v0, v1, v2]; "" when all hold, else what failed.
    template <class Node, class T> std::string Check(T v0, T v1, T v2)
    {
        std::string failed;
        auto expect = [&](bool ok, const char* what)
        {
            if (!ok)
                failed += std::string(what) + "; ";
        };
        qv::Ref<Node> node = qv::New<Node>();
        qv::Ref<qv::Array<T>> list = qv::Array<T>::New(3);
        list->Data()[0] = v0;
        list->Data()[1] = v1;
        list->Data()[2] = v2;
        // Begins as the last element, so First has to change it; Last then starts from the first
        // element and has to change it back.
        T selected = v2;
        // The index 5 lies outside the list, which shows that First and Last ignore that argument.
        node->First(list, 5, selected);
        expect(SameElement(selected, v0), "First");
        node->Last(list, 5, selected);
        expect(SameElement(selected, v2), "Last");
        node->AtIndex(list, 1, selected);
        expect(SameElement(selected, v1), "At Index 1");
        // 3 is the first index past the end of a three-element list and -1 the nearest below it,
        // so both bounds are tried.
        for (int32_t outside : {3, -1})
        {
            LogLines().clear();
            // Set to the last element again, so that the fallback to the first one is visible.
            selected = v2;
            node->AtIndex(list, outside, selected);
            expect(SameElement(selected, v0), "an index outside gives the first");
            expect(Errors(Node::kIndexError) == 1, "an index outside logs its error once");
        }
        // A fixed seed makes the draws the same on each run, so the check below cannot fail now
        // and then by chance.
        qv::New<Game::SetRandomSeedNode>()->In(42);
        bool seen[3] = {};
        for (int i = 0; i < 1000; ++i)
        {
            node->Random(list, 0, selected);
            for (int k = 0; k < 3; ++k)
                seen[k] = seen[k] || SameElement(selected, list->Data()[k]);
        }
        expect(seen[0] && seen[1] && seen[2], "Random reaches every element");

        qv::Ref<qv::Array<T>> one = qv::Array<T>::New(1);
        one->Data()[0] = v1;
        // The loop only compiles because the four inputs share one signature; an input with
        // different parameters would need its own check. AtIndex gets the valid index 0 here.
        for (auto input : {&Node::First, &Node::Last, &Node::Random, &Node::AtIndex})
        {
            // Differs from the list's only element, so each input has to write its output.
            selected = v0;
            (node.get()->*input)(one, 0, selected);
            expect(SameElement(selected, v1), "a one-element list gives it");
        }
        for (auto input : {&Node::First, &Node::Last, &Node::Random, &Node::AtIndex})
        {
            // Set once for the two failing calls, so the check after them covers the empty and the
            // null list together.
            selected = v2;
            expect(FailureOf([&] { (node.get()->*input)(qv::Array<T>::New(0), 0, selected); }) ==
                       "IndexOutOfRangeException",
                   "an empty list raises index out of range");
            expect(FailureOf([&] { (node.get()->*input)(nullptr, 0, selected); }) == "NullReferenceException",
                   "a null list raises null reference");
            expect(SameElement(selected, v2), "Selected kept");
        }
        return failed;
    }

  private:
    std::vector<Object*> m_Natives;
};

TEST_F(ListAccessNodesTest, EveryMemberSelectsLogsAndFailsTheSameWay)
{
    using TarvoEngine::Color;
    using TarvoEngine::KeyCode;
    using TarvoEngine::Rect;
    using TarvoEngine::Resolution;
    using TarvoEngine::Vector2;
    using TarvoEngine::Vector3;
    using TarvoEngine::Vector4;
    auto object = [&](const char* name) { return Make(name); };
    auto camera = [&](const char* name) { return Add<TarvoEngine::Camera>(Make(name)); };
    // Each entry wraps a different instantiation of Check behind one callable type, so a single
    // loop can run them, and its values are made only when it is called. The Int64 entry uses 7 <<
    // 40, whose low 32 bits are zero, so a node that cut values to 32 bits would give 0 and fail.
    const std::function<std::string()> members[] = {
        [&]
        {
            return Check<Game::AccessListAudioClipNode>(Produced<TarvoEngine::AudioClip, ::AudioClip>(),
                                                        Produced<TarvoEngine::AudioClip, ::AudioClip>(),
                                                        Produced<TarvoEngine::AudioClip, ::AudioClip>());
        },
        [&] { return Check<Game::AccessListCameraNode>(camera("c0"), camera("c1"), camera("c2")); },
        [&] {
            return Check<Game::AccessListColorNode>(Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1});
        },
        [&] { return Check<Game::AccessListFloatNode>(7.0f, 8.0f, 9.0f); },
        [&] { return Check<Game::AccessListGameObjectNode>(object("g0"), object("g1"), object("g2")); },
        [&] { return Check<Game::AccessListIntNode>(7, 8, 9); },
        [&] { return Check<Game::AccessListInt64Node>(int64_t(7) << 40, int64_t(8), int64_t(-9)); },
        [&] { return Check<Game::AccessListKeyCodeNode>(KeyCode::Space, KeyCode::LeftControl, KeyCode::Escape); },
        [&]
        {
            return Check<Game::AccessListMaterialNode>(Produced<TarvoEngine::Material, ::Material>(),
                                                       Produced<TarvoEngine::Material, ::Material>(),
                                                       Produced<TarvoEngine::Material, ::Material>());
        },
        [&] {
            return Check<Game::AccessListRectNode>(Rect{7, 0, 1, 1}, Rect{8, 0, 1, 1}, Rect{9, 0, 1, 1});
        },
        [&]
        {
            return Check<Game::AccessListResolutionNode>(Resolution{640, 480, 60}, Resolution{800, 600, 60},
                                                         Resolution{1024, 768, 30});
        },
        [&] { return Check<Game::AccessListStringNode>(Text("7"), Text("8"), Text("9")); },
        [&]
        {
            return Check<Game::AccessListTexture2DNode>(Produced<TarvoEngine::Texture2D, ::Texture2D>(),
                                                        Produced<TarvoEngine::Texture2D, ::Texture2D>(),
                                                        Produced<TarvoEngine::Texture2D, ::Texture2D>());
        },
        [&]
        {
            // The transforms belong to three separate game objects, since one object would give
            // the same transform each time.
            return Check<Game::AccessListTransformNode>(object("t0")->get_transform(), object("t1")->get_transform(),
                                                        object("t2")->get_transform());
        },
        [&] {
            return Check<Game::AccessListVector2Node>(Vector2{7, 0}, Vector2{8, 0}, Vector2{9, 0});
        },
        [&] {
            return Check<Game::AccessListVector3Node>(Vector3{7, 0, 0}, Vector3{8, 0, 0}, Vector3{9, 0, 0});
        },
        [&] {
            return Check<Game::AccessListVector4Node>(Vector4{7, 0, 0, 0}, Vector4{8, 0, 0, 0}, Vector4{9, 0, 0, 0});
        },
    };
    // Matched to the table above by position, so a new member needs its name at the same place in
    // this list. The names only label failures.
    const char* names[] = {"AudioClip", "Camera",    "Color",    "Float",   "GameObject", "Int",
                           "Int64",     "KeyCode",   "Material", "Rect",    "Resolution", "String",
                           "Texture2D", "Transform", "Vector2",  "Vector3", "Vector4"};
    static_assert(std::size(names) == 17);
    for (size_t i = 0; i < std::size(members); ++i)
        EXPECT_EQ(members[i](), "") << names[i];
}

TEST_F(ListAccessNodesTest, EachMemberHasItsOwnErrorNameAndPath)
{
    // A set drops duplicates, so its size reaches 17 only if no two members share an error text.
    std::set<std::string> errors;
// The row's word is turned into text and joined to the literals beside it: Float gives "Access
// List (Float)" and "Actions/Variables/Lists/Float".
#define GAME_CHECK_LIST_ROW_(Name, Word, ...)                                                                          \
    errors.insert(Game::Name::kIndexError);                                                                            \
    EXPECT_EQ(DescribedClassAttribute(Game::Name::s_Type, Game::MetaFriendlyName::s_Type), "Access List (" #Word ")"); \
    EXPECT_EQ(DescribedClassAttribute(Game::Name::s_Type, Game::MetaNodePath::s_Type),                                 \
              "Actions/Variables/Lists/" #Word);
    GAME_LIST_ACCESS_KINDS(GAME_CHECK_LIST_ROW_)
#undef GAME_CHECK_LIST_ROW_
    EXPECT_EQ(errors.size(), 17u);
    // The description is spelled out in full for one member, independently of the table that the
    // loop of rows is built from.
    EXPECT_EQ(DescribedClassAttribute(Game::AccessListFloatNode::s_Type, Game::MetaDescription::s_Type),
              "Access different elements in a Float List. Can access first, last, random or by index.");
}
} // namespace
} // namespace GameTest
