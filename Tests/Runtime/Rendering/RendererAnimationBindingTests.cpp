// Renderer animation bindings: material slots on object curves only (checked slot digits), material
// properties by name and component written into the renderer's own properties, and the
// receive-shadows switch, through the binding table as the animation module sees them.
#include "RenderingTestSupport.h"
#include "Runtime/Modules/AnimationInterfaces.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Rendering/RendererAnimationBindings.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"

#include <vector>

namespace
{
// Gives the registration a module to work with and does nothing itself. The tests reach the
// bindings through GetAnimationBinding, so nothing has to be recorded here.
class StubAnimationModule : public IAnimation
{
  public:
    bool MapBonesToSkeleton(Object&, const int32_t*, int, int16_t*) override { return false; }
    void RegisterGenericPropertyBinding(const TypeRecord*, int, GenericPropertyBinding*) override {}
    JobFence* GetJobFence(Object&) override { return nullptr; }
    const AnimatorSkeletonPose* GetSkeletonPose(Object&) override { return nullptr; }
};

// Fixture that registers the renderer bindings under a stub module, with the game set to playing.
// The member initialisers install both before the constructor body registers, and the destructor
// body cleans up while both are still in place.
class RendererBindingTest : public RendererTest
{
  protected:
    RendererBindingTest()
        : m_Module(&SetAnimationModule, &m_Stub, GetAnimationModule()),
          m_Playing(&SetGamePlaying, true, IsGamePlaying())
    {
        RegisterRendererAnimationBindings();
    }
    ~RendererBindingTest() override
    {
        CleanupRendererAnimationBindings();
        for (int32_t id : m_Materials)
            DestroySingleObject(InstanceIDToObjectNoLoad(id));
    }
    Material* NewMaterial()
    {
        Material* m = Material::CreateMaterial(nullptr, 0);
        m_Materials.push_back(m->GetInstanceID());
        return m;
    }
    static IAnimationBinding& Slots() { return *GetAnimationBinding(kRendererMaterialSlotBindingKind); }
    static IAnimationBinding& Properties() { return *GetAnimationBinding(kRendererMaterialPropertyBindingKind); }
    static IAnimationBinding& Shadows() { return *GetAnimationBinding(kRendererReceiveShadowsBindingKind); }
    // The bound word of a material property path (-1 when it does not bind).
    static int Bind(const char* path)
    {
        // Goes through the two steps a curve needs: GenerateBinding turns the path into an
        // attribute, and GetValueType turns that into the word which the get and set calls take.
        uint32_t attribute = 0;
        if (!Properties().GenerateBinding(path, false, attribute))
            return -1;
        int word = 0;
        EXPECT_EQ(Properties().GetValueType(attribute, false, word), TypeOf<float>());
        return word;
    }

  private:
    // Declared before m_Module, which holds its address, so the stub is destroyed after it.
    StubAnimationModule m_Stub;
    ScopedGlobal<IAnimation*> m_Module;
    ScopedGlobal<bool> m_Playing;
    std::vector<int32_t> m_Materials;
};
} // namespace

TEST_F(RendererBindingTest, MaterialSlotsBindOnObjectCurvesWithCheckedDigits)
{
    ASSERT_EQ(GetAnimationBindingType(kRendererMaterialSlotBindingKind), TypeOf<Renderer>());
    // The digits are checked as an int. 2147483647 is the largest that binds, one more is refused
    // instead of wrapping to a negative slot, and the 20-digit number would not fit in 64 bits
    // either. A sign, missing digits or a missing bracket is refused too.
    const struct
    {
        const char* path;
        bool objectCurve;
        bool binds;
        uint32_t slot;
    } cases[] = {
        {"m_Materials.Array.data[2]", true, true, 2},
        {"m_Materials.Array.data[2]", false, false, 0},
        {"m_Materials.Array.data[2", true, false, 0},
        {"m_Materials.Array.size", true, false, 0},
        {"m_Materials.Array.data[-2]", true, false, 0},
        {"m_Materials.Array.data[-1]", true, false, 0},
        {"m_Materials.Array.data[2147483647]", true, true, 2147483647u},
        {"m_Materials.Array.data[2147483648]", true, false, 0},
        {"m_Materials.Array.data[99999999999999999999]", true, false, 0},
        {"m_Materials.Array.data[]", true, false, 0},
    };
    for (const auto& c : cases)
    {
        // Starts at a value that no case expects, so a binding that reports success without
        // writing the slot fails the check.
        uint32_t attribute = 12345;
        EXPECT_EQ(Slots().GenerateBinding(c.path, c.objectCurve, attribute), c.binds) << c.path;
        if (c.binds)
        {
            EXPECT_EQ(attribute, c.slot) << c.path;
        }
    }
    int slot = -1;
    EXPECT_EQ(Slots().GetValueType(2, true, slot), TypeOf<Material>());
    EXPECT_EQ(slot, 2);
    // The same attribute has no type on a float curve, since a slot holds a material reference.
    EXPECT_EQ(Slots().GetValueType(2, false, slot), nullptr);

    TestRenderer* r = MakeRenderer();
    r->SetMaterialCount(3);
    Material* a = NewMaterial();
    Slots().SetObjectReferenceValue(r, 1, a->GetInstanceID());
    EXPECT_EQ(r->GetMaterialID(1), a->GetInstanceID());
    EXPECT_EQ(Slots().GetObjectReferenceValue(r, 1), a->GetInstanceID());
    // Past the slots, or a negative slot compared unsigned: nothing changes, reads give 0.
    Slots().SetObjectReferenceValue(r, 5, a->GetInstanceID());
    // Taken as unsigned, -2 is 4294967294, so a single comparison with the slot count of 3 refuses
    // it along with 5. The write does not add slots either.
    Slots().SetObjectReferenceValue(r, -2, a->GetInstanceID());
    EXPECT_EQ(r->GetMaterialCount(), 3);
    EXPECT_EQ(Slots().GetObjectReferenceValue(r, 5), 0);
    EXPECT_EQ(Slots().GetObjectReferenceValue(r, -2), 0);
    EXPECT_EQ(Slots().GetFloatValue(r, 1), 0.0f);
}

