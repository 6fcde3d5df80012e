// The small mechanism nodes: the holder's flag (kept on an object without a holder), the audio
// source switch (a missing source skipped; asserted once under the step's name when the graph names
// it), the pose copy in
// local and world values between objects of different parents (a missing object asserted, nothing
// copied). The zoom-gesture node is tried on the camera controller's pinch.
#include "Game/Core/Mechanisms/ItemHolder.h"
#include "Game/Scripts/Nodes/MechanismNodes.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

namespace GameTest::MechanismNodeSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Drives the nodes directly, through In or the static Play and Stop, on objects in the fixture's
// world, and reads the outcome from the node's getters, the audio source or the transforms.
// Failures that do not throw are seen in two places: FailedAsserts records the asserts raised
// while it is in scope, and Warnings counts lines in the log. The flag test and the named audio
// test run tables whose rows share a node or a source, so the order of their rows matters.
class MechanismNodesTest : public PuzzleFixture
{
  protected:
    // Counts over the whole log, so a caller that wants the warnings of one step takes the
    // difference of two calls.
    int Warnings() const
    {
        int n = 0;
        // Searching back from position 0 can match only at the start of the line: "2 x" counts,
        // "12 x" does not.
        for (const std::string& line : LogLines())
            n += line.rfind("2 ", 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(MechanismNodesTest, TheFlagNodeReadsTheHoldersSettingAndKeepsItWithoutAHolder)
{
    qv::Ref<Game::ItemHolder> driving = Add<Game::ItemHolder>(Make("Wheel Holder"));
    qv::Ref<Game::ItemHolder> idle = Add<Game::ItemHolder>(Make("Shelf Holder"));
    // Only this holder is changed; the driving one keeps its default, which the first row expects
    // to set the flag.
    idle->driveWhenHeld = false;
    qv::Ref<TarvoEngine::GameObject> plain = Make("Plain");
    struct Case
    {
        const char* what;
        qv::Ref<TarvoEngine::GameObject> object;
        bool isSet;
    };
    // Order matters: a row without a holder expects what the row before it left. The flag goes
    // true, true, true, then false, false, and true again.
    const Case cases[] = {
        {"a driving holder", driving->get_gameObject(), true},
        {"no holder after a set flag", plain, true},
        {"no object after a set flag", nullptr, true},
        {"a holder that does not drive", idle->get_gameObject(), false},
        {"no holder after a clear flag", plain, false},
        {"a driving holder again", driving->get_gameObject(), true},
    };
    // One node serves all the rows; a new one for each would start clear, and the kept flag could
    // not be seen.
    qv::Ref<Game::PuzzleItemFlagNode> node = qv::New<Game::PuzzleItemFlagNode>();
    EXPECT_FALSE(node->get_IsSet());
    EXPECT_TRUE(node->get_IsClear());
    for (const Case& c : cases)
    {
        node->In(c.object);
        EXPECT_EQ(node->get_IsSet(), c.isSet) << c.what;
        EXPECT_EQ(node->get_IsClear(), !c.isSet) << c.what;
    }
}

TEST_F(MechanismNodesTest, TheAudioSourceNodePlaysAndStopsItsSourceAndSkipsAMissingOne)
{
    qv::Ref<TarvoEngine::GameObject> radio = Make("Radio");
    qv::Ref<TarvoEngine::AudioSource> source = radio->AddComponent<TarvoEngine::AudioSource>();
    source->set_clip(Clip("tune.wav", 2.0f));
    Game::AudioSourceControlNode::Play(source);
    EXPECT_TRUE(source->get_isPlaying());
    Game::AudioSourceControlNode::Stop(source);
    EXPECT_FALSE(source->get_isPlaying());
    qv::Ref<TarvoEngine::AudioSource> gone = Make("Gone")->AddComponent<TarvoEngine::AudioSource>();
    // The local reference outlives its component, so the loop covers a destroyed source as well as
    // an empty reference.
    TarvoEngine::Object::DestroyImmediate(gone);
    for (const qv::Ref<TarvoEngine::AudioSource>& missing : {qv::Ref<TarvoEngine::AudioSource>(), gone})
    {
        Game::AudioSourceControlNode::Play(missing);
        Game::AudioSourceControlNode::Stop(missing);
    }
    EXPECT_TRUE(qv::New<Game::AudioSourceControlNode>()->get_Out());
    // Without a step name a missing source leaves no trace in the log; the named form in the next
    // test does.
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(MechanismNodesTest, ANamedAudioStepWithoutItsSourceAssertsOnceNamingTheStep)
{
    qv::Ref<TarvoEngine::AudioSource> source = Make("Radio")->AddComponent<TarvoEngine::AudioSource>();
    source->set_clip(Clip("tune.wav", 2.0f));
    qv::Ref<TarvoEngine::AudioSource> gone = Make("Gone")->AddComponent<TarvoEngine::AudioSource>();
    TarvoEngine::Object::DestroyImmediate(gone);
    struct Case
    {
        const char* what;
        qv::Ref<TarvoEngine::AudioSource> source;
        bool play;
        size_t asserts;
    };
    // The first two rows share one source: the second stops what the first started, and the check
    // after the loop relies on that.
    const Case cases[] = {
        {"a live source played", source, true, 0},
        {"a live source stopped", source, false, 0},
        {"no source played", nullptr, true, 1},
        {"a destroyed source stopped", gone, false, 1},
    };
    for (const Case& c : cases)
    {
        // A new recorder starts each row at no asserts, while the log keeps growing, so warnings
        // are compared with the count before the step. The third row takes them from 0 to 1, the
        // fourth from 1 to 2.
        FailedAsserts asserts;
        const int warnings = Warnings();
        if (c.play)
            Game::AudioSourceControlNode::Play(c.source, Text("controlAudio2"));
        else
            Game::AudioSourceControlNode::Stop(c.source, Text("controlAudio2"));
        ASSERT_EQ(asserts.size(), c.asserts) << c.what;
        EXPECT_EQ(Warnings() - warnings, int(c.asserts)) << c.what;
        if (c.asserts != 0)
        {
            EXPECT_NE(asserts[0].find("controlAudio2"), std::string::npos) << asserts[0];
        }
    }
    EXPECT_FALSE(source->get_isPlaying()) << "played, then stopped";
}

TEST_F(MechanismNodesTest, TheTransformNodeCopiesLocalOrWorldValuesAcrossParents)
{
    qv::Ref<TarvoEngine::GameObject> shelf = Make("Shelf");
    shelf->get_transform()->set_position(Vector3{5, 0, 0});
    // The parents differ in place and turn, so equal local values cannot give equal world ones.
    // Height alone shows it: local y 2 is world y 2 on the shelf but 3 on the table, which stands
    // at y 1.
    shelf->get_transform()->set_rotation(Quaternion::Euler(0, 90, 0));
    qv::Ref<TarvoEngine::GameObject> table = Make("Table");
    table->get_transform()->set_position(Vector3{-2, 1, 3});
    qv::Ref<TarvoEngine::GameObject> source = Make("Vase");
    source->get_transform()->SetParent(shelf->get_transform());
    source->get_transform()->set_localPosition(Vector3{1, 2, 3});
    source->get_transform()->set_localRotation(Quaternion::Euler(10, 20, 30));
    qv::Ref<TarvoEngine::GameObject> target = Make("Copy");
    target->get_transform()->SetParent(table->get_transform());
    qv::Ref<Game::CopyTransformNode> node = qv::New<Game::CopyTransformNode>();
    for (bool local : {true, false})
    {
        SCOPED_TRACE(local ? "local" : "world");
        // Reset before each pass, so the world pass cannot profit from what the local pass wrote
        // and a node that copies nothing fails.
        target->get_transform()->set_localPosition(Vector3{9, 9, 9});
        target->get_transform()->set_localRotation(Quaternion::get_identity());
        node->In(source, target, local);
        qv::Ref<TarvoEngine::Transform> s = source->get_transform();
        qv::Ref<TarvoEngine::Transform> t = target->get_transform();
        if (local)
        {
            EXPECT_EQ(t->get_localPosition(), s->get_localPosition());
            EXPECT_TRUE(t->get_localRotation() == s->get_localRotation());
            EXPECT_NE(t->get_position(), s->get_position()) << "the parents differ";
        }
        else
        {
            // Here the local values have to differ: world y 2 is local y 1 under the table.
            EXPECT_EQ(t->get_position(), s->get_position());
            EXPECT_TRUE(t->get_rotation() == s->get_rotation());
        }
        EXPECT_EQ(t->get_parent().get(), table->get_transform().get()) << "the parent stays";
    }
    EXPECT_TRUE(node->get_Out());

    // Created after the two good copies, so it records just the two failing calls. Warnings still
    // covers the whole test, so its 2 also shows that the good copies logged none.
    FailedAsserts asserts;
    target->get_transform()->set_localPosition(Vector3{9, 9, 9});
    node->In(nullptr, target, true);
    node->In(source, nullptr, false);
    EXPECT_EQ(asserts.size(), 2u);
    EXPECT_EQ(Warnings(), 2);
    EXPECT_EQ(target->get_transform()->get_localPosition(), (Vector3{9, 9, 9}));
}

} // namespace GameTest::MechanismNodeSuite
