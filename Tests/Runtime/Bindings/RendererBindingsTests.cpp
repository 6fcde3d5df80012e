// Renderer as a script uses it: enabled and shadow flags, the materials (the renderer's own copies
// against the slots as they are, the null-array refusal), bounds and sorting.
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Runtime/Cameras/Environment/RenderSettings.h"
#include "Runtime/Cameras/Environment/Skybox.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <string>

namespace
{

using MaterialArray = qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>>;

// Runs renderer, line, skybox and scene settings members through their managed wrappers and checks
// the result on the native object, or the other way round. The fixture makes both sides of each
// object, puts a null graphics device in place and sets the playing flag for the length of a test.
// Materials are the delicate part: reading a renderer's own material can create a copy, so such
// results go through Track to be cleaned up. Native objects are held by raw pointer, and the
// fixture's lists take care of their removal.
class ManagedRenderers : public QueryFixture
{
  protected:
    qv::Ref<TarvoEngine::Renderer> MakeRenderer(MeshRenderer** native = nullptr)
    {
        GameObject* go = Make("Rendered");
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, ::TypeOf<MeshRenderer>()));
        if (native != nullptr)
            *native = renderer;
        return qv::AsObject<TarvoEngine::Renderer>(GetOrCreateScriptingWrapper(renderer));
    }
    qv::Ref<TarvoEngine::Material> NewMaterial(const char* name)
    {
        Material* m = Keep(Material::CreateMaterial(nullptr, 0));
        m->SetName(name);
        return qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(m));
    }
    // Copies the renderer made go with the test.
    qv::Ref<TarvoEngine::Material> Track(qv::Ref<TarvoEngine::Material> m)
    {
        // Null is handed back unrecorded, so a call can be wrapped directly and the test's own
        // expectation reports the missing material.
        if (!m.IsNull())
            loose.push_back(m->GetInstanceID());
        return m;
    }
    // Builds a managed array in list order; a null item stays a null slot. An empty list gives an
    // array of length zero, which the setters treat differently from a null array.
    static MaterialArray Materials(std::initializer_list<qv::Ref<TarvoEngine::Material>> items)
    {
        MaterialArray a = qv::Array<qv::Ref<TarvoEngine::Material>>::New(static_cast<int32_t>(items.size()));
        int32_t i = 0;
        for (const auto& m : items)
            a->Data()[i++] = m;
        return a;
    }

    // Declared before the scope that points the global at it. Members are destroyed in reverse
    // order, so the device outlives its time as the current one.
    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    ScopedGlobal<bool> m_Playing{&SetGamePlaying, true, IsGamePlaying()};

  public:
    // This body runs before the members are destroyed, so the built-in materials are forgotten
    // while the null device is still current.
    ~ManagedRenderers() override { ForgetBuiltinMaterials(); }
};
} // namespace

TEST_F(ManagedRenderers, FlagsAndSortingReadBackAsStored)
{
    MeshRenderer* native = nullptr;
    qv::Ref<TarvoEngine::Renderer> renderer = MakeRenderer(&native);
    EXPECT_TRUE(renderer->get_enabled());
    renderer->set_enabled(false);
    // Written through the wrapper and read from the native object, which shows the value did not
    // just stay on the managed side.
    EXPECT_FALSE(native->GetEnabled());
    renderer->set_enabled(true);

    // 5 is cast in as a mode the enum is not expected to hold; it must read back as On and not as
    // the raw number.
    renderer->set_shadowCastingMode(static_cast<TarvoEngine::Rendering::ShadowCastingMode>(5));
    EXPECT_EQ(renderer->get_shadowCastingMode(), TarvoEngine::Rendering::ShadowCastingMode::On);
    renderer->set_receiveShadows(false);
    EXPECT_FALSE(native->GetReceiveShadows());
    renderer->set_receiveShadows(true);
    EXPECT_TRUE(native->GetReceiveShadows());

    // Set natively and read through the wrapper; the negative order shows that the sign survives.
    native->SetSortingOrderAndLayer(-7, 0);
    EXPECT_EQ(renderer->get_sortingOrder(), -7);
    EXPECT_EQ(renderer->get_sortingLayerID(), 0);

    // A renderer without a mesh has zero-sized bounds: all zero, centre included.
    native->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(5, 6, 7));
    // The transform was moved to (5, 6, 7) so that a centre taken from its position would show up
    // as 5 in x.
    const TarvoEngine::Bounds bounds = renderer->get_bounds();
    EXPECT_EQ(bounds.m_Center.x, 0.0f);
    EXPECT_EQ(bounds.m_Extents.y, 0.0f);

    // Destroys the native object while the managed reference is still held. The reference itself
    // is not null, but any member call on it must now throw, with an empty message after the
    // colon.
    TarvoEngine::Object::DestroyImmediate(renderer);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { renderer->get_enabled(); }).get()), "NullReferenceException: ");
}

