// The nine tweens on the stand-in real-time clock in fixed frames: alpha on a panel and a widget,
// the clamped blends against an overshooting curve, colour on widget, renderer and light (and the
// light switched by brightness), the scale's table request, the transform blend and re-parenting,
// the volume and a missing source, Begin with duration 0 and on a tween running backwards, and
// values from scene data that are not finite.
#include "Game/Core/GameNames.h"
#include "Game/UI/Widgets/Tweens.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Tests/Game/UI/Widgets/EventCameraTestSupport.h"

#include <cmath>
#include <string>

namespace GameTest::TweenKindsSuite
{
// A function-local static, because the callback that raises it captures nothing. The count
// outlives a test, so a test that reads it sets it to 0 first.
int& FinishCalls()
{
    static int calls = 0;
    return calls;
}
using TarvoEngine::Color;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Steps the tweens by hand, so each expected value follows from the seconds passed over the
// duration. A new run usually gets a step of 0 first, so that the step after it counts in full.
class TweenKindsTest : public EventCameraFixture
{
  protected:
    // The clock moves `seconds`, then every enabled tween on the objects runs one Update (with 0, the
    // first Update a started component gets).
    void Advance(float seconds, std::initializer_list<qv::Ref<TarvoEngine::GameObject>> objects)
    {
        Device().now += seconds;
        for (const qv::Ref<TarvoEngine::GameObject>& go : objects)
        {
            // Looked up on each call, so tweens added or destroyed between two calls are accounted
            // for. Enabled is tested right before each Update, which leaves out finished tweens.
            qv::Ref<qv::Array<qv::Ref<Game::WidgetTween>>> tweens = go->GetComponents<Game::WidgetTween>();
            for (int32_t i = 0; i < tweens->Length(); ++i)
                if (tweens->Data()[i]->get_enabled())
                    tweens->Data()[i]->Update();
        }
    }
    // The first character of a log line is its type: the tests below pass '0' for errors and '2'
    // for warnings. An empty line matches neither, since line[0] is then the null character.
    static size_t CountLines(char type, const char* needle)
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            if (line[0] == type && line.find(needle) != std::string::npos)
                ++n;
        return n;
    }
    // The four channels share one tolerance, as their differences are summed. A NaN channel makes
    // the sum NaN and the comparison false.
    static bool Near(Color a, Color b)
    {
        return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) + std::fabs(a.a - b.a) < 1e-3f;
    }
    static bool Near(Vector3 a, Vector3 b) { return (a - b).get_magnitude() < 1e-3f; }
};

