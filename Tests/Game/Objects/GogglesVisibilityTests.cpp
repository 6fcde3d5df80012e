// What the eyepiece reveals: renderers shown and hidden by its events (all four without a Symbol,
// only that symbol's with one, the reverse with ShowWhenOn false), the notice only for a renderer
// whose flag changes, the visibility controller's veto, unsubscribing when destroyed, lights that
// stay lit, widgets hidden at once and faded in; the eyepiece's own lens changes driving them; the
// camera effect's lights dimmed during the render and restored to what they were (also under a scale
// of 0), its lens strength on the eyepiece's lens material; the null symbol.
#include "Game/Core/GameNames.h"
#include "Game/Objects/GogglesFX.h"
#include "Game/Objects/GogglesVisibility.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/UI/WidgetTestSupport.h"

#include <cmath>

namespace GogglesVisibilityTests
{
// Counts the visibility notices its object receives.
#define GOGGLES_NOTICE_PROBE_FIELDS(F)                                                                                 \
    F(public, int32_t, shown, )                                                                                        \
    F(public, int32_t, hidden, )
class NoticeProbe final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(NoticeProbe, TarvoEngine::GameBehaviour)
    QV_FIELDS(NoticeProbe, GOGGLES_NOTICE_PROBE_FIELDS)
  public:
    // The argument of the notice picks the counter, so a test can tell a notice to show from one
    // to hide.
    void OnNotice(bool visible) { ++(visible ? shown : hidden); }
};
#undef GOGGLES_NOTICE_PROBE_FIELDS
} // namespace GogglesVisibilityTests

QV_DEFINE_TYPE(GogglesVisibilityTests::NoticeProbe, "GameTest", "GogglesNoticeProbe")
{
    // Bound under the name of the notice, not the C++ name, because the sender finds the receiver
    // by that name. Without this the counters would stay at 0.
    t.Method<&NoticeProbe::OnNotice>(Game::Names::kGogglesVisibilityNotice, qv::kMethodAttrPrivate);
}

namespace GogglesVisibilityTests
{
using Game::Goggles;
using Game::GogglesEventArgs;
using Game::GogglesVisibility;
using TarvoEngine::GameObject;
using TarvoEngine::MeshRenderer;

// Builds the arguments of a symbol event; Value carries the name that a component with a Symbol
// compares with its own.
qv::Ref<GogglesEventArgs> Args(const char* value)
{
    qv::Ref<GogglesEventArgs> a = qv::New<GogglesEventArgs>();
    a->Value = System::String::FromUtf8(value);
    return a;
}

// Puts an eyepiece with two lenses in the scene and builds objects that react to it. The eyepiece
// has to come first, because a visibility component fails in Start without one.
class GogglesVisibilityTest : public GameTest::PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        // A static initialiser runs once per process, so the probe's type is registered a single
        // time although SetUp runs before every test. It must be done before the first probe is
        // added.
        static const bool registered = []
        {
            qv::RegisterType(qv::GetOrCreateAssembly("GameTest.dll"), NoticeProbe::s_Type);
            return true;
        }();
        (void)registered;
        goggles = Add<Goggles>(Make("Goggles"));
        // Its lenses: index 0 "Moon", 1 "Star".
        for (const char* name : {"Moon", "Star"})
        {
            qv::Ref<Game::GogglesSymbol> symbol = qv::New<Game::GogglesSymbol>();
            symbol->name = Text(name);
            goggles->symbols->Add(symbol);
        }
    }
    void TearDown() override
    {
        // The reference is dropped before the base fixture takes the world down.
        goggles = nullptr;
        PuzzleFixture::TearDown();
    }
    // A renderer's object with the component of kind T, started as the engine would.
    template <class T = GogglesVisibility>
    qv::Ref<T> Visible(const char* name, bool showWhenOn, const char* symbol = nullptr)
    {
        qv::Ref<GameObject> go = Make(name);
        Add<MeshRenderer>(go);
        // The probe has to be there before Start, which already hides the renderer and sends the
        // first notice.
        Add<NoticeProbe>(go);
        qv::Ref<T> v = Add<T>(go);
        // Both settings are made before Start, since Start applies them to the renderer at once.
        v->ShowWhenOn = showWhenOn;
        if (symbol != nullptr)
            v->Symbol = Text(symbol);
        v->Start();
        return v;
    }
    // Reads the renderer on the component's own object; children are not looked at.
    static bool Shown(const qv::Ref<GogglesVisibility>& v)
    {
        return v->get_gameObject()->GetComponent<MeshRenderer>()->get_enabled();
    }
    static qv::Ref<NoticeProbe> Probe(const qv::Ref<GogglesVisibility>& v)
    {
        return v->get_gameObject()->GetComponent<NoticeProbe>();
    }

    qv::Ref<Goggles> goggles;
};

