// The sound pool on the mixer stand-in: the earliest idle source wins, busy sources make the pool
// grow up to its cap, then the longest-playing one is taken over with one warning; a destroyed
// pool object is built again.
#include "Game/Camera/SoundPool.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/AudioTestSupport.h"

namespace
{
using Game::SoundPool;
using TarvoEngine::AudioSource;

class SoundPoolTest : public GameTest::AudioFixture
{
  protected:
    void TearDown() override
    {
        // The pool's object is a scene object of this test.
        if (qv::Ref<TarvoEngine::GameObject> root = SoundPool::Root())
            TarvoEngine::Object::DestroyImmediate(root);
        AudioFixture::TearDown();
    }
    static int32_t IndexOf(const qv::Ref<AudioSource>& source)
    {
        qv::Ref<qv::Array<qv::Ref<AudioSource>>> all = SoundPool::Root()->GetComponents<AudioSource>();
        for (int32_t i = 0; i < all->Length(); ++i)
            if (all->Data()[i].get() == source.get())
                return i;
        return -1;
    }
    static size_t Warnings()
    {
        return size_t(std::count_if(GameTest::LogLines().begin(), GameTest::LogLines().end(),
                                    [](const std::string& l) { return l[0] == '2'; }));
    }
};

TEST_F(SoundPoolTest, OverlappingClipsTakeNewSourcesAndAFinishedOneIsReused)
{
    qv::Ref<TarvoEngine::AudioClip> shortClip = Clip("short.wav", 0.1f);
    qv::Ref<TarvoEngine::AudioClip> longClip = Clip("long.wav", 2.0f);
    qv::Ref<AudioSource> a = SoundPool::PlayClip(shortClip, nullptr, 0.5f);
    qv::Ref<AudioSource> b = SoundPool::PlayClip(longClip, nullptr, 1.0f);
    qv::Ref<AudioSource> c = SoundPool::PlayClip(longClip, nullptr, 1.0f);
    EXPECT_EQ(IndexOf(a), 0);
    EXPECT_EQ(IndexOf(b), 1);
    EXPECT_EQ(IndexOf(c), 2);
    EXPECT_FLOAT_EQ(a->get_volume(), 0.5f);
    EXPECT_EQ(a->get_clip(), shortClip);
    ASSERT_TRUE(a->get_isPlaying());
    for (int frame = 0; frame < 20 && a->get_isPlaying(); ++frame)
        AudioFrame();
    ASSERT_FALSE(a->get_isPlaying());
    ASSERT_TRUE(b->get_isPlaying());
    qv::Ref<AudioSource> d = SoundPool::PlayClip(longClip, nullptr, 0.25f);
    EXPECT_EQ(d.get(), a.get());
    EXPECT_EQ(d->get_clip(), longClip);
    EXPECT_TRUE(d->get_isPlaying());
    EXPECT_EQ(SoundPool::Root()->GetComponents<AudioSource>()->Length(), 3);
}

TEST_F(SoundPoolTest, AFullPoolTakesOverTheOldestAndWarnsOnce)
{
    qv::Ref<TarvoEngine::AudioClip> longClip = Clip("long.wav", 5.0f);
    std::vector<qv::Ref<AudioSource>> played;
    for (int32_t i = 0; i < SoundPool::kMaxSources; ++i)
        played.push_back(SoundPool::PlayClip(longClip, nullptr, 1.0f));
    EXPECT_EQ(Warnings(), 0u);
    // Every source plays: the first started is cut short, then the second.
    EXPECT_EQ(SoundPool::PlayClip(longClip, nullptr, 1.0f).get(), played[0].get());
    EXPECT_EQ(SoundPool::PlayClip(longClip, nullptr, 1.0f).get(), played[1].get());
    EXPECT_EQ(SoundPool::Root()->GetComponents<AudioSource>()->Length(), SoundPool::kMaxSources);
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_EQ(GameTest::LogContextIds().back(), SoundPool::Root()->GetInstanceID());
    // The positioned sources have a cap of their own.
    for (int32_t i = 0; i <= SoundPool::kMaxSources; ++i)
        SoundPool::PlayClipAt(longClip, nullptr, TarvoEngine::Vector3{float(i), 0, 0}, 1.0f);
    EXPECT_EQ(SoundPool::Root()->get_transform()->get_childCount(), SoundPool::kMaxSources);
    // The 33rd went to the first child, moved to its position.
    EXPECT_FLOAT_EQ(SoundPool::Root()->get_transform()->GetChild(0)->get_position().x, 32.0f);
}

TEST_F(SoundPoolTest, PositionedSourcesAreChildrenMovedToThePoint)
{
    qv::Ref<TarvoEngine::AudioClip> clip = Clip("short.wav", 0.1f);
    SoundPool::PlayClipAt(clip, nullptr, TarvoEngine::Vector3{1, 2, 3}, 1.0f);
    qv::Ref<TarvoEngine::Transform> root = SoundPool::Root()->get_transform();
    ASSERT_EQ(root->get_childCount(), 1);
    qv::Ref<TarvoEngine::Transform> child = root->GetChild(0);
    EXPECT_EQ(child->get_position(), (TarvoEngine::Vector3{1, 2, 3}));
    EXPECT_TRUE(child->get_gameObject()->GetComponent<AudioSource>()->get_isPlaying());
    // No flat source was made for it.
    EXPECT_EQ(SoundPool::Root()->GetComponents<AudioSource>()->Length(), 0);
}

TEST_F(SoundPoolTest, ADestroyedPoolIsBuiltAgain)
{
    qv::Ref<TarvoEngine::AudioClip> clip = Clip("short.wav", 0.1f);
    SoundPool::PlayClip(clip, nullptr, 1.0f);
    SoundPool::PlayClip(clip, nullptr, 1.0f);
    qv::Ref<TarvoEngine::GameObject> first = SoundPool::Root();
    TarvoEngine::Object::DestroyImmediate(first); // as a scene load would
    qv::Ref<AudioSource> fresh = SoundPool::PlayClip(clip, nullptr, 1.0f);
    ASSERT_TRUE(static_cast<bool>(SoundPool::Root()));
    EXPECT_NE(SoundPool::Root().get(), first.get());
    EXPECT_EQ(SoundPool::Root()->GetComponents<AudioSource>()->Length(), 1);
    // A source some script destroyed is made again in its slot.
    TarvoEngine::Object::DestroyImmediate(fresh);
    qv::Ref<AudioSource> again = SoundPool::PlayClip(clip, nullptr, 1.0f);
    EXPECT_TRUE(static_cast<bool>(again));
    EXPECT_TRUE(again->get_isPlaying());
}
} // namespace