TEST_F(TweenKindsTest, AlphaAnimatesThePanelOverAWidgetAndClampsWhereThePositionOvershoots)
{
    qv::Ref<Game::WidgetPanel> panel = MakePanel("Faded");
    Add<QuadWidget>(panel->get_gameObject());
    // Begin takes only the end value; the start is the panel's current alpha of 1, so half a
    // second leaves 0.5. The search settles on the panel here, although a tween that has cached
    // both prefers the widget, as a later test shows.
    qv::Ref<Game::TweenAlpha> alpha = Game::TweenAlpha::Begin(panel->get_gameObject(), 1.0f, 0.0f);
    Advance(0.0f, {panel->get_gameObject()});
    Advance(0.5f, {panel->get_gameObject()});
    EXPECT_NEAR(panel->get_Alpha(), 0.5f, 1e-3f) << "the panel, not the widget on its object";

    // A curve that overshoots to 1.2 at the end: alpha and colour stop at `to`, a position passes it.
    qv::Ref<TarvoEngine::GameObject> mover = Make("Mover");
    qv::Ref<QuadWidget> quad = Add<QuadWidget>(mover);
    qv::Ref<qv::Array<TarvoEngine::Keyframe>> keys = qv::Array<TarvoEngine::Keyframe>::New(2);
    // Keyframe takes time, value, incoming and outgoing tangent. The tangents between the keys
    // equal the slope, so the curve is a straight line: 0.6 at 0.5 and 1.2 at 1.
    keys->Data()[0] = TarvoEngine::Keyframe(0.0f, 0.0f, 0.0f, 1.2f);
    keys->Data()[1] = TarvoEngine::Keyframe(1.0f, 1.2f, 1.2f, 0.0f);
    qv::Ref<TarvoEngine::AnimationCurve> overshoot = qv::New<TarvoEngine::AnimationCurve>(keys);
    // From 1, a fade to 1 would show 1 whatever the curve gave; from 0, the unclamped end would be
    // 1.2. It is set before Begin, which reads the starting value.
    quad->set_Alpha(0.0f);
    qv::Ref<Game::TweenPosition> position = Game::TweenPosition::Begin(mover, 1.0f, Vector3{10, 0, 0});
    qv::Ref<Game::TweenAlpha> fade = Game::TweenAlpha::Begin(mover, 1.0f, 1.0f);
    qv::Ref<Game::TweenColor> colour = Game::TweenColor::Begin(mover, 1.0f, Color{1, 0, 0, 1});
    for (qv::Ref<Game::WidgetTween> t :
         {qv::Ref<Game::WidgetTween>(position), qv::Ref<Game::WidgetTween>(fade), qv::Ref<Game::WidgetTween>(colour)})
        t->animationCurve = overshoot;
    Advance(0.0f, {mover});
    Advance(1.0f, {mover});
    // 0 + (10 - 0) * 1.2 = 12: the position blend is not clamped.
    EXPECT_NEAR(mover->get_transform()->get_localPosition().x, 12.0f, 1e-3f);
    EXPECT_FLOAT_EQ(quad->get_Colour().r, 1.0f);
    EXPECT_FLOAT_EQ(quad->get_Colour().a, 1.0f);
    (void)alpha;
}

TEST_F(TweenKindsTest, ColourWritesWidgetRendererAndLightAndReadsThemInThatOrder)
{
    qv::Ref<TarvoEngine::GameObject> lamp = Make("Lamp");
    qv::Ref<TarvoEngine::MeshRenderer> renderer = Add<TarvoEngine::MeshRenderer>(lamp);
    renderer->set_sharedMaterial(MakeMaterial("Lamp Glass", Game::Names::kWidgetShader));
    qv::Ref<TarvoEngine::Light> light = Add<TarvoEngine::Light>(lamp);
    light->set_color(Color{0, 0, 1, 1});
    qv::Ref<Game::TweenColor> lightOnly = Add<Game::TweenColor>(lamp);
    EXPECT_TRUE(Near(lightOnly->get_Color(), Color{0, 0, 1, 1})) << "no widget: the light before the material";
    // Begin reuses a tween of its kind already on the object. With this one destroyed at once, the
    // Begin below makes a new component, after the quad is there.
    TarvoEngine::Object::DestroyImmediate(lightOnly);

    qv::Ref<QuadWidget> quad = Add<QuadWidget>(lamp);
    quad->SetColor(Color{0, 1, 0, 1});
    qv::Ref<Game::TweenColor> tween = Game::TweenColor::Begin(lamp, 1.0f, Color{0, 0, 0, 1});
    EXPECT_TRUE(Near(tween->from, Color{0, 1, 0, 1})) << "the widget's colour is read first";
    Advance(0.0f, {lamp});
    Advance(0.5f, {lamp});
    for (Color seen : {quad->get_Colour(), renderer->get_material()->get_color(), light->get_color()})
        EXPECT_TRUE(Near(seen, Color{0, 0.5f, 0, 1})) << seen.r << " " << seen.g << " " << seen.b;
    EXPECT_TRUE(light->get_enabled());
    // At 1 s r + g + b is 0, which is not above the 0.01 limit.
    Advance(0.5f, {lamp});
    EXPECT_FALSE(light->get_enabled()) << "black switches the light off";

    // Back up from black: on again once r + g + b passes 0.01.
    tween = Game::TweenColor::Begin(lamp, 1.0f, Color{0.03f, 0, 0, 1});
    Advance(0.0f, {lamp});
    // Red starts from the black of the last run: 0.3 * 0.03 = 0.009 is under the limit, and 0.4 *
    // 0.03 = 0.012 after the next step is over it. Alpha is 1 throughout and does not count as
    // brightness.
    Advance(0.3f, {lamp});
    EXPECT_FALSE(light->get_enabled()) << "0.009";
    Advance(0.1f, {lamp});
    EXPECT_TRUE(light->get_enabled()) << "0.012";
    TarvoEngine::Object::DestroyImmediate(renderer->get_material()); // the renderer's own copy
}

