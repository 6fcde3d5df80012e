// Buttons driven by scripted UI messages on the stand-in real-time clock: the colour states and
// the disabled look of WidgetButton, the hover and press motion, the triggered actions (tweens
// played, toggled and watched; animations by trigger; messages to a target and its children;
// sounds), key navigation and key bindings, and messages that come back to their own object.
#include "Game/Core/GameNames.h"
#include "Game/UI/Widgets/ButtonActions.h"
#include "Game/UI/Widgets/ButtonColor.h"
#include "Game/UI/Widgets/ButtonKeys.h"
#include "Game/UI/Widgets/ButtonMotion.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Reflection.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/UI/Widgets/EventCameraTestSupport.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace GameTest::ButtonSuite
{
#define GAME_TEST_DROP_DESTROYER_FIELDS(F) F(public, qv::Ref<TarvoEngine::GameObject>, victim, )
// Destroys its victim at once when it hears OnDrop.
class DropDestroyer final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DropDestroyer, TarvoEngine::GameBehaviour)
    QV_FIELDS(DropDestroyer, GAME_TEST_DROP_DESTROYER_FIELDS)
  public:
    // The destroy is immediate and not left to the end of the frame, so the victim is gone while
    // the sender is still going through its receivers.
    void OnDrop(qv::Ref<TarvoEngine::GameObject>) { TarvoEngine::Object::DestroyImmediate(victim); }
};
#undef GAME_TEST_DROP_DESTROYER_FIELDS
} // namespace GameTest::ButtonSuite

QV_DEFINE_TYPE(GameTest::ButtonSuite::DropDestroyer, "GameTest", "DropDestroyer")
{
    // Messages are sent by their text name, so the method has to be listed here to be found.
    t.Method<&DropDestroyer::OnDrop>("OnDrop");
}

namespace GameTest::ButtonSuite
{
using Game::PlayDirection;
using Game::PlayTrigger;
using Game::WidgetEventCamera;
using TarvoEngine::Color;
using TarvoEngine::GameObject;
using TarvoEngine::Vector3;

// Adds to the event camera fixture what the button tests share: a tween clock moved by hand, short
// forms of the hover, press and click messages, and ready-made buttons and animated objects.
// Nothing moves by itself; a test sends a message and then calls Advance.
class WidgetButtonTest : public EventCameraFixture
{
  protected:
    void SetUp() override
    {
        EventCameraFixture::SetUp();
        // SetUp runs for each test, but the type may be registered just once per process; the
        // static's initialiser sees to that.
        static const bool registered = []
        {
            qv::RegisterType(qv::GetOrCreateAssembly("GameTest.dll"), DropDestroyer::s_Type);
            return true;
        }();
        (void)registered;
    }
    void TearDown() override
    {
        // The base teardown comes first, because the Animation components made by Animated hold
        // these clips in their lists.
        EventCameraFixture::TearDown();
        for (::AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
    }
    // The clock moves, then every enabled tween on the objects runs one Update.
    void Advance(float seconds, std::initializer_list<qv::Ref<GameObject>> objects)
    {
        // A step of 0 moves no time but still runs an Update on the enabled tweens. Most tests do
        // this right after a message, so that a new tween has begun before the timed step.
        Device().now += seconds;
        for (const qv::Ref<GameObject>& go : objects)
        {
            qv::Ref<qv::Array<qv::Ref<Game::WidgetTween>>> tweens = go->GetComponents<Game::WidgetTween>();
            // The array is collected once, and an Update may send messages that destroy or disable
            // a later tween, so both are checked again just before the call.
            for (int32_t i = 0; i < tweens->Length(); ++i)
                if (qv::IsLive(tweens->Data()[i].get()) && tweens->Data()[i]->get_enabled())
                    tweens->Data()[i]->Update();
        }
    }
    static void Hover(const qv::Ref<GameObject>& go, bool on) { WidgetEventCamera::SetHighlight(go, on); }
    static void Press(const qv::Ref<GameObject>& go, bool down)
    {
        WidgetEventCamera::SendUiMessage(go, Game::UiMessages::Press(), qv::BoxOf(down));
    }
    static void Click(const qv::Ref<GameObject>& go)
    {
        WidgetEventCamera::SendUiMessage(go, Game::UiMessages::Click(), nullptr);
    }
    static size_t Warnings(const char* needle)
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            if (line[0] == '2' && line.find(needle) != std::string::npos)
                ++n;
        return n;
    }
    // The tolerance of 0.002 is finer than one step of an 8-bit channel, about 0.0039.
    static bool Near(Color a, Color b, float e = 2e-3f)
    {
        return std::fabs(a.r - b.r) < e && std::fabs(a.g - b.g) < e && std::fabs(a.b - b.b) < e &&
               std::fabs(a.a - b.a) < e;
    }
    static bool Near(Vector3 a, Vector3 b) { return (a - b).get_magnitude() < 1e-3f; }
    // A quad in white with a box collider (enabled or not), then the component, woken and started.
    template <class T> qv::Ref<T> Button(const char* name, bool colliderOn = true)
    {
        qv::Ref<GameObject> go = Make(name);
        // The widget is white before the component is added, so white is the rest colour that the
        // tests expect to come back.
        Add<QuadWidget>(go)->SetColor(Color{1, 1, 1, 1});
        // The collider's state is set before the component arrives, since a button whose collider
        // is off has to show its disabled colour from the beginning.
        Add<TarvoEngine::BoxCollider>(go)->set_enabled(colliderOn);
        qv::Ref<T> c = Add<T>(go);
        c->Start();
        return c;
    }
    static Color Shown(const qv::Ref<TarvoEngine::Component>& c)
    {
        return c->get_gameObject()->GetComponent<Game::Widget>()->get_Colour();
    }
    // An object whose Animation holds one 1 s clip.
    qv::Ref<TarvoEngine::Animation> Animated(const char* name)
    {
        qv::Ref<GameObject> go = Make(name);
        qv::Ref<TarvoEngine::Animation> animation = Add<TarvoEngine::Animation>(go);
        m_Clips.push_back(MakeLegacyClip("Swing", 1.0f));
        // The clip list is set on the native object behind the wrapper. The clips stay in m_Clips
        // as raw pointers, because the fixture has to destroy them itself.
        dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
        used.push_back(PPtr<::AnimationClip>(m_Clips.back()));
        static_cast<::Animation*>(GetCachedNativePointer(animation.get()))->SetClips(used);
        return animation;
    }