TEST_F(ManagedRenderers, SharedSlotsAndTheRenderersOwnCopies)
{
    MeshRenderer* native = nullptr;
    qv::Ref<TarvoEngine::Renderer> renderer = MakeRenderer(&native);
    // Starts from no slots at all: the shared getter must report none without creating anything,
    // while the own-material getter below has to create a slot.
    native->SetMaterialCount(0);
    EXPECT_TRUE(renderer->get_sharedMaterial().IsNull());
    qv::Ref<TarvoEngine::Material> made = Track(renderer->get_material());
    EXPECT_FALSE(made.IsNull()) << "a renderer without slots gets one with a material";
    // The built-in material that read made goes with the test too.
    if (Material* standard = GetDefaultStandardMaterial(); standard != GetCachedNativePointer(made.get()))
        Keep(standard);
    EXPECT_EQ(native->GetMaterialCount(), 1);

    qv::Ref<TarvoEngine::Material> rock = NewMaterial("Rock");
    // The shared setter stores the material itself, so reading it back gives the same object and
    // no copy.
    renderer->set_sharedMaterial(rock);
    EXPECT_EQ(renderer->get_sharedMaterial(), rock);
    // The first read of the renderer's own material clones Rock and puts the clone in the slot.
    // From then on the shared getter returns the clone as well, and a second read must not clone
    // again.
    qv::Ref<TarvoEngine::Material> copy = Track(renderer->get_material());
    EXPECT_NE(copy, rock);
    EXPECT_EQ(copy->get_name()->ToUtf8(), "Rock (Instance)");
    EXPECT_EQ(renderer->get_material(), copy) << "the same copy comes back";
    EXPECT_EQ(renderer->get_sharedMaterial(), copy);

    // Three slots: the single setters replace slot 0 and keep three.
    qv::Ref<TarvoEngine::Material> a = NewMaterial("A");
    qv::Ref<TarvoEngine::Material> b = NewMaterial("B");
    // The middle slot is deliberately null: it must survive the round trip as an empty slot and
    // not be skipped, which would shift B to index 1.
    renderer->set_sharedMaterials(Materials({a, nullptr, b}));
    MaterialArray shared = renderer->get_sharedMaterials();
    ASSERT_EQ(shared->Length(), 3);
    EXPECT_EQ(shared->Data()[0], a);
    EXPECT_TRUE(shared->Data()[1].IsNull());
    // Only slot 0 changes, so the slots go from A, none, B to B, none, B.
    renderer->set_material(b);
    EXPECT_EQ(native->GetMaterialCount(), 3);
    EXPECT_EQ(renderer->get_sharedMaterials()->Data()[0], b);

    // The array setter also sets the slot count, here from three down to two.
    renderer->set_materials(Materials({a, b}));
    // Reading the array makes a separate copy for each slot, and both need tracking. The second
    // read further down must return the same two objects, or every read would leave new copies
    // behind.
    MaterialArray own = renderer->get_materials();
    ASSERT_EQ(own->Length(), 2);
    Track(own->Data()[0]);
    Track(own->Data()[1]);
    EXPECT_NE(own->Data()[0], own->Data()[1]);
    EXPECT_NE(own->Data()[0], a);
    MaterialArray again = renderer->get_materials();
    EXPECT_EQ(again->Data()[0], own->Data()[0]);
    EXPECT_EQ(again->Data()[1], own->Data()[1]);

    // Both array setters refuse null with the same exception and message. Two slots must still be
    // there afterwards, so the check has to come before any resizing.
    for (bool toShared : {false, true})
    {
        EXPECT_EQ(ManagedExceptionText(qv::Catch(
                                           [&]
                                           {
                                               if (toShared)
                                                   renderer->set_sharedMaterials(nullptr);
                                               else
                                                   renderer->set_materials(nullptr);
                                           })
                                           .get()),
                  "NullReferenceException: material array is null");
    }
    EXPECT_EQ(native->GetMaterialCount(), 2) << "a refused array changes nothing";
    // An empty array is valid, unlike null, and removes all slots.
    renderer->set_sharedMaterials(Materials({}));
    EXPECT_EQ(renderer->get_sharedMaterials()->Length(), 0);
    // Setting a single material on a renderer without slots creates slot 0 even when the material
    // is null: the count is 1 and the slot reads as empty.
    renderer->set_sharedMaterial(nullptr);
    EXPECT_EQ(native->GetMaterialCount(), 1);
    EXPECT_TRUE(renderer->get_sharedMaterial().IsNull());
}

