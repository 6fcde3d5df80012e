// The button-raised lid: lifting by the frame-rate independent easing with one creak per lift, the
// creak re-armed when the buttons are let go, opening for good once all are held (the opening sound
// once), solved only at the open rotation in either quaternion form, an empty list opening at once
// without a sound, and null button entries skipped with one warning each.
#include "Game/Scripts/PuzzleItems/PuzzleItemLid.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>

namespace GameTest::LidSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

class LidTest : public RotateFixture
{
  protected:
    // A lid at rest rotation `closed` held by `count` started buttons, and a null entry when asked.
    qv::Ref<Game::PuzzleItemLid> Lid(int count, bool nullEntry = false, Quaternion closed = Quaternion::get_identity())
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Lid");
        go->get_transform()->set_localRotation(closed);
        qv::Ref<Game::PuzzleItemLid> lid = Add<Game::PuzzleItemLid>(go);
        lid->creakClip = Clip("creak.wav", 2.0f);
        lid->openClip = Clip("open.wav", 1.0f);
        buttons.clear();
        for (int i = 0; i < count; ++i)
        {
            const std::string name = "Lid Button " + std::to_string(i + 1);
            qv::Ref<Game::PuzzleItemButton> b = Add<Game::PuzzleItemButton>(Make(name.c_str()));
            b->Start();
            buttons.push_back(b);
            lid->buttons->Add(b);
        }
        if (nullEntry)
            lid->buttons->Add(nullptr);
        lid->Start();
        return lid;
    }
    void Hold(int i) { buttons[size_t(i)]->OnTouchAdded(qv::New<Game::TouchInfo>()); }
    void Let(int i) { buttons[size_t(i)]->OnTouchRemoved(qv::New<Game::TouchInfo>()); }
    static void Frames(const qv::Ref<Game::PuzzleItemLid>& lid, int n, float dt = 0.1f)
    {
        s_DeltaTime = dt;
        for (int i = 0; i < n; ++i)
            lid->Update();
    }
    static float XAngle(const qv::Ref<Game::PuzzleItemLid>& lid)
    {
        return Quaternion::Angle(lid->get_transform()->get_localRotation(), Quaternion::get_identity());
    }
    std::vector<qv::Ref<Game::PuzzleItemButton>> buttons;
};

TEST_F(LidTest, OneHeldButtonLiftsTheLidWithOneCreakAndLettingGoLowersItAndRearmsTheCreak)
{
    qv::Ref<Game::PuzzleItemLid> lid = Lid(3);
    Hold(1);
    Frames(lid, 1);
    const float factor = 1.0f - std::pow(0.9f, 3.0f); // 30 x 0.1 s
    const Quaternion lerped = Quaternion::Lerp(Quaternion::get_identity(), Quaternion::Euler(90, 0, 0), factor);
    const float length = std::sqrt(Quaternion::Dot(lerped, lerped));
    const Quaternion expected{lerped.x / length, lerped.y / length, lerped.z / length, lerped.w / length};
    EXPECT_LT(Quaternion::Angle(lid->get_transform()->get_localRotation(), expected), 0.01f);
    EXPECT_TRUE(lid->get_CreakSource()->get_isPlaying());
    lid->get_CreakSource()->Stop(); // the creak's clip ended
    Frames(lid, 60);
    EXPECT_FALSE(lid->get_CreakSource()->get_isPlaying()) << "one creak per lift";
    EXPECT_NEAR(XAngle(lid), 90.0f, 0.1f);

    Let(1);
    Frames(lid, 1);
    EXPECT_FALSE(lid->get_CreakStarted());
    EXPECT_LT(XAngle(lid), 90.0f);
    Frames(lid, 80);
    EXPECT_LT(XAngle(lid), 0.1f) << "lowered";
    Hold(0);
    Frames(lid, 1);
    EXPECT_TRUE(lid->get_CreakSource()->get_isPlaying()) << "re-armed";
    EXPECT_EQ(PooledWith(lid->openClip), 0);
    EXPECT_FALSE(lid->get_IsOpening());
}

TEST_F(LidTest, AllButtonsHeldOpenTheLidForGoodAndItIsSolvedOnlyAtTheOpenRotation)
{
    // From the identity and from its negated form, which ease towards the two forms of the open rotation.
    for (float sign : {1.0f, -1.0f})
    {
        qv::Ref<Game::PuzzleItemLid> lid = Lid(3, false, Quaternion{0, 0, 0, sign});
        Hold(0);
        Hold(2);
        Frames(lid, 5);
        Hold(1);
        Frames(lid, 1);
        EXPECT_TRUE(lid->get_IsOpening());
        EXPECT_FALSE(lid->get_CreakSource()->get_isPlaying());
        for (int i = 0; i < 3; ++i)
            Let(i);
        const Quaternion open = Quaternion::Euler(170, 0, 0);
        bool solvedNear = true;
        int frames = 0;
        for (; frames < 200 && !lid->get_IsSolved(); ++frames)
        {
            Frames(lid, 1);
            const Quaternion q = lid->get_transform()->get_localRotation();
            const float off = std::fmin(std::fmax(std::fmax(std::fabs(q.x - open.x), std::fabs(q.y - open.y)),
                                                  std::fmax(std::fabs(q.z - open.z), std::fabs(q.w - open.w))),
                                        std::fmax(std::fmax(std::fabs(q.x + open.x), std::fabs(q.y + open.y)),
                                                  std::fmax(std::fabs(q.z + open.z), std::fabs(q.w + open.w))));
            solvedNear = solvedNear && lid->get_IsSolved() == (off <= 0.1f);
        }
        EXPECT_TRUE(lid->get_IsSolved()) << sign;
        EXPECT_TRUE(solvedNear) << "solved exactly from the first frame within 0.1, sign " << sign;
        EXPECT_GT(frames, 1) << "not solved when the opening starts";
        Frames(lid, 30);
        EXPECT_LT(Quaternion::Angle(lid->get_transform()->get_localRotation(), open), 0.5f) << "stays open";
        EXPECT_EQ(PooledWith(lid->openClip), 1) << sign;
    }
}

TEST_F(LidTest, AnEmptyListOpensAtOnceSilentlyAndNullEntriesAreSkippedWithOneWarningEach)
{
    const struct
    {
        const char* what;
        int buttons;
        bool nullEntry;
        int openSounds;
    } cases[] = {{"empty", 0, false, 0}, {"a null entry beside a held button", 1, true, 1}};
    for (const auto& c : cases)
    {
        const size_t warningsBefore = Warnings().size();
        qv::Ref<Game::PuzzleItemLid> lid = Lid(c.buttons, c.nullEntry);
        EXPECT_EQ(Warnings().size() - warningsBefore, c.nullEntry ? 1u : 0u) << c.what;
        if (c.nullEntry)
        {
            EXPECT_NE(Warnings().back().find("an empty button entry is skipped on Lid"), std::string::npos);
        }
        if (c.buttons > 0)
            Hold(0);
        Frames(lid, 1);
        EXPECT_TRUE(lid->get_IsOpening()) << c.what;
        EXPECT_EQ(PooledWith(lid->openClip), c.openSounds) << c.what;
        Frames(lid, 100);
        EXPECT_TRUE(lid->get_IsSolved()) << c.what;
        EXPECT_EQ(Warnings().size() - warningsBefore, c.nullEntry ? 1u : 0u) << c.what << ": once, at Start";
    }
}
} // namespace GameTest::LidSuite
