// The property drivers on mesh renderers' own and shared materials and on widgets: writes counted
// through the material's two setters, a still value written at most once, every material of a
// two-material renderer, the shared driver's reset to opaque black, an unknown kind and a missing
// material index; the widget drivers' alpha (widget, panel, either alone) and group colour.
#include "Game/Objects/PropertyDrivers.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Tests/Game/MaterialTestSupport.h"
#include "Tests/Game/UI/WidgetTestSupport.h"

#include <string>

namespace GameTest::PropertyDriverSuite
{
using Game::PropertyKind;
using TarvoEngine::Color;

// One counter for both setters, returned by reference so that a test can set it to 0 between its
// preparation and the frames it measures.
int& MaterialWrites()
{
    static int writes = 0;
    return writes;
}

using FloatSetter = void (*)(qv::Ref<TarvoEngine::Material>, int32_t, float);
using ColourSetter = void (*)(qv::Ref<TarvoEngine::Material>, int32_t, Color&);
// Holds the engine's own setter, filled in by SetUp. It must be set before the counting function
// runs, which calls through it without a check.
FloatSetter& RealFloatSetter()
{
    static FloatSetter f = nullptr;
    return f;
}
ColourSetter& RealColourSetter()
{
    static ColourSetter f = nullptr;
    return f;
}
// Counts and then forwards, so the material really takes the value and tests can read it back.
void CountedSetFloat(qv::Ref<TarvoEngine::Material> m, int32_t id, float v)
{
    ++MaterialWrites();
    RealFloatSetter()(m, id, v);
}
void CountedSetColour(qv::Ref<TarvoEngine::Material> m, int32_t id, Color& c)
{
    ++MaterialWrites();
    RealColourSetter()(m, id, c);
}

class MaterialDriverTest : public MaterialFixture
{
  protected:
    using FloatStub = decltype(TarvoEngine::icall::Material_SetFloatImpl);
    using ColourStub = decltype(TarvoEngine::icall::Material_INTERNAL_CALL_SetColorImpl);
    void SetUp() override
    {
        MaterialFixture::SetUp();
        // Both setters are looked up before the counting ones are installed. A lookup made
        // afterwards could return the counting function, which would then call itself.
        RealFloatSetter() = reinterpret_cast<FloatSetter>(
            const_cast<void*>(qv::ResolveInternalCall(TarvoEngine::icall::Material_SetFloatImpl.Text())));
        RealColourSetter() = reinterpret_cast<ColourSetter>(
            const_cast<void*>(qv::ResolveInternalCall(TarvoEngine::icall::Material_INTERNAL_CALL_SetColorImpl.Text())));
        m_Float.emplace(TarvoEngine::icall::Material_SetFloatImpl, &CountedSetFloat);
        m_Colour.emplace(TarvoEngine::icall::Material_INTERNAL_CALL_SetColorImpl, &CountedSetColour);
        // The counter is static and outlives a test, so it starts again here. The log is emptied
        // too, because Warnings() counts every line starting with "2 ".
        MaterialWrites() = 0;
        LogLines().clear();
    }
    void TearDown() override
    {
        // The real setters are back in place before the base teardown runs.
        m_Float.reset();
        m_Colour.reset();
        MaterialFixture::TearDown();
    }
    // Builds a new object with a renderer of the given number of slots and puts the driver on it.
    // Start is left to the caller, so that MaterialIndex or the material's value can be set first.
    template <class D> qv::Ref<D> DriverOn(int32_t slots, PropertyKind kind)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Driven");
        // Replaces the renderer of any earlier driver, so Float() reads the materials of the
        // driver made last.
        renderer = RendererOn(go, slots);
        qv::Ref<D> d = Add<D>(go);
        d->PropertyName = Text("_Glow");
        d->Kind = kind;
        return d;
    }
    float Float(int32_t slot) { return renderer->get_materials()->Data()[slot]->GetFloat(Text("_Glow")); }
    static size_t Warnings()
    {
        size_t n = 0;
        for (const std::string& l : LogLines())
            n += l.rfind("2 ", 0) == 0;
        return n;
    }

    qv::Ref<TarvoEngine::Renderer> renderer;
    std::optional<ScopedInternalCall<FloatStub>> m_Float;
    std::optional<ScopedInternalCall<ColourStub>> m_Colour;
};