TEST_F(RendererBindingTest, MaterialPropertyPathsBindAPropertyAndAComponent)
{
    const int32_t color = FastPropertyName("_Color").index;
    const int32_t st = FastPropertyName("_MainTex_ST").index;
    const int32_t gloss = FastPropertyName("_Glossiness").index;
    // The word packs the property index, the component from bit 28 up, and a flag for the kind.
    // Alpha is component 3 (3 << 28) and red is 0, both with the colour flag. z is component 2 of
    // a plain vector and has no flag, and a path without a component gets the float flag.
    const struct
    {
        const char* path;
        int word;
    } cases[] = {
        {"material._Color.a", static_cast<int>(color | (3u << 28) | kMaterialBindingColorFlag)},
        {"material._Color.r", static_cast<int>(color | kMaterialBindingColorFlag)},
        {"material._MainTex_ST.z", static_cast<int>(st | (2u << 28))},
        {"material._Glossiness", static_cast<int>(gloss | kMaterialBindingFloatFlag)},
        {"material._Color.rg", -1},
        {"material._Color.q", -1},
        {"material._Color.", -1},
        {"materials._Color.r", -1},
    };
    // The paths expected to give -1 have two component letters, an unknown letter, no letter after
    // the dot, or a wrong prefix.
    for (const auto& c : cases)
        EXPECT_EQ(Bind(c.path), c.word) << c.path;
    uint32_t attribute = 0;
    // These properties are numbers, so a path that binds on a float curve is refused on an object
    // curve.
    EXPECT_FALSE(Properties().GenerateBinding("material._Color.r", true, attribute));
}

TEST_F(RendererBindingTest, WritesLandInTheRenderersOwnPropertiesAndReadsFallBackToMaterials)
{
    TestRenderer* r = MakeRenderer();
    Material* shared = NewMaterial();
    Material* second = NewMaterial();
    const int32_t color = FastPropertyName("_Color").index;
    const int32_t gloss = FastPropertyName("_Glossiness").index;
    // The colour is set on the material in slot 0 and the gloss on the one in slot 1, so the gloss
    // read has to go past the first slot to find 0.75.
    shared->SetColor(color, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    second->SetFloat(gloss, 0.75f);
    r->SetMaterialCount(2);
    r->SetMaterial(0, shared->GetInstanceID());
    r->SetMaterial(1, second->GetInstanceID());
    const int red = Bind("material._Color.r");
    const int alpha = Bind("material._Color.a");
    const int glossWord = Bind("material._Glossiness");
    // Reads come from the first slot whose material has the property.
    EXPECT_FLOAT_EQ(Properties().GetFloatValue(r, alpha), 0.4f);
    EXPECT_FLOAT_EQ(Properties().GetFloatValue(r, glossWord), 0.75f);
    // Writes one component of a colour, and the read below has to find it in the renderer's own
    // properties ahead of the 0.1 in the material.
    Properties().SetFloatValue(r, red, 0.9f);
    Properties().SetFloatValue(r, glossWord, 0.25f);
    EXPECT_FLOAT_EQ(Properties().GetFloatValue(r, red), 0.9f);
    EXPECT_FLOAT_EQ(Properties().GetFloatValue(r, glossWord), 0.25f);
    // The shared materials are unchanged; the renderer's sheet holds the values.
    EXPECT_FLOAT_EQ(shared->GetColor(color).r, 0.1f);
    EXPECT_FLOAT_EQ(second->GetFloat(gloss), 0.75f);
    // The sheet is reached through the transform info, and it has to exist once a value has been
    // written.
    ASSERT_NE(r->GetTransformInfo().customProperties, nullptr);
    EXPECT_TRUE(r->GetTransformInfo().customProperties->HasProperty(color));
    EXPECT_EQ(Properties().GetObjectReferenceValue(r, red), 0);
}

TEST_F(RendererBindingTest, ReceiveShadowsFollowsTheCurveAboveAThousandth)
{
    TestRenderer* r = MakeRenderer();
    uint32_t attribute = 0;
    ASSERT_TRUE(Shadows().GenerateBinding("m_ReceiveShadows", false, attribute));
    int index = -1;
    EXPECT_EQ(Shadows().GetValueType(attribute, false, index), TypeOf<float>());
    // The size of the value counts, not its sign: -0.002 switches shadows on and 0.0005 leaves
    // them off. On and off cases are mixed, so a write that did nothing would be noticed.
    const struct
    {
        float value;
        bool receives;
    } cases[] = {{0.0005f, false}, {0.002f, true}, {-0.0005f, false}, {-0.002f, true}, {1.0f, true}, {0.0f, false}};
    for (const auto& c : cases)
    {
        Shadows().SetFloatValue(r, index, c.value);
        EXPECT_EQ(r->GetReceiveShadows(), c.receives) << c.value;
        // Reading gives the state of the switch and not the value written, so 0.002 comes back as
        // 1.
        EXPECT_EQ(Shadows().GetFloatValue(r, index), c.receives ? 1.0f : 0.0f) << c.value;
    }
}