TEST_F(GogglesVisibilityTest, WithoutASymbolEveryEventCountsAndWithOneOnlyItsOwn)
{
    qv::Ref<GogglesVisibility> any = Visible("Any", true);
    qv::Ref<GogglesVisibility> star = Visible("Star", true, "Star");
    qv::Ref<GogglesVisibility> naked = Visible("Naked", false);
    // Start applies the eyepiece's present state, which is off, without waiting for an event.
    EXPECT_FALSE(Shown(any));
    EXPECT_FALSE(Shown(star));
    EXPECT_TRUE(Shown(naked)) << "false shows while off";
    // Until a controller says otherwise, its side of the decision counts as visible.
    EXPECT_TRUE(any->get_ControllerVisible());
    goggles->TurnOn();
    EXPECT_TRUE(Shown(any));
    EXPECT_FALSE(Shown(star)) << "TurnedOn has no symbol";
    EXPECT_FALSE(Shown(naked));
    // Symbol events, as the eyepiece raises them.
    struct Step
    {
        bool show;
        const char* symbol;
        // Expected after each step. "Any" follows the latest event whatever its symbol, so hiding
        // Moon hides it although Star is still shown; "Star" changes only at its own two events.
        bool any, star;
    } const steps[] = {{false, "Moon", false, false},
                       {true, "Moon", true, false},
                       {true, "Star", true, true},
                       {false, "Moon", false, true},
                       {false, "Star", false, false}};
    for (const Step& s : steps)
    {
        // The handlers are called directly, so the sequence can hold combinations the eyepiece
        // itself need not produce.
        for (const auto& v : {any, star})
            if (s.show)
                v->OnGogglesShown(goggles, Args(s.symbol));
            else
                v->OnGogglesHidden(goggles, Args(s.symbol));
        EXPECT_EQ(Shown(any), s.any) << s.show << s.symbol;
        EXPECT_EQ(Shown(star), s.star) << s.show << s.symbol;
    }
    goggles->TurnOff();
    EXPECT_FALSE(Shown(any));
    EXPECT_TRUE(Shown(naked));
}

TEST_F(GogglesVisibilityTest, TheEyepiecesLensChangesDriveThem)
{
    qv::Ref<GogglesVisibility> any = Visible("Any", true);
    qv::Ref<GogglesVisibility> star = Visible("Star", true, "Star");
    // Each step: the lens (-1 none) or a turn on or off, then what shows.
    enum Action
    {
        kLens,
        kOn,
        kOff
    };
    struct Step
    {
        Action action;
        int32_t lens;
        // The lens number is ignored for on and off. A lens chosen while off shows nothing but is
        // remembered: after 1 is chosen, the next turn on shows "Star" at once. Taking the lens
        // away with -1 hides even the component without a symbol, although the eyepiece is still
        // on.
        bool any, star;
    } const steps[] = {{kOn, 0, true, false},    {kLens, 1, true, true},  {kLens, 0, true, false},
                       {kLens, 1, true, true},   {kOff, 0, false, false}, {kLens, 0, false, false},
                       {kLens, 1, false, false}, {kOn, 0, true, true},    {kLens, -1, false, false}};
    int i = 0;
    for (const Step& s : steps)
    {
        if (s.action == kLens)
            goggles->SetSymbol(s.lens);
        else
            s.action == kOn ? goggles->TurnOn() : goggles->TurnOff();
        // On a change from one lens to another this component hears both events and must end up
        // visible, so the old symbol has to be hidden before the new one is shown.
        EXPECT_EQ(Shown(any), s.any) << "step " << i;
        EXPECT_EQ(Shown(star), s.star) << "step " << i;
        ++i;
    }
}