TEST_F(MaterialDriverTest, AStillValueIsWrittenAtMostOnceInTheFirstFrameWhenItDiffersFromWhatStartAdopted)
{
    struct Case
    {
        const char* name;
        bool animated; // the clip set another value before the first frame
        int writes;
    } cases[] = {{"adopted value, never written", false, 0}, {"animated value, written once", true, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qv::Ref<Game::MaterialSlotPropertyDriver> d =
            DriverOn<Game::MaterialSlotPropertyDriver>(1, PropertyKind::Float);
        // Goes through the counted setter as well, which is why the counter is cleared again after
        // Start.
        renderer->get_materials()->Data()[0]->SetFloat(Text("_Glow"), 0.25f);
        d->Start();
        EXPECT_FLOAT_EQ(d->Value, 0.25f) << "Start adopts the material's value";
        MaterialWrites() = 0;
        if (c.animated)
            d->SetValue(0.75f);
        // Five frames with an unchanged value: a driver that wrote every frame would count 5
        // instead of 0 or 1.
        for (int frame = 0; frame < 5; ++frame)
            d->LateUpdate();
        EXPECT_EQ(MaterialWrites(), c.writes);
        EXPECT_FLOAT_EQ(Float(0), c.animated ? 0.75f : 0.25f);
    }
}

TEST_F(MaterialDriverTest, TheInstanceDriverWritesEveryMaterialOfTheRendererAndAColourOnlyOnChange)
{
    qv::Ref<Game::MaterialPropertyDriver> d = DriverOn<Game::MaterialPropertyDriver>(2, PropertyKind::Float);
    d->Start();
    // Set on the public field, not through SetValue: LateUpdate has to notice the change by
    // itself.
    d->Value = 3.0f;
    d->LateUpdate();
    EXPECT_FLOAT_EQ(Float(0), 3.0f);
    EXPECT_FLOAT_EQ(Float(1), 3.0f);

    qv::Ref<Game::MaterialPropertyDriver> colour = DriverOn<Game::MaterialPropertyDriver>(2, PropertyKind::Colour);
    colour->Start();
    MaterialWrites() = 0;
    colour->LateUpdate();
    EXPECT_EQ(MaterialWrites(), 0) << "the adopted colour is not written again";
    colour->SetColour(Color{0.5f, 0.25f, 1.0f, 1.0f});
    colour->LateUpdate();
    // The second frame has nothing new to write, so the total stays at one write for each of the
    // two materials.
    colour->LateUpdate();
    EXPECT_EQ(MaterialWrites(), 2) << "once on each of the two materials";
    EXPECT_TRUE(renderer->get_materials()->Data()[1]->GetColor(Text("_Glow")) == (Color{0.5f, 0.25f, 1.0f, 1.0f}));
}

TEST_F(MaterialDriverTest, TheSharedDriverResetsItsMaterialToTheStartValueOpaqueBlackByDefault)
{
    qv::Ref<Game::SharedMaterialPropertyDriver> d =
        DriverOn<Game::SharedMaterialPropertyDriver>(2, PropertyKind::Colour);
    d->MaterialIndex = 1;
    qv::Ref<TarvoEngine::Material> shared = renderer->get_sharedMaterials()->Data()[1];
    // White beforehand, so the reset to black at Start can be seen.
    shared->SetColor(Text("_Glow"), Color{1, 1, 1, 1});
    d->Start();
    EXPECT_TRUE(shared->GetColor(Text("_Glow")) == (Color{0, 0, 0, 1}));
    MaterialWrites() = 0;
    // The same colour that Start wrote, so the next frame has no change to pass on.
    d->Colour = Color{0, 0, 0, 1};
    d->LateUpdate();
    EXPECT_EQ(MaterialWrites(), 0) << "the start colour counts as written";
    // The kind is Colour, so this number plays no part and only the green set next reaches the
    // material.
    d->SetValue(2.0f);
    d->SetColour(Color{0, 1, 0, 1});
    d->LateUpdate();
    EXPECT_TRUE(shared->GetColor(Text("_Glow")) == (Color{0, 1, 0, 1}));
}

TEST_F(MaterialDriverTest, AnUnknownKindAndAMissingMaterialWriteNothingAndTheMissingIndexWarnsOnce)
{
    // A kind outside the two used elsewhere here. Both the value and the colour are changed, and
    // neither may be written; no warning is expected either.
    qv::Ref<Game::MaterialSlotPropertyDriver> kind2 = DriverOn<Game::MaterialSlotPropertyDriver>(1, PropertyKind(2));
    kind2->Start();
    kind2->Value = 9.0f;
    kind2->Colour = Color{1, 0, 0, 1};
    kind2->LateUpdate();
    EXPECT_EQ(MaterialWrites(), 0);
    EXPECT_EQ(Warnings(), 0u);

    qv::Ref<Game::MaterialSlotPropertyDriver> far = DriverOn<Game::MaterialSlotPropertyDriver>(2, PropertyKind::Float);
    far->MaterialIndex = 5;
    qv::Ref<Game::SharedMaterialPropertyDriver> shared =
        DriverOn<Game::SharedMaterialPropertyDriver>(2, PropertyKind::Float);
    shared->MaterialIndex = -1;
    far->Start();
    shared->Start();
    // The values change every frame, so a write would be due each time. The warning count must
    // still be 2 after three frames.
    for (int frame = 0; frame < 3; ++frame)
    {
        far->Value = float(frame + 1);
        shared->Value = float(frame + 1);
        far->LateUpdate();
        shared->LateUpdate();
    }
    EXPECT_EQ(MaterialWrites(), 0);
    EXPECT_EQ(Warnings(), 2u) << "one each, at Start";

    // An index moved out of the renderer's slots after a good Start (it is a public field) writes
    // nothing, below the first slot as past the last.
    for (const int32_t index : {-1, 2})
    {
        qv::Ref<Game::MaterialSlotPropertyDriver> moved =
            DriverOn<Game::MaterialSlotPropertyDriver>(2, PropertyKind::Float);
        moved->Start();
        moved->MaterialIndex = index;
        MaterialWrites() = 0;
        // A changed value makes a write due, so a count of 0 comes from the index and not from an
        // idle driver.
        moved->SetValue(0.5f);
        moved->LateUpdate();
        EXPECT_EQ(MaterialWrites(), 0) << "index " << index;
    }
}

class WidgetDriverTest : public WidgetFixture
{
  protected:
    qv::Ref<QuadWidget> QuadOn(const qv::Ref<TarvoEngine::GameObject>& go, Color c)
    {
        qv::Ref<QuadWidget> w = Add<QuadWidget>(go);
        w->SetColor(c);
        return w;
    }
};

TEST_F(WidgetDriverTest, TheAlphaDriverReachesTheWidgetAndThePanelOrEitherAlone)
{
    struct Case
    {
        const char* name;
        bool widget, panel;
    } cases[] = {{"both", true, true}, {"widget alone", true, false}, {"panel alone", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qv::Ref<TarvoEngine::GameObject> go = Make("Faded");
        // The missing part stays null, and the checks below skip it. Both parts are added before
        // the driver, so they exist when it starts.
        qv::Ref<QuadWidget> w = c.widget ? QuadOn(go, Color{1, 1, 1, 1}) : nullptr;
        qv::Ref<Game::WidgetPanel> p = c.panel ? Add<Game::WidgetPanel>(go) : nullptr;
        qv::Ref<Game::WidgetAlphaDriver> d = Add<Game::WidgetAlphaDriver>(go);
        d->Alpha = 0.4f;
        // Start alone must apply the alpha: no LateUpdate has run when it is read.
        d->Start();
        if (w)
        {
            EXPECT_FLOAT_EQ(w->get_Alpha(), 0.4f);
        }
        if (p)
        {
            EXPECT_FLOAT_EQ(p->get_Alpha(), 0.4f);
        }
        // Out of range on purpose. Only the panel's result is checked, and it must come back as 1.
        d->Alpha = 7.0f;
        d->LateUpdate();
        if (p)
        {
            EXPECT_FLOAT_EQ(p->get_Alpha(), 1.0f) << "the panel clamps";
        }
    }
}

TEST_F(WidgetDriverTest, TheGroupDriverTintsEveryWidgetBelowOrOnlyTheirAlpha)
{
    qv::Ref<TarvoEngine::GameObject> root = Make("Group");
    qv::Ref<TarvoEngine::GameObject> child = Make("Child");
    child->get_transform()->SetParent(root->get_transform(), false);
    // Red on the root and blue on the child, so it can be seen that the alpha-only pass keeps each
    // widget's own colour.
    qv::Ref<QuadWidget> a = QuadOn(root, Color{1, 0, 0, 1});
    qv::Ref<QuadWidget> b = QuadOn(child, Color{0, 0, 1, 1});
    qv::Ref<Game::WidgetGroupColourDriver> d = Add<Game::WidgetGroupColourDriver>(root);
    d->IncludeChildren = true;
    d->AlphaOnly = true;
    d->Colour = Color{0, 1, 0, 0.5f};
    d->Start();
    d->LateUpdate();
    EXPECT_TRUE(a->get_Colour() == (Color{1, 0, 0, 0.5f}));
    EXPECT_TRUE(b->get_Colour() == (Color{0, 0, 1, 0.5f}));
    // The colour itself has not changed since the last frame; turning off the flag must be enough
    // to repaint the widgets.
    d->AlphaOnly = false;
    d->LateUpdate();
    EXPECT_TRUE(b->get_Colour() == (Color{0, 1, 0, 0.5f}));

    // This object has no widget, so its list holds one null entry, and LateUpdate must get past
    // it.
    qv::Ref<Game::WidgetGroupColourDriver> own = Add<Game::WidgetGroupColourDriver>(Make("Bare"));
    own->Start();
    own->LateUpdate();
    EXPECT_EQ(own->widgets->get_Count(), 1) << "the object's own widget, here a null entry, skipped";

    // Sits on the child and drives the same widget as the group driver. That one is not updated
    // again, so it cannot paint over the result.
    qv::Ref<Game::WidgetColourDriver> single = Add<Game::WidgetColourDriver>(child);
    single->Colour = Color{0.2f, 0.2f, 0.2f, 1};
    single->Start();
    single->LateUpdate();
    EXPECT_TRUE(b->get_Colour() == (Color{0.2f, 0.2f, 0.2f, 1}));
}
} // namespace GameTest::PropertyDriverSuite
