// Image effects as scripts meet them: a script's OnRenderImage joins its camera's filters (opaque
// or not by its attributes) and hears the wrappers of the textures; Graphics.Blit's refusals.
#include "Managed/TarvoEngine/Graphics.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <gtest/gtest.h>

using namespace QueryTest;

namespace
{
// The variable exists for its initialiser, which adds the graphics classes to the suite's list
// during static initialisation, before the tests run.
const bool s_GraphicsClasses = AddSuiteClassList(&RegisterGraphicsClasses);

// Keeps the order of the camera's list, so comparing the result checks the order of the filters as
// well as who is in it.
std::vector<Component*> FilterOwners(const Camera& camera, bool opaque)
{
    std::vector<Component*> owners;
    for (const ImageFilter& filter : camera.GetImageFilters(opaque))
        owners.push_back(filter.owner);
    return owners;
}
} // namespace

TEST_F(QueryFixture, AScriptsOnRenderImageJoinsItsCamerasFiltersAndHearsTheTextures)
{
    GameObject* go = Make("Camera");
    auto* camera = static_cast<Camera*>(::AddComponent(*go, ::TypeOf<Camera>()));
    ASSERT_NE(nullptr, camera);
    GameBehaviour* plain = AddScript(go, ImageEffect::s_Type);
    GameBehaviour* opaque = AddScript(go, OpaqueImageEffect::s_Type);
    // Each script must be in exactly one of the two lists; the comparison of whole vectors also
    // catches a script that joined both.
    ASSERT_EQ((std::vector<Component*>{plain}), FilterOwners(*camera, false));
    ASSERT_EQ((std::vector<Component*>{opaque}), FilterOwners(*camera, true));
    // The flag belongs to the single filter: the two scripts sit on the same camera and still
    // differ in it.
    EXPECT_FALSE(camera->GetImageFilters(false)[0].transformsToLDR);
    EXPECT_TRUE(camera->GetImageFilters(true)[0].transformsToLDR);

    auto* texture = Keep(static_cast<RenderTexture*>(
        Object::Produce(::TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault)));
    // The scripts log textures by name, so the name is what identifies this one in the calls
    // below.
    texture->SetName("Frame");
    // Drops whatever adding the scripts has logged, leaving only the two renders to compare.
    Calls().clear();
    const ImageFilter& filter = camera->GetImageFilters(false)[0];
    // A filter does not run by itself: the caller hands it its own owner, then source and
    // destination. A null texture reaches the script as null and is logged as "none", so the two
    // calls try it once on either side.
    filter.render(*filter.owner, texture, nullptr);
    const ImageFilter& opaqueFilter = camera->GetImageFilters(true)[0];
    opaqueFilter.render(*opaqueFilter.owner, nullptr, texture);
    EXPECT_EQ((std::vector<std::string>{"ImageEffect: Frame -> none", "OpaqueImageEffect: none -> Frame"}), Calls());

    // Leaving the update lists leaves the camera's filters; joining again comes back.
    plain->SetEnabled(false);
    EXPECT_TRUE(FilterOwners(*camera, false).empty());
    // Disabling one script must not touch the other list.
    EXPECT_EQ((std::vector<Component*>{opaque}), FilterOwners(*camera, true));
    plain->SetEnabled(true);
    EXPECT_EQ((std::vector<Component*>{plain}), FilterOwners(*camera, false));
    // A script on an object without a camera registers nowhere (and does not fail).
    AddScript(Make("Plain"), ImageEffect::s_Type);
    // The count is still the one script enabled again above.
    EXPECT_EQ(1u, camera->GetImageFilters(false).size());
}

// The reverse of the test above: the scripts are there first, so the camera has to collect them
// when it is added.
TEST_F(QueryFixture, ACameraAddedAfterItsScriptsRunsTheRunningOnesInExecutionOrder)
{
    GameObject* go = Make("Camera");
    GameBehaviour* plain = AddScript(go, ImageEffect::s_Type);
    GameBehaviour* early = AddScript(go, EarlyImageEffect::s_Type);
    GameBehaviour* off = AddScript(go, ImageEffect::s_Type);
    off->SetEnabled(false);
    // The order expected below rests on this value, so it is checked before the camera is added.
    ASSERT_EQ(-5, early->GetExecutionOrder());
    auto* camera = static_cast<Camera*>(::AddComponent(*go, ::TypeOf<Camera>()));
    ASSERT_NE(nullptr, camera);
    // The disabled one stays out; the earlier order runs first though it joined later.
    EXPECT_EQ((std::vector<Component*>{early, plain}), FilterOwners(*camera, false));
    Calls().clear();
    // Runs the filters in list order, so the log shows the order in which the scripts would see
    // the image.
    for (const ImageFilter& filter : camera->GetImageFilters(false))
        filter.render(*filter.owner, nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"EarlyImageEffect: none -> none", "ImageEffect: none -> none"}), Calls());
    // Enabled later, it joins after the equal order that was there first.
    off->SetEnabled(true);
    // It has the same type as the plain script and therefore the same execution order, so only the
    // time of joining separates the two.
    EXPECT_EQ((std::vector<Component*>{early, plain, off}), FilterOwners(*camera, false));
    // Loading again moves the filters in place, never doubles them.
    camera->OnAfterLoad(4);
    EXPECT_EQ((std::vector<Component*>{early, plain, off}), FilterOwners(*camera, false));
}

TEST_F(QueryFixture, BlitsRefuseAMissingMaterialBeforeMissingOffsets)
{
    const struct
    {
        // Held as a function so that the call happens inside qv::Catch, where its exception is
        // turned into text.
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[] {
             // The empty references carry a type, which selects the overload; bare nullptrs would
             // not say which one is meant.
             TarvoEngine::Graphics::Blit(nullptr, qv::Ref<TarvoEngine::RenderTexture>(),
                                         qv::Ref<TarvoEngine::Material>());
         },
         "ArgumentException: material is null"},
        {[] { TarvoEngine::Graphics::Blit(nullptr, qv::Ref<TarvoEngine::Material>(), 0); },
         "ArgumentException: material is null"},
        {[] { TarvoEngine::Graphics::BlitMultiTap(nullptr, nullptr, nullptr, nullptr); },
         "ArgumentException: material is null"},
    };
    // The BlitMultiTap case lacks both material and offsets, and its text names the material,
    // which fixes the order of the two checks.
    for (const auto& c : cases)
        EXPECT_EQ(c.text, ManagedExceptionText(qv::Catch(c.call).get()));

    // A bare shader is enough to make a material from, as the call below is refused for its
    // offsets.
    Shader* shader =
        Keep(static_cast<Shader*>(Object::Produce(::TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault)));
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    // With a real wrapper the material check passes, so the offsets, still null, are the next
    // thing refused. Source and destination are null as well and are not what the exception
    // complains about.
    qv::Ref<TarvoEngine::Material> managed = qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(material));
    EXPECT_EQ("ArgumentException: offsets is null",
              ManagedExceptionText(
                  qv::Catch([&] { TarvoEngine::Graphics::BlitMultiTap(nullptr, nullptr, managed, nullptr); }).get()));
}