// Every LineRenderer member reaches its native with the managed values as given (the rules
// themselves are the native's: Tests/Runtime/Rendering/LineRendererTests.cpp).
TEST_F(ManagedRenderers, LineRendererMembersReachTheirNatives)
{
    GameObject* go = Make("Line");
    LineRenderer* native = static_cast<LineRenderer*>(AddComponent(*go, ::TypeOf<LineRenderer>()));
    native->ResetDefaults();
    qv::Ref<TarvoEngine::LineRenderer> line =
        qv::AsObject<TarvoEngine::LineRenderer>(GetOrCreateScriptingWrapper(native));
    ASSERT_FALSE(line.IsNull());

    // Both property names must drive the same native count, so the second setter uses a different
    // number to show that it took effect.
    line->set_positionCount(4);
    EXPECT_EQ(4, native->GetPositionCount());
    line->set_numPositions(3);
    EXPECT_EQ(3, native->GetPositionCount());
    // With three points, index 2 is the last valid one and index 3 the first refused. The refusal
    // is a console message and not an exception.
    line->SetPosition(2, TarvoEngine::Vector3{1.0f, 2.0f, 3.0f});
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), native->GetPosition(2));
    {
        ConsoleCapture console;
        line->SetPosition(3, TarvoEngine::Vector3{9.0f, 9.0f, 9.0f});
        EXPECT_TRUE(console.Contains("LineRenderer.SetPosition index out of bounds!"));
    }

    line->set_startWidth(2.0f);
    line->set_endWidth(0.5f);
    const AnimationCurve& width = native->GetParameters().widthCurve;
    // Asserted and not merely expected, since the key reads that follow need both keys: key 0
    // holds the start width and key 1 the end width.
    ASSERT_EQ(2, width.GetKeyCount());
    EXPECT_EQ(2.0f, width.GetKey(0).value);
    EXPECT_EQ(0.5f, width.GetKey(1).value);

    line->set_startColor(TarvoEngine::Color{1.0f, 0.5f, 0.0f, 1.0f});
    line->set_endColor(TarvoEngine::Color{0.0f, 0.0f, 1.0f, 0.25f});
    const Gradient& colors = native->GetParameters().colorGradient;
    // Gradient keys hold 8 bits per channel, so 0.5 * 255 = 127.5 is stored as 128 and reads back
    // as 128 / 255, about 0.502. Likewise 0.25 becomes 64 / 255.
    EXPECT_FLOAT_EQ(128.0f / 255.0f, colors.keys[0].g);
    EXPECT_EQ(1.0f, colors.keys[colors.numColorKeys - 1].b);
    // Colour and alpha keys share one array but are counted separately, so the last alpha is found
    // by the alpha count and the last colour by the colour count.
    EXPECT_FLOAT_EQ(64.0f / 255.0f, colors.keys[colors.numAlphaKeys - 1].a);

    line->set_useWorldSpace(false);
    EXPECT_FALSE(native->GetUseWorldSpace());
}