TEST_F(GogglesVisibilityTest, OnlyARendererWhoseFlagChangesIsNotified)
{
    qv::Ref<GogglesVisibility> v = Visible("Glyph", true);
    EXPECT_EQ(Probe(v)->hidden, 1) << "hidden at start";
    v->SetVisible(false);
    // The renderer was already off, so the repeated hiding sends nothing.
    EXPECT_EQ(Probe(v)->hidden, 1);
    goggles->TurnOn();
    goggles->SetSymbol(1);
    v->SetVisible(true);
    // One notice for three causes: turning on showed it, and the lens change and the direct call
    // found it already shown.
    EXPECT_EQ(Probe(v)->shown, 1);
    // With its children: every renderer of the active hierarchy, each notified on its own object.
    qv::Ref<GameObject> child = Make("Glyph Child");
    child->get_transform()->SetParent(v->get_transform(), false);
    qv::Ref<MeshRenderer> childRenderer = Add<MeshRenderer>(child);
    qv::Ref<NoticeProbe> childProbe = Add<NoticeProbe>(child);
    // Set only now, so the child's renderer is still on and its probe still at 0 when the next
    // call hides both.
    v->IncludeChildren = true;
    v->SetVisible(false);
    EXPECT_FALSE(childRenderer->get_enabled());
    EXPECT_EQ(childProbe->hidden, 1);
    EXPECT_EQ(Probe(v)->hidden, 2);
}

TEST_F(GogglesVisibilityTest, TheControllersMessageVetoesAndIsTakenOver)
{
    qv::Ref<GogglesVisibility> v = Visible("Glyph", true);
    goggles->TurnOn();
    // A new message asks for hiding; the one made further down sets visible to ask for the
    // opposite.
    qv::Ref<Game::VisibilityMessage> off = qv::New<Game::VisibilityMessage>();
    v->get_gameObject()->SendMessage(Game::VisibilityMessage::MessageName(), off,
                                     TarvoEngine::SendMessageOptions::RequireReceiver);
    // The component marks the message as handled, which tells the sender that it takes care of the
    // renderer itself.
    EXPECT_TRUE(off->handled);
    EXPECT_FALSE(v->get_ControllerVisible());
    EXPECT_FALSE(Shown(v));
    // The count is still the 1 from Start.
    EXPECT_EQ(Probe(v)->hidden, 1) << "the controller's hiding sends no notice";
    v->OnGogglesShown(goggles, Args(""));
    EXPECT_FALSE(Shown(v)) << "vetoed";
    qv::Ref<Game::VisibilityMessage> on = qv::New<Game::VisibilityMessage>();
    on->visible = true;
    v->OnVisibilityMessage(on);
    // Showing needs both sides: the controller's permission, given back by this message, and an
    // eyepiece that is on.
    EXPECT_TRUE(Shown(v)) << "the eyepiece is on";
    goggles->TurnOff();
    // The same permission with the eyepiece off must not show anything.
    v->OnVisibilityMessage(on);
    EXPECT_FALSE(Shown(v));
}

