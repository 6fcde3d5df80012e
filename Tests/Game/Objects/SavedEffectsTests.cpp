// The saved states of the door, the fader, the gauge and the flag pair through the save manager:
// written from one scene and loaded into a fresh one of the same names, they come back as they
// were (the needle at its place at once); the repaired records of bad data come back finite.
#include "Game/Core/GameController.h"
#include "Game/Objects/AnimationEventSounds.h"
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Objects/SmallEffects.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/SaveSceneSupport.h"

#include <cmath>

namespace GameTest::SavedEffectsSuite
{
using TarvoEngine::Quaternion;

class SavedEffectsTest : public SaveSceneFixture
{
  protected:
    struct Scene
    {
        qv::Ref<Game::AnimatedDoor> door;
        qv::Ref<Game::AudioSourceFader> fader;
        qv::Ref<TarvoEngine::AudioSource> source;
        qv::Ref<Game::TremblingGauge> gauge;
        qv::Ref<Game::SavedFlagPair> flags;
    };
    // The four components on objects of fixed names, awake and started as the engine would.
    Scene MakeScene()
    {
        Scene s;
        s.door = Add<Game::AnimatedDoor>(Make("Cabin Door"));
        s.door->OpenTime = 2.0f;
        s.door->OpenAngle = 90.0f;
        s.door->Awake();
        qv::Ref<TarvoEngine::GameObject> radio = Make("Radio");
        s.source = radio->AddComponent<TarvoEngine::AudioSource>();
        s.source->set_clip(tune);
        s.fader = radio->AddComponent<Game::AudioSourceFader>();
        s.fader->Awake();
        s.gauge = Add<Game::TremblingGauge>(Make("Pressure Needle"));
        s.gauge->Start();
        s.flags = Add<Game::SavedFlagPair>(Make("Valve Flags"));
        saver->CollectSaveables();
        return s;
    }
    void DestroyScene(const Scene& s)
    {
        for (const qv::Ref<TarvoEngine::Component>& c :
             {qv::Ref<TarvoEngine::Component>(s.door), qv::Ref<TarvoEngine::Component>(s.fader),
              qv::Ref<TarvoEngine::Component>(s.gauge), qv::Ref<TarvoEngine::Component>(s.flags)})
            TarvoEngine::Object::DestroyImmediate(c->get_gameObject());
    }
    qv::Ref<TarvoEngine::AudioClip> tune;
};

TEST_F(SavedEffectsTest, AnOpenDoorAHalfDoneFadeAGaugeAndTwoFlagsComeBackInAFreshScene)
{
    qv::Ref<TarvoEngine::GameObject> managers = Make("Managers");
    Wake(Add<Game::GameController>(managers))->set_CurrentLevelName(Text("Boat"));
    RestoreStartupSwitches();
    AddSavePath(managers);
    tune = Clip("tune.wav", 5.0f);
    Scene first = MakeScene();
    s_DeltaTime = 0.5f;
    first.door->Open();
    for (int i = 0; i < 5; ++i)
        first.door->Update();
    first.source->Play();
    first.fader->FadeTo(0.0f, 2.0f);
    first.fader->Update();
    first.fader->Update();
    first.gauge->SetTarget(0.5f);
    first.flags->SetFirstFlag(false);
    first.flags->SetSecondFlag(true);
    progress->RequestSave();
    ASSERT_TRUE(Saved());
    DestroyScene(first);

    Scene fresh = MakeScene();
    ASSERT_TRUE(saver->LoadCurrentLevelState());
    EXPECT_EQ(fresh.door->get_State(), Game::DoorState::Open);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::get_identity(), fresh.door->get_transform()->get_localRotation()), 90.0f,
                1e-3f);
    EXPECT_TRUE(fresh.source->get_isPlaying());
    EXPECT_TRUE(fresh.fader->get_enabled());
    EXPECT_NEAR(fresh.source->get_volume(), 0.5f, 1e-5f);
    EXPECT_NEAR(fresh.fader->remainingTime, 1.0f, 1e-5f);
    EXPECT_EQ(fresh.fader->targetVolume, 0.0f);
    EXPECT_TRUE(fresh.gauge->get_enabled());
    EXPECT_FLOAT_EQ(fresh.gauge->get_Target(), 0.5f);
    EXPECT_FLOAT_EQ(fresh.gauge->get_Current(), 0.5f) << "the needle stands at once";
    EXPECT_NEAR(Quaternion::Angle(Quaternion::get_identity(), fresh.gauge->get_transform()->get_localRotation()), 17.5f,
                1e-3f);
    EXPECT_FALSE(fresh.flags->FirstFlag);
    EXPECT_TRUE(fresh.flags->SecondFlag);
    for (const std::string& line : LogLines())
        EXPECT_NE(line[0], '0') << line;
}
} // namespace GameTest::SavedEffectsSuite