TEST_F(ManagedRenderers, RenderSettingsSkyboxesAndSortingLayersReadBackWhatWasSet)
{
    using TarvoEngine::RenderSettings;
    EXPECT_FALSE(RenderSettings::get_fog()) << "without the scene's settings: zero, and setters do nothing";
    // No settings object is installed yet, so this value must vanish; the getter returns zero and
    // not 0.5.
    RenderSettings::set_fogDensity(0.5f);
    EXPECT_EQ(RenderSettings::get_fogDensity(), 0.0f);
    EXPECT_TRUE(RenderSettings::get_skybox().IsNull());

    // The leading colons pick the native class, because the using declaration above makes the
    // plain name mean the managed one inside this test.
    auto* settings = static_cast<::RenderSettings*>(
        Object::Produce(::TypeOf<::RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    loose.push_back(settings->GetInstanceID());
    settings->ResetDefaults();
    // Makes the object the current scene settings until the test body ends. The scope ends before
    // the fixture is destroyed, so it does not outlast the fixture's members.
    ScopedManager slot(kRenderSettings, settings);
    RenderSettings::set_fog(true);
    RenderSettings::set_fogMode(TarvoEngine::FogMode::ExponentialSquared);
    RenderSettings::set_fogColor(TarvoEngine::Color{0.25f, 0.5f, 0.75f, 1.0f});
    RenderSettings::set_fogDensity(0.125f);
    RenderSettings::set_fogStartDistance(3.0f);
    RenderSettings::set_fogEndDistance(30.0f);
    RenderSettings::set_ambientLight(TarvoEngine::Color{0.1f, 0.2f, 0.3f, 1.0f});
    RenderSettings::set_haloStrength(0.75f);
    RenderSettings::set_flareStrength(2.0f);
    EXPECT_TRUE(RenderSettings::get_fog());
    EXPECT_EQ(RenderSettings::get_fogMode(), TarvoEngine::FogMode::ExponentialSquared);
    // Unlike the line's gradient keys, these colours come back equal to what was set, including
    // 0.1, 0.2 and 0.3 in the ambient light, so no rounding to 8 bits takes place.
    EXPECT_EQ(RenderSettings::get_fogColor(), (TarvoEngine::Color{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(settings->GetFogColor().g, 0.5f) << "stored in the scene's settings";
    EXPECT_EQ(RenderSettings::get_fogDensity(), 0.125f);
    EXPECT_EQ(RenderSettings::get_fogStartDistance(), 3.0f);
    EXPECT_EQ(RenderSettings::get_fogEndDistance(), 30.0f);
    EXPECT_EQ(RenderSettings::get_ambientLight(), (TarvoEngine::Color{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_EQ(RenderSettings::get_haloStrength(), 0.75f);
    EXPECT_EQ(RenderSettings::get_flareStrength(), 2.0f);

    qv::Ref<TarvoEngine::Material> sky = NewMaterial("Sky");
    RenderSettings::set_skybox(sky);
    EXPECT_EQ(RenderSettings::get_skybox(), sky);
    // Null is a valid value and clears the skybox. It also means the scene settings no longer
    // refer to this material when it is destroyed below.
    RenderSettings::set_skybox(nullptr);
    EXPECT_TRUE(RenderSettings::get_skybox().IsNull());

    GameObject* go = Make("Camera");
    auto* skybox = static_cast<::Skybox*>(AddComponent(*go, ::TypeOf<::Skybox>()));
    ASSERT_NE(skybox, nullptr);
    qv::Ref<TarvoEngine::Skybox> own = qv::AsObject<TarvoEngine::Skybox>(GetOrCreateScriptingWrapper(skybox));
    EXPECT_TRUE(own->get_material().IsNull());
    own->set_material(sky);
    EXPECT_EQ(own->get_material(), sky);
    // The skybox component is not told about the destruction; its getter has to notice that the
    // material is gone and return null.
    TarvoEngine::Object::DestroyImmediate(sky);
    EXPECT_TRUE(own->get_material().IsNull()) << "a destroyed material reads as none";

    EXPECT_EQ(TarvoEngine::SortingLayer::GetLayerValueFromID(0), 0);
    // An unknown ID gives the same 0 as the default layer, so callers cannot tell the two apart by
    // the value.
    EXPECT_EQ(TarvoEngine::SortingLayer::GetLayerValueFromID(123456), 0) << "an ID no layer has";

    // Gizmos draw nothing in a player and never fail.
    TarvoEngine::Gizmos::DrawLine(TarvoEngine::Vector3{}, TarvoEngine::Vector3{1, 1, 1});
    // There is nothing to compare for the gizmo calls; reaching the end of the test, even with a
    // null icon name, is the check.
    TarvoEngine::Gizmos::DrawWireSphere(TarvoEngine::Vector3{}, 2.0f);
    TarvoEngine::Gizmos::DrawIcon(TarvoEngine::Vector3{}, nullptr);
    TarvoEngine::Gizmos::set_color(TarvoEngine::Color{1, 0, 0, 1});
}

// The point count's old names do what positionCount does and are marked obsolete with their
// messages; a negative count logs and leaves no point.
TEST_F(ManagedRenderers, OldPointCountNamesAndANegativeCount)
{
    GameObject* go = Make("OldLine");
    LineRenderer* native = static_cast<LineRenderer*>(AddComponent(*go, ::TypeOf<LineRenderer>()));
    native->ResetDefaults();
    qv::Ref<TarvoEngine::LineRenderer> line =
        qv::AsObject<TarvoEngine::LineRenderer>(GetOrCreateScriptingWrapper(native));
    line->SetVertexCount(3);
    EXPECT_EQ(3, native->GetPositionCount());
    {
        ConsoleCapture console;
        // Starts from the three points set above, so the zero count afterwards shows that the
        // negative value cleared them and was not simply ignored.
        line->set_positionCount(-1);
        EXPECT_TRUE(console.Contains("LineRenderer.SetPositionsCount: Vertex count can't be set to negative value!"))
            << console.Text();
    }
    EXPECT_EQ(0, native->GetPositionCount());

    struct Case
    {
        const char* method;
        const char* message;
    };
    for (const Case c : {Case{"set_numPositions", "Use positionCount property (TarvoUpgradable) -> positionCount"},
                         Case{"SetVertexCount", "Use numPositions instead."}})
    {
        // Looked up by name and by a parameter count of 1, since both old names take a single
        // value.
        const qv::MethodInfo* method = qv::FindMethod(&TarvoEngine::LineRenderer::s_Type, c.method, 1);
        ASSERT_NE(method, nullptr) << c.method;
        // Exactly one attribute must be present before the first entry is read. Its type is
        // compared by the address of the type descriptor, its text character by character.
        ASSERT_EQ(method->attributeCount, 1u) << c.method;
        EXPECT_EQ(method->attributes[0].type, &System::ObsoleteAttribute::s_Type) << c.method;
        EXPECT_STREQ(method->attributes[0].text, c.message);
    }
    // The current name must carry no attribute, so that the obsolete mark is shown to belong to
    // the old names alone.
    EXPECT_EQ(qv::FindMethod(&TarvoEngine::LineRenderer::s_Type, "set_positionCount", 1)->attributeCount, 0u);
}
