/*
 * Checks the records that hold a selectable's state colours, trigger names, sprites and navigation
 * neighbours. Zero-initialised records are set against those from Defaults, and copies changed in
 * one field at a time show what Equals treats as different. A table-driven test reads the
 * reflection data to confirm how the fields are stored. The neighbour and sprite tests create real
 * engine objects and destroy them near the end, because the same references must first be compared
 * while alive.
 */
#include "Managed/UI/Controls/SelectableStates.h"
#include "Managed/UI/Core/PropertySetter.h"
#include "Platform/Qorvex/Box.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Sprites/Sprite.h"
#include "Tests/Managed/UI/UITestWorld.h"

#include <string>
#include <vector>

using namespace UITest;
using TarvoEngine::Color;

// Adds nothing to UIFixture; it gives these tests their own suite name.
class SelectableStatesTest : public UIFixture
{
};

TEST_F(SelectableStatesTest, DefaultsOnlyFromDefaultsAndEqualityWithinTheColourTolerance)
{
    // Value initialisation leaves alpha and multiplier at 0, which shows that the white colour and
    // the multiplier of 1 come from Defaults alone.
    const StateColors zero{};
    EXPECT_EQ(zero.GetNormalColor().a, 0.0f);
    EXPECT_EQ(zero.GetColorMultiplier(), 0.0f);
    const StateColors d = StateColors::Defaults();
    EXPECT_EQ(d.GetNormalColor().r, 1.0f);
    // The expected values are byte fractions, such as 245/255, about 0.961, so they are compared
    // with a few units of rounding allowed.
    EXPECT_FLOAT_EQ(d.GetHighlightedColor().g, 245.0f / 255.0f);
    EXPECT_FLOAT_EQ(d.GetPressedColor().b, 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(d.GetDisabledColor().a, 128.0f / 255.0f);
    EXPECT_EQ(d.GetColorMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(d.GetFadeDuration(), 0.1f);

    StateColors near = d;
    // For values up to about 1, neighbouring floats lie at most about 1.2e-7 apart, so adding 1e-6
    // does change the stored number. The records are equal through the tolerance, not through
    // rounding.
    near.m_PressedColor.r += 1e-6f;
    EXPECT_TRUE(d.Equals(near));
    StateColors multiplied = d;
    // A change of only 0.0001 in the multiplier must already make the records differ.
    multiplied.SetColorMultiplier(1.0001f);
    StateColors faded = d;
    faded.SetFadeDuration(0.2f);
    EXPECT_FALSE(d.Equals(multiplied));
    EXPECT_FALSE(d.Equals(faded));
    // The object overload unwraps a boxed record and applies the same tolerance; a box of another
    // type, here a float, gives false.
    EXPECT_TRUE(d.Equals(qv::Ref<System::Object>(qv::BoxOf(near))));
    EXPECT_FALSE(d.Equals(qv::Ref<System::Object>(qv::BoxOf(1.0f))));
    // The setters' set-if-changed uses the record's equality.
    StateColors field = d;
    // False means the difference counts as no change. The next call returns true because the fade
    // duration goes from 0.1 to 0.2.
    EXPECT_FALSE(PropertySetter::SetValue(field, near));
    EXPECT_TRUE(PropertySetter::SetValue(field, faded));

    qv::Ref<StateTriggers> triggers = qv::New<StateTriggers>();
    EXPECT_EQ(triggers->GetHighlightedTrigger()->ToUtf8(), "Highlighted");
    EXPECT_EQ(triggers->GetDisabledTrigger()->ToUtf8(), "Disabled");
}

// The stored fields with every former name data may hold them under.
TEST_F(SelectableStatesTest, StoredFieldsCarryTheirFormerNames)
{
    struct Case
    {
        const qv::TypeInfo* type;
        const char* field;
        // Compared as a whole vector, so the order of the names matters as well: the highlighted
        // colour lists its m_Selected name last, the highlighted trigger lists it first. An empty
        // list demands that the field has no former name.
        std::vector<std::string> formers;
    };
    const std::vector<Case> cases = {
        {&StateColors::s_Type, "m_NormalColor", {"normalColor"}},
        {&StateColors::s_Type, "m_HighlightedColor", {"highlightedColor", "m_SelectedColor"}},
        {&StateColors::s_Type, "m_PressedColor", {"pressedColor"}},
        {&StateColors::s_Type, "m_DisabledColor", {"disabledColor"}},
        {&StateColors::s_Type, "m_ColorMultiplier", {}},
        {&StateColors::s_Type, "m_FadeDuration", {"fadeDuration"}},
        {&StateTriggers::s_Type, "m_NormalTrigger", {"normalTrigger"}},
        {&StateTriggers::s_Type, "m_HighlightedTrigger", {"m_SelectedTrigger", "highlightedTrigger"}},
        {&StateTriggers::s_Type, "m_PressedTrigger", {"pressedTrigger"}},
        {&StateTriggers::s_Type, "m_DisabledTrigger", {"disabledTrigger"}},
        {&SpriteState::s_Type, "m_HighlightedSprite", {"highlightedSprite", "m_SelectedSprite"}},
        {&SpriteState::s_Type, "m_PressedSprite", {"pressedSprite"}},
        {&SpriteState::s_Type, "m_DisabledSprite", {"disabledSprite"}},
        {&Navigation::s_Type, "m_Mode", {"mode"}},
        {&Navigation::s_Type, "m_SelectOnUp", {"selectOnUp"}},
        {&Navigation::s_Type, "m_SelectOnDown", {"selectOnDown"}},
        {&Navigation::s_Type, "m_SelectOnLeft", {"selectOnLeft"}},
        {&Navigation::s_Type, "m_SelectOnRight", {"selectOnRight"}},
    };
    for (const Case& c : cases)
    {
        // Has to come before FindField and the attribute loop, which read the type's description.
        qv::EnsureDescribed(c.type);
        const qv::FieldInfo* f = c.type->FindField(c.field);
        // An assertion, since f is dereferenced next; a missing field therefore ends the test and
        // leaves the remaining cases unchecked.
        ASSERT_NE(f, nullptr) << c.field;
        EXPECT_EQ(f->flags & qv::kFieldAttrNotSerialized, 0u) << c.field;
        bool serialized = false;
        std::vector<std::string> formers;
        for (uint32_t i = 0; i < f->attributeCount; ++i)
        {
            const std::string name = f->attributes[i].type->name;
            // The two attribute types are matched by exact name, one without the Attribute suffix
            // and one with it. The |= keeps an earlier match when later attributes differ.
            serialized |= name == "SerializeField";
            if (name == "FormerlySerializedAsAttribute")
                formers.push_back(f->attributes[i].text);
        }
        EXPECT_TRUE(serialized) << c.field;
        EXPECT_EQ(formers, c.formers) << c.field;
    }
}

// Only Defaults gives mode Automatic; neighbours compare under the engine's object equality, so a
// destroyed one equals none.
TEST_F(SelectableStatesTest, NavigationDefaultsAndNeighbourEquality)
{
    const Navigation zero{};
    EXPECT_EQ(zero.GetMode(), NavigationMode::None);
    EXPECT_TRUE(zero.GetSelectOnUp().IsNull());
    const Navigation d = Navigation::Defaults();
    EXPECT_EQ(d.GetMode(), NavigationMode::Automatic);
    EXPECT_FALSE(d.Equals(zero));

    ObjectRef go = Make("neighbour");
    qv::Ref<Selectable> neighbour = go->AddComponent<Selectable>();
    Navigation explicitUp = d;
    explicitUp.SetSelectOnUp(neighbour);
    EXPECT_FALSE(explicitUp.Equals(d));
    // Both records hold one and the same neighbour, so only a side-by-side comparison can tell
    // them apart.
    Navigation right = d;
    right.SetSelectOnRight(neighbour);
    EXPECT_FALSE(right.Equals(explicitUp)) << "the same neighbour on another side";
    Navigation same = d;
    same.SetSelectOnUp(neighbour);
    EXPECT_TRUE(explicitUp.Equals(same));
    // The records still hold their reference after this; only the engine object is gone. Equality
    // is then checked both ways, with the destroyed neighbour once on the left and once on the
    // right.
    TarvoEngine::Object::DestroyImmediate(neighbour);
    EXPECT_TRUE(explicitUp.Equals(d)) << "a destroyed neighbour equals none";
    EXPECT_TRUE(d.Equals(explicitUp));
}

// Sprites compare pairwise under the engine's object equality: the same sprite in another state
// differs, a destroyed one equals none.
TEST_F(SelectableStatesTest, SpriteStatesCompareBySprite)
{
    const SpriteState none{};
    EXPECT_TRUE(none.GetHighlightedSprite().IsNull());
    EXPECT_TRUE(none.Equals(SpriteState{}));
    // The leading :: selects the native Sprite class, not the scripting one of the same name. The
    // records hold the scripting type, so the native object gets a wrapper below.
    auto* native =
        static_cast<::Sprite*>(::Object::Produce(::TypeOf<::Sprite>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(native, nullptr);
    native->ResetDefaults();
    qv::Ref<TarvoEngine::Sprite> sprite = qv::AsObject<TarvoEngine::Sprite>(GetOrCreateScriptingWrapper(native));
    ASSERT_FALSE(sprite.IsNull());
    struct Case
    {
        const char* name;
        // A pointer to member lets the loops fill any of the three slots with the same code.
        qv::Ref<TarvoEngine::Sprite> SpriteState::*field;
    };
    const Case cases[] = {{"highlighted", &SpriteState::m_HighlightedSprite},
                          {"pressed", &SpriteState::m_PressedSprite},
                          {"disabled", &SpriteState::m_DisabledSprite}};
    for (const Case& a : cases)
    {
        SpriteState x{};
        x.*a.field = sprite;
        EXPECT_FALSE(x.Equals(none)) << a.name;
        EXPECT_FALSE(none.Equals(x)) << a.name;
        for (const Case& b : cases)
        {
            SpriteState y{};
            y.*b.field = sprite;
            // Nine pairs are tried and three must be equal: pressed against pressed is, pressed
            // against disabled is not, although both hold the same sprite.
            EXPECT_EQ(x.Equals(y), a.field == b.field) << a.name << " against " << b.name;
        }
    }
    SpriteState pressed{};
    pressed.m_PressedSprite = sprite;
    EXPECT_EQ(pressed.GetPressedSprite().get(), sprite.get());
    // Destroyed only after the loops, which need a live sprite to tell a filled slot from an empty
    // one.
    TarvoEngine::Object::DestroyImmediate(sprite);
    EXPECT_TRUE(pressed.Equals(none)) << "a destroyed sprite equals none";
}
