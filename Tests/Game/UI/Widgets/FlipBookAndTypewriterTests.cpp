// Sprite flip-books (one frame, the frame rate against the update rate, the end of a run that does
// not loop, a prefix that matches nothing, a rate below 1, the invariant sort, no sprite or atlas)
// and the typewriter label (the rate's floor, the pause after a full stop, an empty text, wrapping
// up front, no label).
#include "Game/Core/GameNames.h"
#include "Game/UI/Widgets/LabelTypewriter.h"
#include "Game/UI/Widgets/SpriteAnimation.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/UI/Widgets/FontTestSupport.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace GameTest
{
namespace
{
using Game::LabelTypewriter;
using Game::SpriteAnimation;
using TarvoEngine::Rect;

// Stands in for the engine's play-mode query, so code that asks whether the game is playing hears
// yes during these tests.
bool Playing()
{
    return true;
}

class FlipBookTest : public FontFixture
{
  protected:
    // A sprite on an atlas with the named frames (given out of order), and its flip-book started.
    qv::Ref<SpriteAnimation> FlipBook(std::vector<const char*> names, int32_t fps = 30, const char* prefix = "")
    {
        qv::Ref<Game::WidgetAtlas> atlas = Atlas("Frames");
        atlas->set_Material(MaterialWith(NamedShader(Game::Names::kWidgetShader), Texture(64, 64)));
        // The records keep the order given, so a caller that passes the names unsorted makes the
        // flip-book do the sorting.
        for (const char* n : names)
            atlas->sprites->Add(Record(n, Rect{0, 0, 8, 8}, Rect{0, 0, 8, 8}));
        qv::Ref<Game::SpriteWidget> sprite = UnderPanel<Game::SpriteWidget>("Sprite");
        sprite->set_Atlas(atlas);
        // The sprite begins on the first name given, not the first in sorted order: with c, a, b
        // it starts on "c". An empty list gives an empty name.
        sprite->set_SpriteName(Text(names.empty() ? "" : names[0]));
        qv::Ref<SpriteAnimation> book = sprite->get_gameObject()->AddComponent<SpriteAnimation>();
        // Rate and prefix are written straight to the fields before Start, so the run begins with
        // them; a change after that goes through the setters.
        book->framesPerSecond = fps;
        book->namePrefix = Text(prefix);
        book->Start();
        return book;
    }
    // Reads the name from the sprite rather than from the flip-book's index, so a test can tell
    // when the two disagree. The object must carry a sprite that has a name, since neither is
    // checked for null.
    std::string Shown(const qv::Ref<SpriteAnimation>& book)
    {
        return book->get_gameObject()->GetComponent<Game::SpriteWidget>()->get_SpriteName()->ToUtf8();
    }
    void Tick(const qv::Ref<SpriteAnimation>& book, double dt = 1.0 / 60.0)
    {
        // The clock moves first, so that Update runs with dt already elapsed.
        m_Clock->Step(dt);
        book->Update();
    }
    // Set up after the world registered the engine's calls, so the one before comes back after.
    void SetUp() override
    {
        FontFixture::SetUp();
        m_Playing.emplace(TarvoEngine::icall::Application_get_isPlaying, &Playing);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the engine's own call is put back before the base
        // fixture takes the world down.
        m_Playing.reset();
        FontFixture::TearDown();
    }
    // Optional because the replacement must wait for SetUp; a plain member would be installed when
    // the fixture is constructed, before the world registers its calls.
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Application_get_isPlaying)>> m_Playing;
};

TEST_F(FlipBookTest, FramesAreThePrefixedNamesInInvariantOrderAndOneFrameOrNoneStandsStill)
{
    // Only run_a and run_b match "run_", as the comparison heeds case.
    qv::Ref<SpriteAnimation> book = FlipBook({"run_b", "idle", "run_a", "Run_c"}, 30, "run_");
    ASSERT_EQ(book->get_Frames(), 2) << "Run_c does not begin with the prefix";
    // The setter alone has to refresh the list: with no second Start, the empty prefix lets in all
    // four names.
    book->set_NamePrefix(Text(""));
    EXPECT_EQ(book->get_Frames(), 4);

    struct Case
    {
        std::vector<const char*> names;
        const char* prefix;
        int32_t fps;
    };
    // One frame, a prefix that matches nothing and a rate of 0 are three separate reasons to stand
    // still.
    for (const Case& c : {Case{{"only"}, "", 30}, Case{{"a1", "a2"}, "zz", 30}, Case{{"a1", "a2", "a3"}, "", 0}})
    {
        qv::Ref<SpriteAnimation> still = FlipBook(c.names, c.fps, c.prefix);
        // Taken after Start, so the comparison is with whatever Start left on show.
        const std::string before = Shown(still);
        // Thirty updates make half a second, or 15 frame times at 30 frames a second.
        for (int i = 0; i < 30; ++i)
            Tick(still);
        EXPECT_EQ(Shown(still), before) << c.names.size() << " frames, prefix " << c.prefix << ", " << c.fps << " fps";
        EXPECT_EQ(still->get_Index(), 0);
    }
}

TEST_F(FlipBookTest, ThirtyFramesASecondAtSixtyUpdatesAdvanceEverySecondOrThirdUpdate)
{
    // Single-digit names sort in numeric order, so index n shows "f" followed by n, which the loop
    // relies on.
    qv::Ref<SpriteAnimation> book = FlipBook({"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7"}, 30);
    int32_t last = book->get_Index();
    int32_t sinceAdvance = 0;
    for (int i = 0; i < 120; ++i)
    {
        Tick(book);
        ++sinceAdvance;
        const int32_t now = book->get_Index();
        if (now == last)
            continue;
        EXPECT_EQ(now, (last + 1) % 8) << "one frame at a time, update " << i;
        // A frame lasts 1/30 s, exactly two updates of 1/60 s, so the elapsed time lands right on
        // the boundary. Rounding can put the advance off to the third update, so both counts pass.
        EXPECT_TRUE(sinceAdvance == 2 || sinceAdvance == 3) << sinceAdvance << " updates, update " << i;
        EXPECT_EQ(Shown(book), "f" + std::to_string(now));
        last = now;
        sinceAdvance = 0;
    }
    // A long frame still advances one frame.
    const int32_t before = book->get_Index();
    // One second holds 30 frame times. Catching up would move the index by 30 % 8 = 6, but it has
    // to move by 1.
    Tick(book, 1.0);
    EXPECT_EQ(book->get_Index(), (before + 1) % 8);
}

TEST_F(FlipBookTest, ANonLoopingRunEndsOnItsLastFrameAtIndexZeroUntilRestarted)
{
    qv::Ref<SpriteAnimation> book = FlipBook({"c", "a", "b"}, 10);
    book->set_Loop(false);
    // Three frames at 10 a second need about 0.3 s, and the limit of 60 updates gives 1 s. A run
    // that fails to stop therefore ends the loop at the limit and fails the next check.
    for (int i = 0; i < 60 && book->get_IsPlaying(); ++i)
        Tick(book);
    EXPECT_FALSE(book->get_IsPlaying());
    // The index returns to 0 while the sprite stays on the last frame, so here the index does not
    // tell what is on show.
    EXPECT_EQ(book->get_Index(), 0);
    EXPECT_EQ(Shown(book), "c") << "the last of a, b, c";
    // Restart puts the first frame on the sprite at once, without waiting for an update.
    book->Restart();
    EXPECT_TRUE(book->get_IsPlaying());
    EXPECT_EQ(Shown(book), "a");
}

TEST_F(FlipBookTest, WithoutASpriteOrItsAtlasItWarnsOnceNamingTheObjectAndStandsStill)
{
    qv::Ref<Game::SpriteWidget> unatlased = UnderPanel<Game::SpriteWidget>("Unatlased");
    unatlased->set_SpriteName(Text("f0"));
    // The first object has a sprite with no atlas, the second has no sprite at all.
    const qv::Ref<SpriteAnimation> books[] = {unatlased->get_gameObject()->AddComponent<SpriteAnimation>(),
                                              Make("Spriteless")->AddComponent<SpriteAnimation>()};
    for (const qv::Ref<SpriteAnimation>& book : books)
    {
        book->Start();
        for (int i = 0; i < 30; ++i)
            Tick(book);
        EXPECT_EQ(book->get_Frames(), 0);
        EXPECT_EQ(book->get_Index(), 0);
    }
    EXPECT_EQ(unatlased->get_SpriteName()->ToUtf8(), "f0");
    // Both books log the same message, so the total after 30 updates each is two, and counting by
    // object name gives one each.
    EXPECT_EQ(Warnings(Game::Names::kFlipBookNoAtlas), 2u);
    EXPECT_EQ(Warnings("Unatlased"), 1u) << "naming the object";
    EXPECT_EQ(Warnings("Spriteless"), 1u);
    // A frame list built from a complete sprite says nothing.
    FlipBook({"f0", "f1"});
    EXPECT_EQ(Warnings(Game::Names::kFlipBookNoAtlas), 2u);
}

// Derives from the flip-book fixture to share its play-mode replacement and the clock.
class LabelTypewriterTest : public FlipBookTest
{
  protected:
    qv::Ref<Game::LabelWidget> TypedLabel(const char* text, int32_t lineWidth = 0)
    {
        qv::Ref<Game::LabelWidget> label = UnderPanel<Game::LabelWidget>("Label");
        label->SetFont(TestFont());
        label->SetText(Text(text));
        label->SetLineWidth(lineWidth);
        label->get_transform()->set_localScale(TarvoEngine::Vector3{10, 10, 1});
        return label;
    }
    // Updates every 1/1000 s until the component is gone; the times at which the text grew.
    std::vector<float> TypeOut(const qv::Ref<LabelTypewriter>& typewriter, const qv::Ref<Game::LabelWidget>& label)
    {
        std::vector<float> times;
        // Starts at 0 although the label still holds its full text, because the length is first
        // read after an Update.
        int32_t shown = 0;
        // The limit is 20 s of game time, so a typewriter that never removes itself cannot hang
        // the test.
        for (int i = 0; i < 20000 && qv::IsLive(typewriter.get()); ++i)
        {
            typewriter->Update();
            // Ends the frame so that a removal requested in Update takes effect before the loop
            // checks whether the component is live.
            EndOfFrame();
            if (label->GetText()->Length() != shown)
            {
                shown = label->GetText()->Length();
                times.push_back(TarvoEngine::Time::get_time());
            }
            // Stepped after the time is recorded, so each entry is the time of the update that
            // changed the text.
            m_Clock->Step(0.001);
        }
        return times;
    }
};

TEST_F(LabelTypewriterTest, AFullStopChargesFourTimesTheDelayAndARateBelowOneIsStoredAsOne)
{
    qv::Ref<Game::LabelWidget> label = TypedLabel("Hi. Yo");
    qv::Ref<LabelTypewriter> typewriter = label->get_gameObject()->AddComponent<LabelTypewriter>();
    const std::vector<float> times = TypeOut(typewriter, label);
    // Must hold before the entries are indexed: six characters, each shown by an update of its
    // own.
    ASSERT_EQ(times.size(), 6u);
    EXPECT_FALSE(qv::IsLive(typewriter.get())) << "removed after the last character";
    EXPECT_EQ(label->GetText()->ToUtf8(), "Hi. Yo");
    EXPECT_FALSE(label->GetEncoding());
    EXPECT_EQ(label->GetSymbolStyle(), 0);
    // The gap of 0.025 s is 40 characters a second. The tolerance covers one clock step of 0.001 s
    // plus float error.
    EXPECT_NEAR(times[1] - times[0], 0.025f, 0.0015f);
    // Entry 2 is the full stop and entry 3 the space after it: 4 x 0.025 = 0.1 s.
    EXPECT_NEAR(times[3] - times[2], 0.1f, 0.0015f) << "the character after the full stop";
    EXPECT_NEAR(times[4] - times[3], 0.025f, 0.0015f);

    // Both rates must act as 1, which puts one second between "a" and "b".
    for (int32_t rate : {0, -5})
    {
        qv::Ref<Game::LabelWidget> slow = TypedLabel("ab");
        qv::Ref<LabelTypewriter> t = slow->get_gameObject()->AddComponent<LabelTypewriter>();
        t->charsPerSecond = rate;
        const std::vector<float> s = TypeOut(t, slow);
        ASSERT_EQ(s.size(), 2u) << rate;
        EXPECT_NEAR(s[1] - s[0], 1.0f, 0.0015f) << rate;
    }
}

TEST_F(LabelTypewriterTest, EmptyTextLongTextAndNoLabel)
{
    qv::Ref<Game::LabelWidget> empty = TypedLabel("");
    qv::Ref<LabelTypewriter> none = empty->get_gameObject()->AddComponent<LabelTypewriter>();
    // A single update has to finish an empty text, encoding switch and removal included.
    none->Update();
    EndOfFrame();
    EXPECT_FALSE(qv::IsLive(none.get()));
    EXPECT_EQ(empty->GetText()->Length(), 0);
    EXPECT_FALSE(empty->GetEncoding()) << "switched off all the same";

    // 60 pixels at scale 10: six font units, so "AAAA AAAA" breaks after the first word.
    qv::Ref<Game::LabelWidget> longer = TypedLabel("AAAA AAAA", 60);
    qv::Ref<LabelTypewriter> wrap = longer->get_gameObject()->AddComponent<LabelTypewriter>();
    TypeOut(wrap, longer);
    // Each A advances 10 at nominal size 10, which is one unit, and the space half a unit. One
    // word takes 4 units and both take 8.5, over the limit of 6, so the break replaces the space.
    EXPECT_EQ(longer->GetText()->ToUtf8(), "AAAA\nAAAA");

    // An object without a label: the typewriter warns on its first update and removes itself.
    qv::Ref<LabelTypewriter> bare = Make("Bare")->AddComponent<LabelTypewriter>();
    bare->Update();
    EndOfFrame();
    EXPECT_FALSE(qv::IsLive(bare.get()));
    EXPECT_EQ(Warnings(Game::Names::kTypewriterNoLabel), 1u);
    EXPECT_EQ(Warnings("Bare"), 1u) << "naming the object";
}
} // namespace
} // namespace GameTest
