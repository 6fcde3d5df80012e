// The camera's image-filter lists: ascending execution order whatever the joining order (equal
// orders in joining order), a filter that joins again moves instead of doubling, the opaque and normal lists kept
// apart, and the hooks through which components of a game object reach its camera.
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Modules/ImageFilterHooks.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"

#include <vector>

namespace
{
void NoEffect(Component&, Object*, Object*) {}
void OtherEffect(Component&, Object*, Object*) {}

ImageFilter FilterOf(Component* owner, bool opaque = false, ImageFilterRenderFunction render = &NoEffect,
                     int32_t order = 0)
{
    ImageFilter filter;
    filter.owner = owner;
    filter.render = render;
    filter.opaque = opaque;
    filter.executionOrder = order;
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

TEST_F(CameraTest, ImageFiltersRunInAscendingExecutionOrderWhateverOrderTheyJoin)
{
    Camera* camera = MakeCamera("Camera");
    CameraCallbackRecorder* a = AddRecorder(*camera);
    CameraCallbackRecorder* b = AddRecorder(*camera);
    CameraCallbackRecorder* c = AddRecorder(*camera);
    // An owner elsewhere orders by its execution order like any other.
    Component* stranger = MakeObject("Elsewhere")->QueryTransform();
    struct Join
    {
        Component* owner;
        int32_t order;
    };
    const struct
    {
        std::vector<Join> joining;
        std::vector<Component*> order;
    } cases[] = {
        {{{a, 5}, {b, -3}, {c, 0}}, {b, c, a}},
        {{{c, 0}, {a, 0}, {b, 0}}, {c, a, b}}, // equal orders keep joining order
        {{{b, 2}, {stranger, -100}, {a, 2}, {c, 1}}, {stranger, c, b, a}},
        {{{a, 1}, {b, 4}, {a, 9}}, {b, a}}, // joining again moves, never doubles
        {{{c, 7}, {a, -1}, {b, 7}, {stranger, 7}}, {a, c, b, stranger}},
    };
    for (const auto& k : cases)
    {
        for (const Join& join : k.joining)
            camera->AddImageFilter(FilterOf(join.owner, false, &NoEffect, join.order));
        EXPECT_EQ(k.order, Owners(*camera, false));
        EXPECT_TRUE(Owners(*camera, true).empty());
        for (Component* owner : k.order)
            camera->RemoveImageFilter(FilterOf(owner));
        EXPECT_FALSE(camera->HasImageFilters());
    }
}

TEST_F(CameraTest, MatrixStateComesBackWithItsImplicitFlagsAndTheNonJitteredProjectionLastsOneFrame)
{
    Camera* camera = MakeCamera("Camera");
    camera->SetFieldOfView(60.0f);
    const Matrix4x4f computed = camera->GetProjectionMatrix();
    Camera::MatrixState saved;
    camera->SaveMatrixState(saved);
    EXPECT_TRUE(saved.implicitView && saved.implicitProjection && saved.implicitNonOblique);

    // A script's matrices, then the saved computed state back: a later change of the field of view
    // recomputes again, as it would not for an explicit projection.
    Matrix4x4f custom;
    custom.SetIdentity();
    custom.Get(0, 0) = 3.0f;
    camera->SetProjectionMatrix(custom);
    Matrix4x4f view;
    view.SetIdentity();
    view.Get(0, 3) = 7.0f;
    camera->SetWorldToCameraMatrix(view);
    Camera::MatrixState scripted;
    camera->SaveMatrixState(scripted);
    EXPECT_FALSE(scripted.implicitView || scripted.implicitProjection || scripted.implicitNonOblique);
    EXPECT_EQ(3.0f, scripted.projection.Get(0, 0));
    camera->RestoreMatrixState(saved);
    EXPECT_TRUE(camera->IsViewImplicit());
    EXPECT_EQ(0.0f, camera->GetWorldToCameraMatrix().Get(0, 3));
    EXPECT_EQ(computed.Get(1, 1), camera->GetProjectionMatrix().Get(1, 1));
    camera->SetFieldOfView(90.0f);
    EXPECT_NEAR(1.0f, camera->GetProjectionMatrix().Get(1, 1), 1e-5f); // cot(45 degrees)
    // The scripted state back: explicit matrices that a field-of-view change leaves alone, and a
    // world-to-clip built from them (restore marks it dirty).
    camera->RestoreMatrixState(scripted);
    camera->SetFieldOfView(30.0f);
    EXPECT_EQ(3.0f, camera->GetProjectionMatrix().Get(0, 0));
    EXPECT_EQ(21.0f, camera->GetWorldToClipMatrix().Get(0, 3));

    // The non-jittered projection answers only until the previous view-projection is stored.
    EXPECT_EQ(3.0f, camera->GetNonJitteredProjectionMatrix().Get(0, 0));
    Matrix4x4f unjittered;
    unjittered.SetIdentity();
    unjittered.Get(0, 0) = 5.0f;
    camera->SetNonJitteredProjectionMatrix(unjittered);
    EXPECT_EQ(5.0f, camera->GetNonJitteredProjectionMatrix().Get(0, 0));
    camera->UpdatePreviousViewProjection();
    EXPECT_EQ(3.0f, camera->GetNonJitteredProjectionMatrix().Get(0, 0));
}

TEST_F(CameraTest, TransparencySortComesFromTheGraphicsSettingsUnlessTheCameraKeepsItsOwn)
{
    auto* settings = static_cast<GraphicsSettings*>(
        Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    ScopedManager scope(kGraphicsSettings, settings);
    settings->m_TransparencySortMode = 3;
    settings->m_TransparencySortAxis = Vector3f(0.0f, 1.0f, 0.0f);
    Camera* camera = MakeCamera("Camera");
    camera->ResetDefaults();
    EXPECT_TRUE(camera->GetSortSettingsFromGraphicsSettings());
    settings->m_TransparencySortMode = 2;
    EXPECT_EQ(2, camera->GetTransparencySortMode());
    // Its own: the values copied at reset, or set since.
    camera->SetSortSettingsFromGraphicsSettings(false);
    EXPECT_EQ(3, camera->GetTransparencySortMode());
    EXPECT_EQ(1.0f, camera->GetTransparencySortAxis().y);
    camera->SetTransparencySortMode(1);
    EXPECT_EQ(1, camera->GetTransparencySortMode());
    DestroySingleObject(settings);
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
