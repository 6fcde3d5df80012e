// The camera's image-filter lists: component order whatever the joining order, a filter that
// joins again moves instead of doubling, the opaque and normal lists kept apart, and the hooks
// through which components of a game object reach its camera.
#include "Runtime/Modules/ImageFilterHooks.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"

#include <vector>

namespace
{
void NoEffect(Component&, Object*, Object*) {}
void OtherEffect(Component&, Object*, Object*) {}

ImageFilter FilterOf(Component* owner, bool opaque = false, ImageFilterRenderFunction render = &NoEffect)
{
    ImageFilter filter;
    filter.owner = owner;
    filter.render = render;
    filter.opaque = opaque;
    return filter;
}

std::vector<Component*> Owners(const Camera& camera, bool opaque)
{
    std::vector<Component*> owners;
    for (const ImageFilter& filter : camera.GetImageFilters(opaque))
        owners.push_back(filter.owner);
    return owners;
}
} // namespace

TEST_F(CameraTest, ImageFiltersRunInComponentOrderWhateverOrderTheyJoin)
{
    Camera* camera = MakeCamera("Camera");
    GameObject& go = camera->GetGameObject();
    // Components 2, 3, 4 of the camera's game object; an owner elsewhere counts as -1.
    CameraCallbackRecorder* a = AddRecorder(*camera);
    CameraCallbackRecorder* b = AddRecorder(*camera);
    CameraCallbackRecorder* c = AddRecorder(*camera);
    Component* stranger = MakeObject("Elsewhere")->QueryTransform();
    ASSERT_EQ(2, go.GetComponentIndex(a));
    const struct
    {
        std::vector<Component*> joining;
        std::vector<Component*> order;
    } cases[] = {
        {{c, a, b}, {a, b, c}},
        {{b, c, a, stranger}, {stranger, a, b, c}},
        {{a, a, c}, {a, c}}, // joining again moves, never doubles
    };
    for (const auto& k : cases)
    {
        for (Component* owner : k.joining)
            camera->AddImageFilter(FilterOf(owner));
        EXPECT_EQ(k.order, Owners(*camera, false));
        EXPECT_TRUE(Owners(*camera, true).empty());
        for (Component* owner : k.order)
            camera->RemoveImageFilter(FilterOf(owner));
        EXPECT_FALSE(camera->HasImageFilters());
    }
}

TEST_F(CameraTest, OpaqueAndNormalFiltersAreKeptApartAndMatchedByOwnerAndFunction)
{
    Camera* camera = MakeCamera("Camera");
    CameraCallbackRecorder* a = AddRecorder(*camera);
    CameraCallbackRecorder* b = AddRecorder(*camera);
    camera->AddImageFilter(FilterOf(b, true));
    camera->AddImageFilter(FilterOf(a, false));
    camera->AddImageFilter(FilterOf(a, false, &OtherEffect));
    EXPECT_EQ((std::vector<Component*>{b}), Owners(*camera, true));
    EXPECT_EQ((std::vector<Component*>{a, a}), Owners(*camera, false));
    // Joining the other list moves the filter there.
    camera->AddImageFilter(FilterOf(b, false));
    EXPECT_TRUE(Owners(*camera, true).empty());
    EXPECT_EQ((std::vector<Component*>{a, a, b}), Owners(*camera, false));
    camera->RemoveImageFilter(FilterOf(a, false, &OtherEffect));
    EXPECT_EQ((std::vector<Component*>{a, b}), Owners(*camera, false));
    EXPECT_EQ(&NoEffect, camera->GetImageFilters(false)[0].render);
}

TEST_F(CameraTest, ComponentsReachTheirGameObjectsCameraThroughTheHooks)
{
    const ImageFilterHooks& hooks = GetImageFilterHooks();
    ASSERT_NE(nullptr, hooks.add) << "the graphics settings' class start-up installs them";
    Camera* camera = MakeCamera("Camera");
    CameraCallbackRecorder* owner = AddRecorder(*camera);
    hooks.add(camera->GetGameObject(), FilterOf(owner, true));
    EXPECT_EQ((std::vector<Component*>{owner}), Owners(*camera, true));
    // A game object without a camera: nothing happens.
    GameObject* plain = MakeObject("Plain");
    hooks.add(*plain, FilterOf(owner));
    hooks.remove(*plain, FilterOf(owner, true));
    EXPECT_EQ((std::vector<Component*>{owner}), Owners(*camera, true));
    hooks.remove(camera->GetGameObject(), FilterOf(owner, true));
    EXPECT_FALSE(camera->HasImageFilters());
}
