// The speed-triggered items on the user's path. The flick slider (a track slider along its forward
// axis, frames of 1/16 s so the gathered time is exact): a backward push emits nothing and gathers
// nothing, the particle rate follows the speed, the hidden-push message at most every five seconds
// (also without a visibility controller, reported once), and the solve once the visible fast time
// exceeds requiredTime over several pushes. The flint (fixed steps of 0.02 s): one strike per touch
// above strikeSpeed, with its sparks, sound and event, and no coasting once let go.
#include "Game/Objects/HUD.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFlickSlider.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <string>

namespace GameTest
{
namespace FlickSliderTests
{
using TarvoEngine::Vector3;

const bool s_FlickParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);

class FlickTest : public RotateFixture
{
  protected:
    static constexpr float kFrame = 0.0625f;

    void SetUp() override
    {
        RotateFixture::SetUp();
        Add<Game::HUD>(Make("HUD"));
    }
    qv::Ref<TarvoEngine::ParticleSystem> Particles(const char* name, float rate)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(go.get()));
        ::ParticleSystem* ps = ::AddComponent<::ParticleSystem>(native);
        ps->GetSettings().playOnAwake = false;
        qv::Ref<TarvoEngine::ParticleSystem> system = go->GetComponent<TarvoEngine::ParticleSystem>();
        system->set_emissionRate(rate);
        system->Stop(true, TarvoEngine::ParticleSystemStopBehavior::StopEmittingAndClear);
        return system;
    }
    // A slider whose forward axis and track point along +x, undamped, a quarter along, a lamp (visible or not) it
    // needs, and particles at rate 40.
    qv::Ref<Game::PuzzleItemFlickSlider> Flick(bool visible, bool withLamp = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Flint Rasp");
        go->get_transform()->set_rotation(TarvoEngine::Quaternion::Euler(0.0f, 90.0f, 0.0f));
        receiver = Add<Game::TouchReceiver>(go);
        flick = Add<Game::PuzzleItemFlickSlider>(go);
        flick->slideAxis = Vector3{0, 0, 1};
        flick->slideLength = 8.0f;
        flick->startFraction = 0.25f;
        flick->damping = 0.0f;
        // Its own solve is the fast pushes': moving on does not take it back.
        flick->unsolveWhenMoved = false;
        flick->hiddenMessage = QV_STR(u"Too dark to see");
        particles = Particles("Rasp", 40.0f);
        flick->particles = particles;
        if (withLamp)
        {
            lamp = Add<Game::VisibilityController>(Make("Lamp"));
            lamp->visible = visible;
            lamp->Start();
            flick->requiredVisible = lamp;
        }
        flick->Start();
        flick->SetState(2);
        return flick;
    }
    // One frame as the engine runs it: the slider's Update, then the flick step.
    void FlickFrame()
    {
        s_DeltaTime = kFrame;
        if (flick->get_enabled())
            flick->Update();
        flick->LateUpdate();
    }
    // A finger lands, pushes at `speed` along +x for `frames` frames and lifts; a second finger then
    // stops the slider dead.
    void Push(float speed, int frames)
    {
        const Vector3 at = flick->get_transform()->get_position();
        qv::Ref<Game::TouchInfo> touch = TouchAt(at);
        receiver->AddTouch(touch);
        for (int i = 0; i < frames; ++i)
        {
            s_DeltaTime = kFrame;
            MoveTo(touch, flick->get_transform()->get_position() + Vector3{speed * kFrame, 0, 0});
            receiver->UpdateTouch(touch);
            FlickFrame();
        }
        receiver->RemoveTouch(touch);
        qv::Ref<Game::TouchInfo> stop = TouchAt(flick->get_transform()->get_position());
        receiver->AddTouch(stop);
        receiver->RemoveTouch(stop);
    }
    void Wait(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += kFrame)
            FlickFrame();
    }
    static std::string Shown()
    {
        qv::Ref<System::String> text = Game::HUD::get_Instance()->get_MessageText();
        return text.IsNull() ? std::string() : text->ToUtf8();
    }
    ::ParticleSystem* NativeParticles() const
    {
        return static_cast<::ParticleSystem*>(GetCachedNativePointer(particles.get()));
    }

    qv::Ref<Game::TouchReceiver> receiver;
    qv::Ref<Game::PuzzleItemFlickSlider> flick;
    qv::Ref<TarvoEngine::ParticleSystem> particles;
    qv::Ref<Game::VisibilityController> lamp;
};