TEST_F(TweenKindsTest, ScaleAsksItsTableForALayoutAndForgetsTheRequestWithoutOne)
{
    qv::Ref<TarvoEngine::GameObject> loose = Make("Loose");
    qv::Ref<Game::TweenScale> alone = Game::TweenScale::Begin(loose, 1.0f, Vector3{2, 2, 2});
    alone->updateTable = true;
    Advance(0.0f, {loose});
    EXPECT_FALSE(alone->updateTable) << "no table above: the flag is cleared after one update";
    // Set false by hand, so that a true value afterwards could come only from the tween.
    Add<Game::TableLayout>(loose)->repositionNow = false;
    Advance(0.5f, {loose});
    EXPECT_FALSE(loose->GetComponent<Game::TableLayout>()->repositionNow) << "a table added later is never asked";

    qv::Ref<TarvoEngine::GameObject> grid = Make("Grid");
    qv::Ref<Game::TableLayout> table = Add<Game::TableLayout>(grid);
    qv::Ref<TarvoEngine::GameObject> cell = Make("Cell");
    // The table has to be above the cell before the first update, because a search that finds none
    // drops the request.
    cell->get_transform()->SetParent(grid->get_transform(), false);
    qv::Ref<Game::TweenScale> grow = Game::TweenScale::Begin(cell, 1.0f, Vector3{3, 3, 3});
    grow->updateTable = true;
    table->repositionNow = false;
    Advance(0.0f, {cell});
    Advance(0.5f, {cell});
    EXPECT_TRUE(table->repositionNow);
    EXPECT_TRUE(Near(cell->get_transform()->get_localScale(), Vector3{2, 2, 2}));
}

TEST_F(TweenKindsTest, TransformBlendsBetweenTwoTransformsAndReparentsOnlyOnTheFinishingUpdate)
{
    qv::Ref<TarvoEngine::GameObject> moving = Make("Moving");
    qv::Ref<TarvoEngine::GameObject> goal = Make("Goal");
    goal->get_transform()->set_position(Vector3{10, 0, 0});
    goal->get_transform()->set_rotation(Quaternion::Euler(0, 0, 90));
    goal->get_transform()->set_localScale(Vector3{3, 3, 3});
    // A null `to` is accepted: the tween's time runs on, but no start pose is stored yet.
    qv::Ref<Game::TweenTransform> tween = Game::TweenTransform::Begin(moving, 1.0f, nullptr);
    Advance(0.0f, {moving});
    // Had the update above stored the start, the halfway point would be (5, 0, 0) instead of (5,
    // 2, 0).
    moving->get_transform()->set_position(Vector3{0, 4, 0});
    tween->to = goal->get_transform();
    tween->parentWhenFinished = true;
    // This update stores the start and also writes the blend at 0.5: x from 0 to 10 gives 5, y
    // from 4 to 0 gives 2, scale from 1 to 3 gives 2, and the turn from 0 to 90 degrees gives 45.
    Advance(0.5f, {moving});
    EXPECT_TRUE(Near(moving->get_transform()->get_position(), Vector3{5, 2, 0}))
        << "the start is taken on the first update with a `to`, not before";
    EXPECT_TRUE(Near(moving->get_transform()->get_localScale(), Vector3{2, 2, 2}));
    EXPECT_NEAR(Quaternion::Angle(moving->get_transform()->get_rotation(), Quaternion::Euler(0, 0, 45)), 0.0f, 0.1f)
        << "slerped";
    // The factor reaches exactly 1 here, and the run finishes only once it has passed 1, which the
    // extra 0.1 s brings about.
    Advance(0.5f, {moving});
    EXPECT_TRUE(moving->get_transform()->get_parent().IsNull()) << "at 1, not yet finishing";
    Advance(0.1f, {moving});
    EXPECT_TRUE(qv::CompareRefs(moving->get_transform()->get_parent().get(), goal->get_transform().get()));
}