TEST_F(GogglesVisibilityTest, ADestroyedComponentNoLongerHearsTheEyepiece)
{
    // Created first, so it subscribed first. If the destroyed component were still called and
    // threw, the exception would also keep the event from the one after it.
    qv::Ref<GogglesVisibility> gone = Visible("Gone", true);
    qv::Ref<GogglesVisibility> kept = Visible("Kept", true);
    TarvoEngine::Object::DestroyImmediate(gone);
    qv::Ref<System::Exception> e = qv::Catch([&] { goggles->TurnOn(); });
    EXPECT_TRUE(e.IsNull());
    EXPECT_TRUE(Shown(kept)) << "the later subscriber still hears it";
    // Without an eyepiece a start fails.
    TarvoEngine::Object::DestroyImmediate(goggles->get_gameObject());
    // The object has no renderer, but that is not the cause: Start already fails on the eyepiece,
    // which was destroyed with its object.
    qv::Ref<GameObject> go = Make("Late");
    qv::Ref<GogglesVisibility> late = Add<GogglesVisibility>(go);
    e = qv::Catch([&] { late->Start(); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
}

TEST_F(GogglesVisibilityTest, AlwaysOnLightsStayLitThroughEveryHiding)
{
    qv::Ref<GameObject> go = Make("Lamp");
    qv::Ref<TarvoEngine::Light> light = Add<TarvoEngine::Light>(go);
    qv::Ref<Game::GogglesVisibilityLights> v = Add<Game::GogglesVisibilityLights>(go);
    v->Start();
    // The light is treated like a renderer: off from Start, because the eyepiece is off.
    EXPECT_FALSE(light->get_enabled());
    goggles->TurnOn();
    EXPECT_TRUE(light->get_enabled());
    v->SetAlwaysOn(true);
    goggles->SetSymbol(1);
    goggles->TurnOff();
    EXPECT_TRUE(light->get_enabled()) << "through TurnedOff and the lens's SymbolHidden";
    // Taking the setting back applies the eyepiece's state at once; it was turned off meanwhile,
    // so the light goes out without a new event.
    v->SetAlwaysOn(false);
    EXPECT_FALSE(light->get_enabled());
}

TEST_F(GogglesVisibilityTest, WidgetsHideAtOnceAndFadeIn)
{
    qv::Ref<GameObject> go = Make("Label");
    qv::Ref<Game::Widget> widget = Add<GameTest::QuadWidget>(go);
    qv::Ref<Game::GogglesVisibilityUI> v = Add<Game::GogglesVisibilityUI>(go);
    v->Fade = true;
    // The fade starts from the alpha the widget has, so it is set to 0 to give the full way to 1.
    widget->set_Alpha(0.0f);
    v->Start();
    EXPECT_FALSE(widget->get_enabled());
    EXPECT_EQ(v->TargetAlpha, 0.0f);
    goggles->TurnOn();
    // Enabled at once with the target at 1, while the alpha itself moves only in Update.
    EXPECT_TRUE(widget->get_enabled());
    EXPECT_EQ(v->TargetAlpha, 1.0f);
    s_DeltaTime = 1.0f / 30.0f;
    float last = widget->get_Alpha();
    for (int i = 0; i < 30; ++i)
    {
        v->Update();
        EXPECT_GT(widget->get_Alpha(), last);
        last = widget->get_Alpha();
    }
    // At this frame time each update closes a tenth of the remaining gap. After 30 updates 0.9 to
    // the power 30, about 0.042, is left, so the alpha is near 0.958 and has not yet reached 1.
    EXPECT_NEAR(last, 1.0f - std::pow(0.9f, 30.0f), 1e-3f);
    goggles->TurnOff();
    EXPECT_FALSE(widget->get_enabled()) << "hidden at once";
}

TEST_F(GogglesVisibilityTest, TheCameraEffectDimsItsLightsOnlyDuringTheRenderAndRestoresWhatTheyWere)
{
    GameTest::FailedAsserts asserts;
    qv::Ref<GameObject> cameraObject = Make("Main Camera");
    Add<TarvoEngine::Camera>(cameraObject);
    qv::Ref<Game::GogglesFX> fx = Add<Game::GogglesFX>(cameraObject);
    fx->Eyepiece = goggles;
    qv::Ref<TarvoEngine::Light> light = Add<TarvoEngine::Light>(Make("Lamp"));
    light->set_intensity(1.5f);
    fx->Lights->Add(light);
    fx->Start();
    ASSERT_EQ(asserts.size(), 1u) << "no camera controller on its object";
    // A scale of 0 is the hard case: the old intensity cannot be found by dividing 0 by the scale,
    // so it has to be remembered before the render.
    for (float scale : {0.2f, 0.0f})
    {
        fx->LightScale = scale;
        fx->OnPreRender();
        EXPECT_NEAR(light->get_intensity(), 1.5f * scale, 1e-6f) << scale;
        fx->OnPostRender();
        // Compared exactly, since the stored value is put back and no rounding may build up from
        // frame to frame.
        EXPECT_EQ(light->get_intensity(), 1.5f) << scale;
    }
    // A missing light is warned about, the others still dim and come back.
    qv::Ref<TarvoEngine::Light> gone = Add<TarvoEngine::Light>(Make("Gone Lamp"));
    // Put in front of the live light, so the pass has to get beyond the missing one to reach it.
    // Destroying its object leaves the dead reference in the list.
    fx->Lights->Insert(0, gone);
    TarvoEngine::Object::DestroyImmediate(gone->get_gameObject());
    GameTest::LogLines().clear();
    fx->LightScale = 0.2f;
    fx->OnPreRender();
    EXPECT_NEAR(light->get_intensity(), 0.3f, 1e-6f);
    fx->OnPostRender();
    EXPECT_EQ(light->get_intensity(), 1.5f);
    // One warning from each of the two passes, before and after the render.
    EXPECT_EQ(GameTest::LogLines().size(), 2u);
    // The lens strength eases halfway to its target each frame, onto the eyepiece's lens material.
    auto* lens =
        static_cast<::Shader*>(::Object::Produce(::TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    goggles->lensShader = qv::AsObject<TarvoEngine::Shader>(GetOrCreateScriptingWrapper(lens));
    {
        // Takes the assertions of the eyepiece's Start, apart from those collected for the whole
        // test.
        GameTest::FailedAsserts noNullSymbol;
        goggles->Start();
    }
    qv::Ref<TarvoEngine::Material> lensMaterial = goggles->get_MainMaterial();
    ASSERT_TRUE(qv::IsLive(lensMaterial.get()));
    qv::Ref<System::String> strength = Text(Game::Names::kGogglesStrengthProperty);
    EXPECT_EQ(fx->get_EffectAmount(), 0.0f);
    fx->Update();
    // The target is 0.4: half the way from 0 is 0.2, and half of what remains brings the next
    // update to 0.3. The material gets the same value each time.
    EXPECT_NEAR(fx->get_EffectAmount(), 0.2f, 1e-6f);
    EXPECT_EQ(lensMaterial->GetFloat(strength), fx->get_EffectAmount());
    fx->Update();
    EXPECT_NEAR(fx->get_EffectAmount(), 0.3f, 1e-6f);
    EXPECT_EQ(lensMaterial->GetFloat(strength), fx->get_EffectAmount());
    // The material goes before the shader it was made from.
    TarvoEngine::Object::DestroyImmediate(lensMaterial);
    DestroySingleObject(lens);
}

TEST_F(GogglesVisibilityTest, TheNullSymbolShowsHidesAndFollowsItsTargetOnlyAfterTheWidePose)
{
    qv::Ref<GameObject> go = Make("Null Symbol");
    // Switched off while the component is added, so that waking happens at the SetActive(true)
    // below, where the symbol switches its object off again.
    go->SetActive(false);
    qv::Ref<Game::GogglesNullSymbol> symbol = Add<Game::GogglesNullSymbol>(go);
    go->SetActive(true);
    EXPECT_FALSE(go->get_activeSelf()) << "inactive after waking";
    qv::Ref<GameObject> target = Make("Wide Pose");
    target->get_transform()->set_localPosition(TarvoEngine::Vector3{1, 2, 3});
    target->get_transform()->set_localScale(TarvoEngine::Vector3{2, 2, 2});
    symbol->FollowTarget = target->get_transform();
    symbol->Show();
    EXPECT_TRUE(go->get_activeSelf());
    EXPECT_TRUE(symbol->get_Running());
    // The target is set and the symbol is running, yet the position stays at 0 until the wide pose
    // has been applied.
    symbol->LateUpdate();
    EXPECT_EQ(go->get_transform()->get_localPosition().x, 0.0f) << "no following before the wide pose";
    // Copies the target's position and scale once and from then on lets LateUpdate follow it.
    symbol->ApplyWidePose();
    EXPECT_EQ(go->get_transform()->get_localPosition().y, 2.0f);
    EXPECT_EQ(go->get_transform()->get_localScale().z, 2.0f);
    target->get_transform()->set_localPosition(TarvoEngine::Vector3{4, 5, 6});
    symbol->LateUpdate();
    EXPECT_EQ(go->get_transform()->get_localPosition().z, 6.0f);
    // Without a renderer the flicker fails.
    qv::Ref<System::Exception> e = qv::Catch([&] { symbol->Update(); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
    symbol->Hide();
    EXPECT_FALSE(go->get_activeSelf());
    EXPECT_FALSE(symbol->get_Running());
    // Hiding also puts the clock back, so the next Show starts its flicker from the beginning.
    EXPECT_EQ(symbol->get_Elapsed(), 0.0f);
}

TEST_F(GogglesVisibilityTest, TheNullSymbolFlickersBetweenItsBoundsOnScaledTimeWhileShown)
{
    qv::Ref<GameObject> go = Make("Null Symbol");
    qv::Ref<MeshRenderer> renderer = Add<MeshRenderer>(go);
    ::Material* shared = ::Material::CreateMaterial(nullptr, 0);
    renderer->set_sharedMaterial(qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(shared)));
    qv::Ref<Game::GogglesNullSymbol> symbol = Add<Game::GogglesNullSymbol>(go);
    // Reading the material gives the renderer its own copy; the flicker is written to that copy
    // and not to the shared material.
    qv::Ref<TarvoEngine::Material> instance = renderer->get_material();
    qv::Ref<System::String> property = Game::GraphRuntimeLiterals::GogglesNullSymbolProperty();
    // Outside the flicker's range of 0.8 to 1, so any write would be noticed.
    instance->SetFloat(property, -1.0f);
    s_DeltaTime = 0.013f;
    symbol->Update();
    EXPECT_EQ(instance->GetFloat(property), -1.0f) << "not running before Show";
    symbol->Show();
    for (int frame = 1; frame <= 20; ++frame)
    {
        symbol->Update();
        // The noise is read at 100 times the elapsed time: 1.3 after the first frame, 2.6 after
        // the second. Its 0 to 1 is mapped onto 0.8 to 1. The odd frame time keeps most positions
        // off whole numbers, where this kind of noise has the same value everywhere.
        const float expected = 0.8f + TarvoEngine::Mathf::PerlinNoise(frame * 0.013f * 100.0f, 0.0f) * 0.2f;
        const float value = instance->GetFloat(property);
        EXPECT_NEAR(value, expected, 1e-5f) << frame;
        // The small margin allows for rounding at the ends of the range.
        EXPECT_GE(value, 0.8f - 1e-5f);
        EXPECT_LE(value, 1.0f + 1e-5f);
    }
    s_DeltaTime = 0.0f;
    const float frozen = instance->GetFloat(property);
    // With no time passing the noise is read at the same place, so the value repeats exactly.
    symbol->Update();
    EXPECT_EQ(instance->GetFloat(property), frozen) << "time scale 0 freezes it";
    // The renderer lets go of its material before the copy and then the shared one are destroyed.
    renderer->set_sharedMaterial(nullptr);
    TarvoEngine::Object::DestroyImmediate(instance);
    DestroySingleObject(shared);
}
} // namespace GogglesVisibilityTests