TEST_F(FlickTest, ABackwardPushEmitsNothingAndGathersNoTimeAForwardOneEmitsByItsSpeed)
{
    Flick(true);
    Push(-2.0f, 10);
    EXPECT_FALSE(NativeParticles()->GetModules().emissionModule.enabled);
    EXPECT_FALSE(particles->get_isPlaying());
    EXPECT_EQ(flick->get_VisibleTime(), 0.0f);
    EXPECT_EQ(Shown(), "");

    const struct
    {
        float speed, rate;
        bool gathers;
    } cases[] = {{0.5f, 20.0f, false}, {1.0f, 40.0f, false}, {4.0f, 40.0f, true}};
    for (const auto& c : cases)
    {
        Flick(true);
        Push(c.speed, 2);
        EXPECT_TRUE(NativeParticles()->GetModules().emissionModule.enabled) << c.speed;
        EXPECT_TRUE(particles->get_isPlaying()) << c.speed;
        EXPECT_NEAR(particles->get_emissionRate(), c.rate, 1e-3f) << c.speed;
        EXPECT_EQ(flick->get_VisibleTime() > 0.0f, c.gathers) << c.speed;
    }
}

TEST_F(FlickTest, TwoVisiblePushesSolveOnlyWhenTheirFastTimeExceedsTheRequiredTime)
{
    const struct
    {
        int frames;
        bool solved;
    } cases[] = {{5, true}, {4, false}};
    for (const auto& c : cases)
    {
        Flick(true);
        int solves = 0;
        flick->add_Solved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [&solves](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++solves; }));
        Push(3.0f, c.frames);
        EXPECT_FALSE(flick->get_IsSolved()) << c.frames;
        Wait(1.0f);
        Push(3.0f, c.frames);
        EXPECT_EQ(flick->get_IsSolved(), c.solved) << c.frames << " frames a push";
        EXPECT_EQ(flick->get_Done(), c.solved) << c.frames;
        Push(3.0f, c.frames);
        EXPECT_EQ(solves, 1) << c.frames << ": once, then done";
    }
}

TEST_F(FlickTest, AFastHiddenPushShowsTheMessageAtOnceThenOnlyAfterFiveSeconds)
{
    for (bool withLamp : {true, false})
    {
        Flick(false, withLamp);
        Push(3.0f, 2);
        EXPECT_EQ(Shown(), "Too dark to see") << withLamp;
        flick->hiddenMessage = QV_STR(u"Still dark");
        Wait(2.0f);
        Push(3.0f, 2);
        EXPECT_EQ(Shown(), "Too dark to see") << withLamp << ": not again within five seconds";
        Wait(3.5f);
        Push(3.0f, 2);
        EXPECT_EQ(Shown(), "Still dark") << withLamp;
        EXPECT_EQ(flick->get_VisibleTime(), 0.0f) << withLamp;
        Game::HUD::get_Instance()->ShowMessage(QV_STR(u"-"), nullptr, 0, 0.0f);
    }
    std::vector<std::string> warnings;
    for (const std::string& line : Warnings())
        if (line.find("PuzzleItemFlickSlider") != std::string::npos)
            warnings.push_back(line);
    ASSERT_EQ(warnings.size(), 1u) << "the missing controller, once";
    EXPECT_NE(warnings[0].find("requiredVisible"), std::string::npos);
}

TEST_F(FlickTest, AFlintStrikesOncePerTouchAboveItsSpeedAndStopsDeadWhenLetGo)
{
    qv::Ref<Game::PuzzleItemFlint> flint = Item<Game::PuzzleItemFlint>("Flint");
    flint->maxSpeed = 2000.0f;
    flint->sparks = Particles("Sparks", 10.0f);
    qv::Ref<TarvoEngine::AudioClip> strike = Clip("strike.wav", 1.0f);
    flint->strikeSounds->Add(strike);
    int sparked = 0;
    flint->add_Sparked(qv::MakeDelegateFromLambda<Game::PuzzleItemFlint::SparkedHandler>(
        [&sparked](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++sparked; }));
    Begin(flint);

    const struct
    {
        float speed;
        int strikes;
    } spins[] = {{300.0f, 0}, {360.0f, 0}, {400.0f, 1}, {1000.0f, 1}};
    qv::Ref<Game::TouchInfo> touch = Grab(flint, Vector3{0.3f, 0, 0});
    for (const auto& s : spins)
    {
        for (int i = 0; i < 5; ++i)
        {
            flint->set_Velocity(s.speed);
            Step(flint);
        }
        EXPECT_EQ(sparked, s.strikes) << s.speed;
    }
    EXPECT_TRUE(flint->get_Struck());
    EXPECT_TRUE(flint->sparks->get_isPlaying());
    EXPECT_EQ(PooledWith(strike), 1);
    Lift(flint, touch);
    Step(flint);
    EXPECT_EQ(flint->get_Velocity(), 0.0f) << "no coasting";
    EXPECT_FALSE(flint->get_Struck());
    EXPECT_FALSE(flint->get_IsSolved());

    touch = Grab(flint, Vector3{0.3f, 0, 0});
    flint->set_Velocity(-400.0f);
    Step(flint);
    EXPECT_EQ(sparked, 2) << "a new touch strikes again, either way round";
}
} // namespace FlickSliderTests
} // namespace GameTest