TEST_F(TweenKindsTest, VolumeSwitchesItsSourceAndAMissingSourceIsOneError)
{
    qv::Ref<TarvoEngine::GameObject> speaker = Make("Speaker");
    qv::Ref<TarvoEngine::GameObject> cone = Make("Cone");
    cone->get_transform()->SetParent(speaker->get_transform(), false);
    qv::Ref<TarvoEngine::AudioSource> source = Add<TarvoEngine::AudioSource>(cone);
    // One value on each side of the 0.01 limit: the first pass switches the source off, and the
    // second must still reach it and switch it back on. With duration 0 Begin writes the volume
    // itself, so no Advance is needed.
    for (float volume : {0.0f, 0.02f})
    {
        qv::Ref<Game::TweenVolume> tween = Game::TweenVolume::Begin(speaker, 0.0f, volume);
        ASSERT_FALSE(tween.IsNull()) << "the source below the object";
        EXPECT_FLOAT_EQ(source->get_volume(), volume);
        EXPECT_EQ(source->get_enabled(), volume > 0.01f) << volume;
    }

    LogLines().clear();
    qv::Ref<TarvoEngine::GameObject> mute = Make("Mute");
    // Begin returns null but leaves its component on the object, disabled, where the next line
    // fetches it.
    EXPECT_TRUE(Game::TweenVolume::Begin(mute, 1.0f, 1.0f).IsNull());
    qv::Ref<Game::TweenVolume> stuck = mute->GetComponent<Game::TweenVolume>();
    EXPECT_FALSE(stuck->get_enabled());
    // Enabled again and updated directly, the tween must switch itself off once more without a
    // second message. The log was cleared before Begin, so the count of 1 covers both attempts.
    stuck->set_enabled(true);
    stuck->OnUpdate(0.5f, false);
    EXPECT_EQ(CountLines('0', Game::Names::kTweenVolumeNoSource), 1u) << "one error";
    EXPECT_FALSE(stuck->get_enabled());
}