  private:
    std::vector<::AnimationClip*> m_Clips;
};

TEST_F(WidgetButtonTest, TheColourFollowsHoverAndPressAndARestoresOnLeaving)
{
    qv::Ref<Game::ButtonColor> button = Button<Game::ButtonColor>("Colour");
    qv::Ref<GameObject> go = button->get_gameObject();
    // The rows build on one another, as the button keeps its hover and press state from row to
    // row.
    struct Step
    {
        const char* what;
        bool hover, press;
        Color shown;
    } steps[] = {{"pressed while over", true, true, button->pressedColor},
                 {"released while over", true, false, button->hoverColor},
                 {"pressed again", true, true, button->pressedColor},
                 {"released after leaving", false, false, Color{1, 1, 1, 1}}};
    for (const Step& s : steps)
    {
        // Hover is sent when it changes, so staying over the button does not send a second one. It
        // goes before the press message, which makes the last row leave first and release
        // afterwards; that must end at white and not at the hover colour.
        if (WidgetEventCamera::HasHighlight(go) != s.hover)
            Hover(go, s.hover);
        Press(go, s.press);
        Advance(0.0f, {go});
        Advance(0.2f, {go});
        EXPECT_TRUE(Near(Shown(button), s.shown)) << s.what;
    }

    // Cut short by a disable: at rest at once.
    Press(go, true);
    Advance(0.0f, {go});
    Advance(0.1f, {go});
    // Disabling has to set the rest colour and also stop the tween, or the tween's next Update
    // would carry on towards the pressed colour.
    button->set_enabled(false);
    EXPECT_TRUE(Near(Shown(button), Color{1, 1, 1, 1}));
    EXPECT_FALSE(go->GetComponent<Game::TweenColor>()->get_enabled());
}

TEST_F(WidgetButtonTest, AWidgetButtonFadesToItsDisabledColourAndIgnoresThePointerUntilEnabled)
{
    qv::Ref<Game::WidgetButton> button = Button<Game::WidgetButton>("Play");
    qv::Ref<GameObject> go = button->get_gameObject();
    const Color grey = button->disabledColor;
    button->set_IsEnabled(false);
    EXPECT_FALSE(button->get_IsEnabled());
    Advance(0.0f, {go});
    // Half of the 0.15 s fade from white to the grey: (1 + 0.5) / 2 = 0.75 per colour channel. The
    // second 0.075 s completes it.
    Advance(0.075f, {go});
    EXPECT_TRUE(Near(Shown(button), Color{0.75f, 0.75f, 0.75f, 1})) << "halfway at 0.075 s";
    Advance(0.075f, {go});
    EXPECT_TRUE(Near(Shown(button), grey));
    Hover(go, true);
    Press(go, true);
    Advance(0.2f, {go});
    EXPECT_TRUE(Near(Shown(button), grey)) << "hover and press are ignored";
    // Press and hover are taken back before the button is enabled, so that it returns to the rest
    // colour and not to a state the pointer still holds.
    Press(go, false);
    Hover(go, false);
    button->set_IsEnabled(true);
    Advance(0.0f, {go});
    Advance(0.15f, {go});
    EXPECT_TRUE(Near(Shown(button), Color{1, 1, 1, 1})) << "back to rest";

    // Enabled as a component while its collider is off: the disabled colour that frame.
    qv::Ref<Game::WidgetButton> off = Button<Game::WidgetButton>("Off", false);
    // There is no Advance before this check: the colour has to be there at once, without a fade.
    EXPECT_TRUE(Near(Shown(off), grey));
    off->set_enabled(false);
    // White is painted over the grey while the component is off, so the next check can pass only
    // if enabling sets the grey again.
    off->get_gameObject()->GetComponent<Game::Widget>()->SetColor(Color{1, 1, 1, 1});
    off->set_enabled(true);
    EXPECT_TRUE(Near(Shown(off), grey));

    // No collider: nothing changes.
    qv::Ref<GameObject> bare = Make("Bare");
    Add<QuadWidget>(bare)->SetColor(Color{1, 1, 1, 1});
    qv::Ref<Game::WidgetButton> loose = Add<Game::WidgetButton>(bare);
    bare->GetComponent<Game::Widget>()->SetColor(Color{1, 1, 1, 1});
    // The enabled state of a button lives in its collider; without one there is nothing to switch,
    // and the 0.2 s below would show a fade if one had started.
    loose->set_IsEnabled(false);
    Advance(0.2f, {bare});
    EXPECT_TRUE(Near(Shown(loose), Color{1, 1, 1, 1}));
}

TEST_F(WidgetButtonTest, NothingToColourIsOneWarningWithThePathAndTheComponentStops)
{
    qv::Ref<GameObject> parent = Make("Menu");
    qv::Ref<GameObject> go = Make("Empty");
    // The parent is there for the path: the warning must name "Menu/Empty" and not just the
    // object.
    go->get_transform()->SetParent(parent->get_transform(), false);
    Add<TarvoEngine::BoxCollider>(go);
    // The log is emptied first, so the counts below belong to this button alone.
    LogLines().clear();
    qv::Ref<Game::WidgetButton> button = Add<Game::WidgetButton>(go);
    button->Start();
    // Start, hover and press each have a reason to look for something to colour. The first failure
    // disables the component, which keeps the warning to one and leaves no tween behind.
    Hover(go, true);
    Press(go, true);
    EXPECT_EQ(Warnings(Game::Names::kButtonColorNoTarget), 1u);
    EXPECT_EQ(Warnings("Menu/Empty"), 1u) << "the hierarchy path leads the warning";
    EXPECT_FALSE(button->get_enabled());
    EXPECT_TRUE(go->GetComponent<Game::TweenColor>().IsNull());
}

TEST_F(WidgetButtonTest, OffsetAndScaleHeadForTheirGoalsFromTheRestTakenAtStart)
{
    // The component is added at the origin and the object is moved before Start, so a rest
    // position taken too early would show up as (0, 0) in the checks.
    qv::Ref<Game::ButtonOffset> fresh = Add<Game::ButtonOffset>(Make("Offset"));
    qv::Ref<GameObject> moved = fresh->get_gameObject();
    moved->get_transform()->set_localPosition(Vector3{10, 10, 0});
    fresh->Start();
    Press(moved, true);
    Advance(0.0f, {moved});
    // The press offset is (2, -2), so the goal from (10, 10) is (12, 8). The easing is symmetric,
    // which puts it exactly halfway at half the time, at (11, 9).
    Advance(0.1f, {moved});
    EXPECT_TRUE(Near(moved->get_transform()->get_localPosition(), Vector3{11, 9, 0})) << "ease-in-out midway";
    Advance(0.1f, {moved});
    EXPECT_TRUE(Near(moved->get_transform()->get_localPosition(), Vector3{12, 8, 0}));
    Press(moved, false);
    Advance(0.0f, {moved});
    Advance(0.2f, {moved});
    EXPECT_TRUE(Near(moved->get_transform()->get_localPosition(), Vector3{10, 10, 0}));

    qv::Ref<GameObject> big = Make("Scale");
    big->get_transform()->set_localScale(Vector3{2, 2, 1});
    qv::Ref<Game::ButtonScale> scale = Add<Game::ButtonScale>(big);
    scale->Start();
    // The goals are factors of the rest scale (2, 2, 1): 1.1 for hover gives 2.2 and 1.1 in z,
    // 1.05 for press gives 2.1 and 1.05. Press wins over hover when both hold.
    const struct
    {
        bool hover, press;
        Vector3 goal;
    } goals[] = {{true, false, Vector3{2.2f, 2.2f, 1.1f}}, {true, true, Vector3{2.1f, 2.1f, 1.05f}}};
    for (const auto& g : goals)
    {
        // The second row keeps the pointer over the object, so hover is sent in the first row
        // alone.
        if (!WidgetEventCamera::HasHighlight(big))
            Hover(big, true);
        if (g.press)
            Press(big, true);
        Advance(0.0f, {big});
        Advance(0.2f, {big});
        EXPECT_TRUE(Near(big->get_transform()->get_localScale(), g.goal)) << g.goal.x;
    }
    // If the rest scale were read again when the button is let go, the object would end at 5 and
    // not at 2.
    big->get_transform()->set_localScale(Vector3{5, 5, 5}); // moved by others
    Press(big, false);
    Hover(big, false);
    Advance(0.0f, {big});
    Advance(0.2f, {big});
    EXPECT_TRUE(Near(big->get_transform()->get_localScale(), Vector3{2, 2, 1})) << "back to the old rest";
}

TEST_F(WidgetButtonTest, ButtonTweenPlaysItsGroupByTriggerAndWatchesForTheDisableCondition)
{
    // A panel with two position tweens: group 0 slides, group 1 never plays.
    auto panel = [&](const char* name)
    {
        qv::Ref<GameObject> p = Make(name);
        qv::Ref<Game::TweenPosition> slide = Add<Game::TweenPosition>(p);
        slide->to = Vector3{100, 0, 0};
        slide->duration = 0.5f;
        // The tweens start disabled so that they wait for a button; otherwise Advance would run
        // them before the first click.
        slide->set_enabled(false);
        qv::Ref<Game::TweenScale> other = Add<Game::TweenScale>(p);
        other->group = 1;
        // A goal of 3 makes it plain in the scale if the button plays this tween of another group
        // by mistake.
        other->to = Vector3{3, 3, 3};
        other->set_enabled(false);
        return p;
    };
    auto x = [](const qv::Ref<GameObject>& p) { return p->get_transform()->get_localPosition().x; };
    qv::Ref<GameObject> toggled = panel("Toggled");
    qv::Ref<Game::ButtonTween> toggle = Add<Game::ButtonTween>(Make("Toggle"));
    toggle->tweenTarget = toggled;
    toggle->playDirection = PlayDirection::Toggle;
    toggle->Start();
    // With Toggle the two clicks share one setup: the first runs the slide forward to 100, the
    // second turns it round and runs it back to 0.
    for (float expected : {100.0f, 0.0f})
    {
        Click(toggle->get_gameObject());
        Advance(0.0f, {toggled});
        Advance(0.5f, {toggled});
        EXPECT_NEAR(x(toggled), expected, 1e-3f) << "forward, then backward";
        EXPECT_TRUE(toggled->get_transform()->get_localScale() == (Vector3{1, 1, 1})) << "group 1 stays";
    }

    // Disable after reverse: the target goes once the tweens finished backwards, not forwards.
    qv::Ref<GameObject> closing = panel("Closing");
    qv::Ref<Game::ButtonTween> closer = Add<Game::ButtonTween>(Make("Closer"));
    closer->tweenTarget = closing;
    closer->trigger = PlayTrigger::Press;
    closer->disableWhenFinished = Game::DeactivateRule::AfterBackward;
    closer->Start();
    // With the Press trigger, pressing down plays forward and letting go plays backward. The rule
    // waits for a backward finish, so the panel stays active after the first row and goes after
    // the second.
    const struct
    {
        bool down;
        bool activeAfter;
    } presses[] = {{true, true}, {false, false}};
    for (const auto& p : presses)
    {
        Press(closer->get_gameObject(), p.down);
        Advance(0.0f, {closing});
        Advance(0.6f, {closing}); // past the end: finished
        // The button notices the finish in its own Update, so this has to come after the tweens
        // have run.
        closer->Update();
        EXPECT_EQ(closing->get_activeSelf(), p.activeAfter) << (p.down ? "after forward" : "after backward");
    }

    // No tweens at all with a disable condition: deactivated at once.
    qv::Ref<GameObject> empty = Make("Nothing To Play");
    qv::Ref<Game::ButtonTween> none = Add<Game::ButtonTween>(Make("None"));
    none->tweenTarget = empty;
    none->disableWhenFinished = Game::DeactivateRule::AfterForward;
    none->Start();
    // Neither Advance nor Update follows: with nothing to wait for, the click itself deactivates
    // the target.
    Click(none->get_gameObject());
    EXPECT_FALSE(empty->get_activeSelf());

    // resetOnPlay: back to the start of the direction before playing on.
    qv::Ref<GameObject> reset = panel("Reset");
    qv::Ref<Game::TweenPosition> partway = reset->GetComponent<Game::TweenPosition>();
    partway->Play(true);
    // Half of the 0.5 s slide puts x at 50, which is neither end, so the jump back to 0 can be
    // seen.
    Advance(0.25f, {reset});
    ASSERT_NEAR(x(reset), 50.0f, 1e-3f);
    qv::Ref<Game::ButtonTween> resetter = Add<Game::ButtonTween>(Make("Resetter"));
    resetter->tweenTarget = reset;
    resetter->resetOnPlay = true;
    resetter->Start();
    // The clock does not move after this click. The position is back at 0 because of the reset,
    // and the tween is still enabled to play on from there.
    Click(resetter->get_gameObject());
    EXPECT_NEAR(x(reset), 0.0f, 1e-3f);
    EXPECT_TRUE(reset->GetComponent<Game::TweenPosition>()->get_enabled());
}

TEST_F(WidgetButtonTest, ButtonTweenSkipsTweensDestroyedSinceItCollectedThem)
{
    qv::Ref<GameObject> target = Make("Target");
    qv::Ref<Game::TweenPosition> kept = Add<Game::TweenPosition>(target);
    kept->duration = 0.1f;
    qv::Ref<Game::TweenScale> doomed = Add<Game::TweenScale>(target);
    qv::Ref<Game::ButtonTween> button = Add<Game::ButtonTween>(Make("Button"));
    button->tweenTarget = target;
    button->disableWhenFinished = Game::DeactivateRule::AfterForward;
    button->Start();
    // The click starts both tweens and makes the button wait for both of them.
    Click(button->get_gameObject());
    // The button still holds a reference to this tween. If it waited for the tween to finish, the
    // target would stay active for good.
    TarvoEngine::Object::DestroyImmediate(doomed);
    Advance(0.0f, {target});
    Advance(0.2f, {target});
    button->Update();
    EXPECT_FALSE(target->get_activeSelf()) << "a destroyed tween counts as stopped";
}

TEST_F(WidgetButtonTest, PlayAnimationDirectionsByTriggerAndTheInactiveTarget)
{
    qv::Ref<TarvoEngine::Animation> animation = Animated("Lever");
    qv::Ref<Game::ButtonPlayAnimation> button = Add<Game::ButtonPlayAnimation>(Make("Lever Button"));
    button->target = animation;
    // Toggle stands for "no player yet": the player component is missing until something has
    // played, and no row below expects Toggle.
    auto last = [&]
    {
        qv::Ref<Game::AnimationPlayer> player = animation->get_gameObject()->GetComponent<Game::AnimationPlayer>();
        return player.IsNull() ? PlayDirection::Toggle : player->get_LastDirection();
    };
    // A Press trigger plays the set direction on true and the opposite on false, so Backward
    // becomes Forward in the second row. SelectFalse keeps the set direction when its false
    // arrives, while HoverFalse turns it round.
    const struct
    {
        PlayTrigger trigger;
        PlayDirection direction;
        const char* message;
        bool flag;
        PlayDirection played;
    } cases[] = {{PlayTrigger::Press, PlayDirection::Backward, "OnPress", true, PlayDirection::Backward},
                 {PlayTrigger::Press, PlayDirection::Backward, "OnPress", false, PlayDirection::Forward},
                 {PlayTrigger::SelectFalse, PlayDirection::Forward, "OnSelect", false, PlayDirection::Forward},
                 {PlayTrigger::HoverFalse, PlayDirection::Forward, "OnHover", false, PlayDirection::Backward},
                 {PlayTrigger::ActivateTrue, PlayDirection::Forward, "OnActivate", true, PlayDirection::Forward}};
    for (const auto& c : cases)
    {
        button->trigger = c.trigger;
        button->playDirection = c.direction;
        button->get_gameObject()->SendMessage(Text(c.message), qv::BoxOf(c.flag),
                                              TarvoEngine::SendMessageOptions::DontRequireReceiver);
        EXPECT_EQ(last(), c.played) << c.message << " " << c.flag;
    }

    // EnableThenPlay activates an inactive target; without it nothing plays.
    animation->get_gameObject()->SetActive(false);
    // The target is inactive now. The first click runs under the default rule and must leave it
    // so; the second, with the new rule, activates it before playing.
    button->trigger = PlayTrigger::Click;
    Click(button->get_gameObject());
    EXPECT_FALSE(animation->get_gameObject()->get_activeSelf());
    button->ifDisabledOnPlay = Game::InactiveTargetRule::ActivateThenPlay;
    Click(button->get_gameObject());
    EXPECT_TRUE(animation->get_gameObject()->get_activeSelf());
    EXPECT_EQ(last(), PlayDirection::Forward);

    // clearSelection lets go of the selection only when it is this object.
    button->clearSelection = true;
    qv::Ref<GameObject> other = Make("Other");
    // With the other object selected, a click must leave the selection alone; with the button
    // itself selected, the click clears it. The expected value follows from comparing the two
    // objects.
    for (const qv::Ref<GameObject>& selected : {other, button->get_gameObject()})
    {
        WidgetEventCamera::set_Selected(selected);
        Click(button->get_gameObject());
        EXPECT_EQ(WidgetEventCamera::get_Selected().IsNull(), selected.get() == button->get_gameObject().get())
            << selected->get_name()->ToUtf8();
    }
}

TEST_F(WidgetButtonTest, MessagesGoToTheTargetAndItsActiveChildrenFirstTheTarget)
{
    qv::Ref<GameObject> target = MakeButton("Target", 0, TarvoEngine::Vector4{});
    for (const char* name : {"C1", "C2", "C3", "Off"})
    {
        qv::Ref<GameObject> child = MakeButton(name, 0, TarvoEngine::Vector4{});
        child->get_transform()->SetParent(target->get_transform(), false);
        // The name is turned into a string because comparing two character pointers would compare
        // addresses, not text.
        if (std::string(name) == "Off")
            child->SetActive(false);
    }
    qv::Ref<Game::ButtonMessage> message = Add<Game::ButtonMessage>(Make("Sender"));
    message->target = target;
    message->messageName = Text("OnDrop"); // with the sender as argument
    message->trigger = Game::ButtonTrigger::Release;
    message->includeChildren = true;
    message->Start();
    // Pressing down is sent first to show that the Release trigger does not react to it.
    Press(message->get_gameObject(), true);
    EXPECT_TRUE(UiCalls().empty()) << "release only";
    Press(message->get_gameObject(), false);
    // Four records are the target, C1, C2 and C3. A record holds the receiver, the message and the
    // argument's name, in that order.
    ASSERT_EQ(UiCalls().size(), 4u);
    EXPECT_EQ(UiCalls()[0], "Target OnDrop Sender") << "the target first, the inactive child skipped";

    // The target's receiver destroys the last child: it is skipped, nothing reaches a dead object.
    UiCalls().clear();
    // Children count from 0, so 2 is C3. The target hears the message first, which destroys C3
    // after the receivers were collected but before its turn comes.
    Add<DropDestroyer>(target)->victim = target->get_transform()->GetChild(2)->get_gameObject();
    Press(message->get_gameObject(), false);
    EXPECT_EQ(UiCalls().size(), 3u) << "Target, C1 and C2";
}

TEST_F(WidgetButtonTest, AMessageBackToItsOwnObjectActsOncePerClickWithOneWarning)
{
    // "OnClick" sent back to the clicked object: by a ButtonMessage, and by a ButtonTween whose tween
    // (on game time, duration 0) finishes inside the play and sends its finish message there.
    const struct
    {
        const char* relay;
        std::function<void(const qv::Ref<GameObject>&)> build;
    } relays[] = {{"message",
                   [&](const qv::Ref<GameObject>& go)
                   {
                       // The target is left unset, so the message goes back to the object that was
                       // clicked.
                       qv::Ref<Game::ButtonMessage> echo = Add<Game::ButtonMessage>(go);
                       echo->messageName = Text("OnClick");
                       echo->Start();
                   }},
                  {"tween", [&](const qv::Ref<GameObject>& go)
                   {
                       qv::Ref<Game::TweenPosition> quick = Add<Game::TweenPosition>(go);
                       // A duration of 0 lets the tween finish in its first Update, inside the
                       // play call, so the finish message arrives while the click is still being
                       // handled.
                       quick->duration = 0.0f;
                       quick->ignoreTimeScale = false;
                       // Disabled, the tween waits for the click to play it and does not finish by
                       // itself beforehand.
                       quick->set_enabled(false);
                       qv::Ref<Game::ButtonTween> replay = Add<Game::ButtonTween>(go);
                       replay->finishReceiver = go;
                       replay->finishMessage = Text("OnClick");
                       replay->Start();
                   }}};
    // The quick tween runs on game time and not on the device clock that Advance moves, so the
    // frame clock has to be stepped.
    m_Clock->Step(0.1); // a game frame of 0.1 s
    for (const auto& r : relays)
    {
        qv::Ref<GameObject> go = MakeButton(r.relay, 0, TarvoEngine::Vector4{});
        r.build(go);
        Click(go); // the tween takes the finish receiver after its first play
        // The click above may already have logged a warning; clearing the log starts the count at
        // 0.
        LogLines().clear();
        for (int click = 1; click <= 2; ++click)
        {
            UiCalls().clear();
            // The echo enters the handler while it is still running. The handler warns and does
            // nothing more; if it acted again, one echo would lead to the next without end.
            Click(go);
            EXPECT_EQ(UiCalls().size(), 2u) << r.relay << ": the click and its echo, click " << click;
            // The calls are cleared for each click but the log is not, so the warnings add up to 1
            // and then 2.
            EXPECT_EQ(Warnings(Game::Names::kUiHandlerReentered), size_t(click)) << r.relay;
        }
    }
}

TEST_F(WidgetButtonTest, KeysMoveTheSelectionToNeighboursAndIgnoreWhatIsMissing)
{
    qv::Ref<WidgetEventCamera> camera = MakeEventCamera("Ui Camera", ~0, 0.0f);
    auto keys = [&](const char* name)
    {
        qv::Ref<Game::ButtonKeys> k = Add<Game::ButtonKeys>(MakeButton(name, 0, TarvoEngine::Vector4{}));
        return k;
    };
    qv::Ref<Game::ButtonKeys> middle = keys("Middle"), up = keys("Up"), left = keys("Left"), right = keys("Right");
    // Reads the name without a null check, so something must be selected when it is called.
    auto selected = [] { return WidgetEventCamera::get_Selected()->get_name()->ToUtf8(); };
    auto press = [&](int32_t key, bool shift)
    {
        // Every press starts from Middle, so the answer "Middle" means that the selection did not
        // move.
        WidgetEventCamera::set_Selected(middle->get_gameObject());
        // Held keys stay in the set until removed; without this a shift from one press would turn
        // the next one round.
        Device().keysHeld.clear();
        if (shift)
            Device().keysHeld.insert(Game::ButtonKeys::kLeftShift);
        middle->OnKey(key);
        return selected();
    };
    // With one neighbour set, Tab falls back to it in both directions. Once left and right are
    // there too, Shift+Tab prefers Left and Tab prefers Right over Up.
    middle->selectOnUp = up;
    EXPECT_EQ(press(Game::ButtonKeys::kTab, false), "Up") << "the only neighbour, onwards";
    EXPECT_EQ(press(Game::ButtonKeys::kTab, true), "Up") << "and backwards";
    middle->selectOnLeft = left;
    middle->selectOnRight = right;
    EXPECT_EQ(press(Game::ButtonKeys::kTab, true), "Left");
    EXPECT_EQ(press(Game::ButtonKeys::kTab, false), "Right");
    EXPECT_EQ(press(Game::ButtonKeys::kDown, false), "Middle") << "no neighbour below";
    // Middle still holds a reference to the destroyed neighbour, so a null check alone would not
    // catch it.
    TarvoEngine::Object::DestroyImmediate(up->get_gameObject());
    UiCalls().clear();
    EXPECT_EQ(press(Game::ButtonKeys::kUp, false), "Middle") << "a destroyed neighbour counts as none";
    // Middle was selected already, so selecting it again sends nothing, and an empty list shows
    // that no message went out for the dead neighbour.
    EXPECT_TRUE(UiCalls().empty());
    // OnKey is called directly, so the component itself has to check that it is enabled and that
    // its object is active.
    middle->set_enabled(false);
    EXPECT_EQ(press(Game::ButtonKeys::kRight, false), "Middle") << "disabled";
    middle->set_enabled(true);
    middle->get_gameObject()->SetActive(false);
    EXPECT_EQ(press(Game::ButtonKeys::kRight, false), "Middle") << "inactive";

    // startsSelected only when nothing is selected yet.
    qv::Ref<Game::ButtonKeys> first = keys("First");
    first->startsSelected = true;
    first->Start();
    // Middle is still selected, so the first Start changes nothing; the second runs with the
    // selection cleared and takes it.
    EXPECT_EQ(selected(), "Middle");
    WidgetEventCamera::set_Selected(nullptr);
    first->Start();
    EXPECT_EQ(selected(), "First");
    (void)camera;
}

TEST_F(WidgetButtonTest, AKeyBindingPressesAndClicksItsButtonUnlessTextEntryHasTheKeys)
{
    constexpr int32_t kReturn = 13;
    qv::Ref<GameObject> go = MakeButton("Ok", 0, TarvoEngine::Vector4{});
    qv::Ref<Game::ButtonKeyBinding> binding = Add<Game::ButtonKeyBinding>(go);
    binding->keyCode = kReturn;
    // A key that goes down and up in the same frame gives the whole sequence of press, release and
    // click. The last two rows are silent: one because text entry has the keys, the other because
    // a key code of 0 means no binding.
    const struct
    {
        bool down, up, textEntry;
        int32_t key;
        std::vector<std::string> heard;
    } frames[] = {{true, false, false, kReturn, {"Ok OnPress True"}},
                  {false, true, false, kReturn, {"Ok OnPress False", "Ok OnClick"}},
                  {true, true, false, kReturn, {"Ok OnPress True", "Ok OnPress False", "Ok OnClick"}},
                  {true, true, true, kReturn, {}},
                  {true, true, false, 0, {}}};
    for (const auto& f : frames)
    {
        UiCalls().clear();
        // Down and up hold for one frame, so both sets are emptied before a row fills in its own.
        Device().keysDown.clear();
        Device().keysUp.clear();
        if (f.down)
            Device().keysDown.insert(kReturn);
        if (f.up)
            Device().keysUp.insert(kReturn);
        WidgetEventCamera::S().textEntryActive = f.textEntry;
        binding->keyCode = f.key;
        binding->Update();
        EXPECT_EQ(UiCalls(), f.heard) << f.down << f.up << f.textEntry << f.key;
    }
    // The flag is shared by the cameras and outlasts the loop; left on, it would silence the
    // binding below.
    WidgetEventCamera::S().textEntryActive = false;

    // On a WidgetButton: the pressed colour while the key is down.
    qv::Ref<Game::WidgetButton> button = Button<Game::WidgetButton>("Return Button");
    qv::Ref<Game::ButtonKeyBinding> shortcut = Add<Game::ButtonKeyBinding>(button->get_gameObject());
    shortcut->keyCode = kReturn;
    // The key goes down with no matching up, so the button stays pressed while the clock moves on.
    Device().keysDown = {kReturn};
    Device().keysUp.clear();
    shortcut->Update();
    Advance(0.0f, {button->get_gameObject()});
    Advance(0.2f, {button->get_gameObject()});
    EXPECT_TRUE(Near(Shown(button), button->pressedColor));
}
} // namespace GameTest::ButtonSuite