TEST_F(TweenKindsTest, BeginWithoutDurationEndsAtOnceAndBeginTurnsABackwardRunForward)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Quick");
    qv::Ref<TarvoEngine::GameObject> receiver = Make("Receiver");
    FinishCalls() = 0;
    qv::Ref<Game::TweenPosition> slow = Game::TweenPosition::Begin(go, 1.0f, Vector3{4, 0, 0});
    slow->eventReceiver = receiver;
    slow->callWhenFinished = Text("OnTweenDone");
    slow->onFinished =
        qv::MakeDelegateFromLambda<Game::WidgetTweenFinished>([](qv::Ref<Game::WidgetTween>) { ++FinishCalls(); });
    // Begin finds the tween already on the object and reuses it. With duration 0 it writes the end
    // value and disables the component inside the call, so x is 8 without an Advance.
    qv::Ref<Game::TweenPosition> quick = Game::TweenPosition::Begin(go, 0.0f, Vector3{8, 0, 0});
    EXPECT_EQ(quick.get(), slow.get()) << "the same component";
    EXPECT_FLOAT_EQ(go->get_transform()->get_localPosition().x, 8.0f);
    EXPECT_FALSE(quick->get_enabled());
    EXPECT_EQ(FinishCalls(), 0) << "Begin cleared the callback and no update raised one";

    qv::Ref<Game::TweenRotation> turn = Game::TweenRotation::Begin(go, 0.0f, Quaternion::Euler(0, 90, 0));
    EXPECT_NEAR(turn->to.y, 90.0f, 1e-3f) << "the quaternion's Euler angles";

    // Running backwards from 8 towards 0, then started forwards again from where it stands.
    qv::Ref<Game::TweenPosition> back = Game::TweenPosition::Begin(go, 1.0f, Vector3{0, 0, 0});
    // Begin has just stored a run from 8 to 0; both ends are overwritten to make it 0 to 8, played
    // backwards.
    back->from = Vector3{0, 0, 0};
    back->to = Vector3{8, 0, 0};
    // Play comes before ResetFactor, because the reset picks its starting end by the direction:
    // factor 1 for this backward run.
    back->Play(false);
    back->ResetFactor(); // at its backward start: 8
    // A quarter of the second takes the factor from 1 to 0.75, and 0.75 * 8 = 6.
    Advance(0.25f, {go});
    const float showing = go->get_transform()->get_localPosition().x;
    EXPECT_NEAR(showing, 6.0f, 1e-3f);
    // Begin sets the direction to 1 and the factor to 0 and takes the position shown, 6, as the
    // new start, so the object does not jump. Halfway to 10 it stands at 8.
    qv::Ref<Game::TweenPosition> again = Game::TweenPosition::Begin(go, 1.0f, Vector3{10, 0, 0});
    EXPECT_EQ(again->get_Direction(), 1);
    EXPECT_FLOAT_EQ(again->get_Factor(), 0.0f);
    EXPECT_NEAR(again->from.x, showing, 1e-3f);
    Advance(0.0f, {go});
    Advance(0.5f, {go});
    EXPECT_NEAR(go->get_transform()->get_localPosition().x, (showing + 10.0f) / 2.0f, 1e-3f);
}

TEST_F(TweenKindsTest, AlphaStartsAtOneReadsZeroWithoutATargetAndPrefersTheWidgetOverThePanel)
{
    // Fresh: from and to 1, so a run without them set leaves the opacity at 1.
    qv::Ref<TarvoEngine::GameObject> plain = Make("Plain");
    qv::Ref<QuadWidget> quad = Add<QuadWidget>(plain);
    qv::Ref<Game::TweenAlpha> fresh = Add<Game::TweenAlpha>(plain);
    EXPECT_FLOAT_EQ(fresh->from, 1.0f);
    EXPECT_FLOAT_EQ(fresh->to, 1.0f);
    Advance(0.0f, {plain});
    Advance(0.5f, {plain});
    EXPECT_FLOAT_EQ(quad->get_Alpha(), 1.0f);

    // Nothing cached at wake: reads 0, and a widget added later is not written.
    qv::Ref<TarvoEngine::GameObject> empty = Make("Empty");
    // The order matters: the tween looks for its target when it wakes, on being added, and the
    // quad comes after that.
    qv::Ref<Game::TweenAlpha> none = Add<Game::TweenAlpha>(empty);
    qv::Ref<QuadWidget> late = Add<QuadWidget>(empty);
    EXPECT_FLOAT_EQ(none->get_Alpha(), 0.0f);
    none->set_Alpha(0.25f);
    EXPECT_FLOAT_EQ(late->get_Alpha(), 1.0f);

    // Both cached (the widget at the first wake, the panel added and found at a second): only the
    // widget is read and written.
    qv::Ref<TarvoEngine::GameObject> both = Make("Both");
    qv::Ref<QuadWidget> mine = Add<QuadWidget>(both);
    qv::Ref<Game::TweenAlpha> tween = Add<Game::TweenAlpha>(both);
    qv::Ref<Game::WidgetPanel> panel = Add<Game::WidgetPanel>(both);
    tween->Awake();
    // 0.75 differs from the panel's 1, so the value read back tells which of the two was asked.
    mine->set_Alpha(0.75f);
    EXPECT_FLOAT_EQ(tween->get_Alpha(), 0.75f);
    tween->set_Alpha(0.5f);
    EXPECT_FLOAT_EQ(mine->get_Alpha(), 0.5f);
    EXPECT_FLOAT_EQ(panel->get_Alpha(), 1.0f);
}

TEST_F(TweenKindsTest, BeginOnABackwardRunRestartsItForwardsWithTheNewDuration)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Restarted");
    qv::Ref<Game::TweenPosition> tween = Game::TweenPosition::Begin(go, 1.0f, Vector3{8, 0, 0});
    tween->style = Game::TweenStyle::PingPong;
    tween->Play(false);
    tween->ResetFactor(); // at its backward start
    Advance(0.0f, {go});
    Advance(0.25f, {go});
    // Stops the test if the run is already forwards, since the check after Begin would then prove
    // nothing. The factor is 0.75 here, short of the end where PingPong turns round.
    ASSERT_EQ(tween->get_Direction(), -1);
    // This form of Begin takes a duration and no values, so the ends are set by hand below.
    qv::Ref<Game::TweenPosition> again = Game::WidgetTween::Begin<Game::TweenPosition>(go, 4.0f);
    EXPECT_EQ(again.get(), tween.get());
    EXPECT_EQ(again->get_Direction(), 1);
    EXPECT_FLOAT_EQ(again->get_Factor(), 0.0f);
    EXPECT_FLOAT_EQ(again->get_AmountPerDelta(), 0.25f) << "1 / the new duration";
    EXPECT_EQ(again->style, Game::TweenStyle::Once);
    again->from = Vector3{0, 0, 0};
    again->to = Vector3{8, 0, 0};
    Advance(0.0f, {go});
    // 1 s of 4 s is a factor of 0.25, and 0.25 * 8 = 2; under the earlier duration of 1 s it would
    // already stand at 8.
    Advance(1.0f, {go});
    EXPECT_NEAR(go->get_transform()->get_localPosition().x, 2.0f, 1e-3f) << "a quarter of 4 s";
}

TEST_F(TweenKindsTest, ValuesThatAreNotFiniteWriteNothingWithOneWarning)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    qv::Ref<TarvoEngine::GameObject> go = Make("Broken");
    qv::Ref<QuadWidget> quad = Add<QuadWidget>(go);
    quad->SetColor(Color{1, 1, 1, 1});
    go->get_transform()->set_localPosition(Vector3{1, 2, 3});
    qv::Ref<Game::TweenPosition> position = Add<Game::TweenPosition>(go);
    // One bad component is enough: NaN passes through products and sums, so a blend would carry it
    // even where this end has weight 0.
    position->to = Vector3{nan, 0, 0};
    qv::Ref<Game::TweenColor> colour = Add<Game::TweenColor>(go);
    colour->from = Color{nan, 0, 0, 1};
    qv::Ref<Game::TweenScale> scale = Add<Game::TweenScale>(go);
    scale->from = Vector3{std::numeric_limits<float>::infinity(), 1, 1};
    LogLines().clear();
    // A tween that warned on each of the three updates would bring the total to 9 lines instead of
    // 3.
    for (int frame = 0; frame < 3; ++frame)
        Advance(0.25f, {go});
    EXPECT_TRUE(go->get_transform()->get_localPosition() == (Vector3{1, 2, 3}));
    EXPECT_TRUE(go->get_transform()->get_localScale() == (Vector3{1, 1, 1}));
    EXPECT_TRUE(Near(quad->get_Colour(), Color{1, 1, 1, 1}));
    EXPECT_EQ(CountLines('2', Game::Names::kTweenValueNotFinite), 3u) << "one for each tween";
}
} // namespace GameTest::TweenKindsSuite
