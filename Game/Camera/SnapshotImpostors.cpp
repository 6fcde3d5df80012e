#include "Game/Camera/SnapshotImpostors.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Material.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <limits>

QV_DEFINE_TYPE(Game::AngleImpostorState, "", "AngleImpostorState") {}
QV_DEFINE_TYPE(Game::DistanceImpostorState, "", "DistanceImpostorState") {}
QV_DEFINE_TYPE_FULL(Game::ImpostorView, "", "ImpostorView", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE_FULL(Game::FaceImpostorView, "", "FaceImpostorView", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::AngleImpostor, "", "AngleImpostor")
{
    t.Method<&AngleImpostor::Disable>("Disable");
    t.Method<&AngleImpostor::Enable>("Enable");
    t.Method<&AngleImpostor::SetMaskFrozen>("SetMaskFrozen");
}
QV_DEFINE_TYPE(Game::FaceImpostor, "", "FaceImpostor")
{
    t.Method<&FaceImpostor::ResetView>("ResetView");
    t.Method<&FaceImpostor::OnFaceChanged>("OnFaceChanged", qv::kMethodAttrPrivate);
    t.Method<&FaceImpostor::OnLevelStateLoaded>("OnLevelStateLoaded", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::DistanceImpostor, "", "DistanceImpostor")
{
    t.Method<&DistanceImpostor::Enable>("Enable");
    t.Method<&DistanceImpostor::Disable>("Disable");
    t.Method<&DistanceImpostor::OnLevelStateLoaded>("OnLevelStateLoaded", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Camera;
using TarvoEngine::Renderer;
using TarvoEngine::Vector3;

namespace
{
// "<text><object name>", asserted (silent on the player's platform) and warned about.
void ReportImpostor(TarvoEngine::Component& self, const char* text)
{
    qv::Ref<TarvoEngine::GameObject> go = self.get_gameObject();
    qv::Ref<System::String> message = System::String::Concat(System::String::FromUtf8(text), go->get_name());
    GameDebug::AssertAndWarnWithContext(message, go);
}

// The blend change of one frame: a whole fade at once when the fade time is no usable length.
float BlendStep(float fadeTime)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative times.
    // With a usable time of 0.5 s and a frame of 0.02 s the step is 0.04, so a fade takes about 25
    // frames.
    if (!(fadeTime > 0.0f) || !std::isfinite(fadeTime))
        return 1.0f;
    const float step = TarvoEngine::Time::get_deltaTime() / fadeTime;
    // A tiny fade time can overflow the division to infinity; the fade then finishes in this
    // frame.
    return std::isfinite(step) ? step : 1.0f;
}

// The blend is stored before the renderer is checked, so a view whose renderer or material has
// gone still finishes its fade in the callers' bookkeeping. The property name may be null, in
// which case only the stored number changes.
void SetBlend(const qv::Ref<Renderer>& renderer, const qv::Ref<System::String>& property, float& blend, float b)
{
    blend = b;
    if (!qv::IsLive(renderer.get()))
        return;
    if (qv::Ref<TarvoEngine::Material> m = renderer->get_material(); qv::IsLive(m.get()) && !property.IsNull())
        m->SetFloat(property, b);
}

// The layer argument is a set of mask bits, not a layer index, and bits outside it are left alone.
// With mask 0111 and layer 0010, hiding gives 0101 and showing gives 0111 again.
void ApplyMask(const qv::Ref<Camera>& camera, int32_t layer, bool shown)
{
    if (!qv::IsLive(camera.get()))
        return;
    const int32_t mask = camera->get_cullingMask();
    camera->set_cullingMask(shown ? mask | layer : mask & ~layer);
}

// A fade time that is no usable length is bad scene data: warned about once, at start.
void CheckFadeTime(TarvoEngine::Component& self, float fadeTime)
{
    if (fadeTime > 0.0f && std::isfinite(fadeTime))
        return;
    qv::Ref<TarvoEngine::GameObject> go = self.get_gameObject();
    GameDebug::Warn(System::String::Concat(System::String::FromUtf8(Names::kImpostorBadFadeTime), go->get_name()), go);
}

// The camera is enabled only around the explicit render and ends up disabled whatever its state
// was before, so it does not go on rendering every frame by itself.
void RenderOnce(const qv::Ref<Camera>& camera)
{
    if (!qv::IsLive(camera.get()))
        return;
    camera->set_enabled(true);
    camera->Render();
    camera->set_enabled(false);
}
} // namespace

// ---- angle --------------------------------------------------------------------------------------

void AngleImpostor::Start()
{
    qv::Ref<TarvoEngine::SphereCollider> sphere = GetComponent<TarvoEngine::SphereCollider>();
    if (!qv::IsLive(sphere.get()))
    {
        ReportImpostor(*this, Names::kImpostorNoSphere);
        set_enabled(false);
        return;
    }
    if (!qv::IsLive(playerCamera.get()))
    {
        ReportImpostor(*this, Names::kImpostorNoCamera);
        set_enabled(false);
        return;
    }
    CheckFadeTime(*this, fadeTime);
    // Centre and radius are read once here, so later movement of the object is not followed. The
    // centre has to be set before the loop, which measures each view's direction from it.
    centre = get_transform()->TransformPoint(sphere->get_center());
    radius = sphere->get_radius();
    const int32_t n = views.IsNull() ? 0 : views->get_Length();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<ImpostorView> view = views->Data()[i];
        if (view.IsNull())
            continue;
        // Update and Activate use these parts without checking them again, so a view lacking one
        // must stay unusable. It is reported and left out, and the remaining views still work.
        view->usable = qv::IsLive(view->marker.get()) && qv::IsLive(view->snapshotCamera.get()) &&
                       qv::IsLive(view->impostorRenderer.get());
        if (!view->usable)
        {
            ReportImpostor(*this, Names::kImpostorBadView);
            continue;
        }
        view->snapshotCamera->set_enabled(false);
        view->impostorRenderer->set_enabled(false);
        SetBlend(view->impostorRenderer, view->blendProperty, view->blend, 0.0f);
        // Unit length makes the dot products in Update comparable between views, however far each
        // marker stands from the centre.
        view->direction = Vector3::Normalize(view->marker->get_position() - centre);
    }
    // Reached only when sphere and camera were found. After an early return the flag stays false,
    // so Update does nothing even if the component is enabled again.
    started = true;
}

// Makes a view current, or none when given null, in which case the real layer comes back. The
// previous view is not touched here: being no longer current, it is faded down by Update's loop. A
// view chosen again while still fading out starts over from 0 with a new snapshot.
void AngleImpostor::Activate(qv::Ref<ImpostorView> view)
{
    if (view.IsNull())
    {
        layerShown = true;
        currentView = nullptr;
        return;
    }
    // The snapshot is taken and the blend set to 0 before the renderer is switched on, so an old
    // picture does not show for a moment.
    RenderOnce(view->snapshotCamera);
    SetBlend(view->impostorRenderer, view->blendProperty, view->blend, 0.0f);
    view->impostorRenderer->set_enabled(true);
    currentView = view;
}

void AngleImpostor::Update()
{
    if (!started)
        return;
    const Vector3 offset = playerCamera->get_transform()->get_position() - centre;
    const float distance = offset.get_magnitude();
    // Strictly inside the sphere the real geometry is wanted. With radius 5, a distance of 4.9
    // drops the view, while exactly 5 counts as outside and selects one.
    if (radius > distance)
    {
        if (!currentView.IsNull())
        {
            layerShown = true;
            currentView = nullptr;
        }
    }
    else
    {
        // A camera at the centre of a sphere without radius has no direction: no view.
        qv::Ref<ImpostorView> best;
        if (distance > 0.0f && std::isfinite(distance))
        {
            const Vector3 dir = offset / distance;
            float bestDot = -std::numeric_limits<float>::infinity();
            for (int32_t i = 0, n = views.IsNull() ? 0 : views->get_Length(); i < n; ++i)
            {
                qv::Ref<ImpostorView> view = views->Data()[i];
                if (view.IsNull() || !view->usable)
                    continue;
                // The view whose marker lies closest in angle to the player wins. For a player
                // direction of (0.8, 0, 0.6), a view at (1, 0, 0) scores 0.8 and one at (0, 0, 1)
                // scores 0.6, so the first is taken. On a tie the earlier array entry stays.
                const float d = Vector3::Dot(dir, view->direction);
                if (d > bestDot)
                {
                    bestDot = d;
                    best = view;
                }
            }
        }
        // Acting only on a change means one snapshot per switch rather than one per frame. If no
        // usable view was found, best is null and the real layer returns.
        if (best.get() != currentView.get())
            Activate(best);
    }
    const float step = BlendStep(fadeTime);
    for (int32_t i = 0, n = views.IsNull() ? 0 : views->get_Length(); i < n; ++i)
    {
        qv::Ref<ImpostorView> view = views->Data()[i];
        if (view.IsNull() || !view->usable)
            continue;
        if (view.get() == currentView.get())
        {
            if (view->blend < 1.0f)
            {
                SetBlend(view->impostorRenderer, view->blendProperty, view->blend,
                         TarvoEngine::Mathf::Clamp01(view->blend + step));
                // The real layer is hidden only when the picture has reached full blend; hiding it
                // earlier would leave a half-transparent picture with nothing behind it.
                if (view->blend >= 1.0f)
                    layerShown = false;
            }
        }
        else if (view->blend > 0.0f)
        {
            SetBlend(view->impostorRenderer, view->blendProperty, view->blend,
                     TarvoEngine::Mathf::Clamp01(view->blend - step));
            if (view->blend <= 0.0f)
                view->impostorRenderer->set_enabled(false);
        }
    }
    // While the mask is frozen, fades and layerShown still advance; the camera receives the
    // current value in the first Update after the freeze ends.
    if (!maskFrozen)
        ApplyMask(playerCamera, layer.m_Mask, layerShown);
}

// Goes straight back to real geometry without a fade, and writes the mask even when it is frozen.
// Only the stored blends are cleared; the material value is set to 0 when Activate next picks the
// view.
void AngleImpostor::Disable()
{
    set_enabled(false);
    layerShown = true;
    currentView = nullptr;
    ApplyMask(playerCamera, layer.m_Mask, true);
    for (int32_t i = 0, n = views.IsNull() ? 0 : views->get_Length(); i < n; ++i)
    {
        qv::Ref<ImpostorView> view = views->Data()[i];
        if (view.IsNull())
            continue;
        if (qv::IsLive(view->impostorRenderer.get()))
            view->impostorRenderer->set_enabled(false);
        view->blend = 0.0f;
    }
}

void AngleImpostor::SaveState(qv::Ref<SavedState> state)
{
    qv::Ref<AngleImpostorState> record = qv::As<AngleImpostorState>(state);
    if (record.IsNull())
        return;
    record->enabled = get_enabled();
    // Visibility is read from the camera's actual mask, not from layerShown, so a frozen or
    // otherwise changed mask is saved as it stands. One set bit of the layer is enough to count as
    // visible.
    record->layerVisible = qv::IsLive(playerCamera.get()) && (playerCamera->get_cullingMask() & layer.m_Mask) != 0;
}

void AngleImpostor::LoadState(qv::Ref<SavedState> state, int32_t)
{
    qv::Ref<AngleImpostorState> record = qv::As<AngleImpostorState>(state);
    if (record.IsNull())
        return;
    if (record->enabled)
        Enable();
    else
        Disable();
    // Must follow the branch above, because Disable shows the layer and would otherwise override
    // the saved visibility.
    ApplyMask(playerCamera, layer.m_Mask, record->layerVisible);
}

// ---- face ---------------------------------------------------------------------------------------

void FaceImpostor::OnEnable()
{
    if (qv::Ref<GameController> controller = GameController::get_Instance(); qv::IsLive(controller.get()))
    {
        // The delegate is built once and reused, so OnDisable removes the same one that was added
        // here.
        if (faceHandler.IsNull())
            faceHandler = qv::MakeDelegate<FaceChangedHandler, &FaceImpostor::OnFaceChanged>(this);
        qv::CasUpdate(controller->faceChanged,
                      [&](qv::Ref<FaceChangedHandler> c) { return qv::Combine<FaceChangedHandler>(c, faceHandler); });
        // Remembering the hooked object lets OnDisable unhook from that one, even if the instance
        // has been replaced meanwhile.
        hookedController = controller;
    }
    if (qv::Ref<SaveManager> manager = SaveManager::get_Instance(); qv::IsLive(manager.get()))
    {
        if (loadedHandler.IsNull())
            loadedHandler = qv::MakeDelegate<SaveManager::Handler, &FaceImpostor::OnLevelStateLoaded>(this);
        manager->add_levelStateLoaded(loadedHandler);
        hookedManager = manager;
    }
}

void FaceImpostor::OnDisable()
{
    if (!hookedController.IsNull() && !faceHandler.IsNull())
        qv::CasUpdate(hookedController->faceChanged,
                      [&](qv::Ref<FaceChangedHandler> c) { return qv::Remove<FaceChangedHandler>(c, faceHandler); });
    if (!hookedManager.IsNull() && !loadedHandler.IsNull())
        hookedManager->remove_levelStateLoaded(loadedHandler);
    hookedController = nullptr;
    hookedManager = nullptr;
}

// Runs once, from Start or from the first face change, whichever comes first. A face event can
// arrive between OnEnable and Start; without this call it would find no usable view, and without
// the flag a later Start would switch off the picture just selected.
void FaceImpostor::Initialise()
{
    if (initialised)
        return;
    initialised = true;
    for (int32_t i = 0, n = views.IsNull() ? 0 : views->get_Length(); i < n; ++i)
    {
        qv::Ref<FaceImpostorView> view = views->Data()[i];
        if (view.IsNull())
            continue;
        view->usable = qv::IsLive(view->snapshotCamera.get()) && qv::IsLive(view->impostorRenderer.get());
        if (!view->usable)
        {
            ReportImpostor(*this, Names::kImpostorBadView);
            continue;
        }
        view->snapshotCamera->set_enabled(false);
        view->impostorRenderer->set_enabled(false);
        SetBlend(view->impostorRenderer, view->blendProperty, view->blend, 0.0f);
    }
}

void FaceImpostor::Start()
{
    CheckFadeTime(*this, fadeTime);
    Initialise();
}

// Changes only the bookkeeping: the next Update shows the layer again and begins to fade the
// pictures out.
void FaceImpostor::ResetView()
{
    currentView = nullptr;
    layerShown = true;
}

void FaceImpostor::OnFaceChanged(qv::Ref<Face> face)
{
    if (face.IsNull())
        return;
    Initialise();
    Select(face);
}

// The first usable view in array order that lists the face wins, so a face listed in two views
// belongs to the earlier one. Faces are compared by identity. Moving between two faces of the
// current view changes nothing and takes no new snapshot; a face that no view lists ends the
// current view.
void FaceImpostor::Select(qv::Ref<Face> face)
{
    for (int32_t i = 0, n = views.IsNull() ? 0 : views->get_Length(); i < n; ++i)
    {
        qv::Ref<FaceImpostorView> view = views->Data()[i];
        if (view.IsNull() || !view->usable || view->faces.IsNull())
            continue;
        for (int32_t k = 0; k < view->faces->get_Count(); ++k)
            if (view->faces->get_Item(k).get() == face.get())
            {
                if (view.get() != currentView.get())
                    Activate(view);
                return;
            }
    }
    if (!currentView.IsNull())
        ResetView();
}

void FaceImpostor::Activate(qv::Ref<FaceImpostorView> view)
{
    RenderOnce(view->snapshotCamera);
    view->impostorRenderer->set_enabled(true);
    for (int32_t i = 0, n = views.IsNull() ? 0 : views->get_Length(); i < n; ++i)
    {
        qv::Ref<FaceImpostorView> other = views->Data()[i];
        if (other.IsNull() || !other->usable)
            continue;
        // The incoming picture gets the higher queue so that it draws over the others, which stay
        // in place until it has faded in.
        if (qv::Ref<TarvoEngine::Material> m = other->impostorRenderer->get_material(); qv::IsLive(m.get()))
            m->set_renderQueue(other.get() == view.get() ? 3500 : 3000);
    }
    currentView = view;
}

void FaceImpostor::Update()
{
    // A time budget in seconds during which the current snapshot is taken again every frame. It
    // runs down only while a view is current and is not restarted on a switch: 0.5 s at 0.02 s a
    // frame gives about 25 extra renders, shared by all views.
    if (renderRepeatTime > 0.0f && !currentView.IsNull())
    {
        RenderOnce(currentView->snapshotCamera);
        renderRepeatTime -= TarvoEngine::Time::get_deltaTime();
    }
    const float step = BlendStep(fadeTime);
    // The others give way only once nothing is current or the current picture is fully shown.
    const bool othersFall = currentView.IsNull() || currentView->blend == 1.0f;
    for (int32_t i = 0, n = views.IsNull() ? 0 : views->get_Length(); i < n; ++i)
    {
        qv::Ref<FaceImpostorView> view = views->Data()[i];
        if (view.IsNull() || !view->usable)
            continue;
        if (view.get() == currentView.get())
        {
            if (view->blend < 1.0f)
            {
                SetBlend(view->impostorRenderer, view->blendProperty, view->blend,
                         TarvoEngine::Mathf::Clamp01(view->blend + step));
                if (view->blend >= 1.0f)
                    layerShown = false;
            }
        }
        else if (othersFall && view->blend > 0.0f)
        {
            SetBlend(view->impostorRenderer, view->blendProperty, view->blend,
                     TarvoEngine::Mathf::Clamp01(view->blend - step));
            if (view->blend <= 0.0f)
                view->impostorRenderer->set_enabled(false);
        }
    }
    // Written every frame, so a change made elsewhere to these layer bits lasts only until the
    // next Update.
    ApplyMask(playerCamera, layer.m_Mask, layerShown);
}

void FaceImpostor::OnLevelStateLoaded()
{
    // The current picture was taken before the load and may show the old state of the scene, so it
    // is rendered again.
    if (!currentView.IsNull())
        RenderOnce(currentView->snapshotCamera);
}

// ---- distance -----------------------------------------------------------------------------------

void DistanceImpostor::Start()
{
    // Comes before the checks, so a missing sphere or camera switches the component off whatever
    // the start flag says.
    set_enabled(startsEnabled);
    if (qv::IsLive(impostorRenderer.get()))
        impostorRenderer->set_enabled(false);
    sphere = GetComponent<TarvoEngine::SphereCollider>();
    if (!qv::IsLive(sphere.get()))
    {
        ReportImpostor(*this, Names::kImpostorNoSphere);
        set_enabled(false);
    }
    else if (!qv::IsLive(playerCamera.get()))
    {
        ReportImpostor(*this, Names::kImpostorNoCamera);
        set_enabled(false);
    }
    if (qv::Ref<SaveManager> manager = SaveManager::get_Instance(); qv::IsLive(manager.get()))
    {
        loadedHandler = qv::MakeDelegate<SaveManager::Handler, &DistanceImpostor::OnLevelStateLoaded>(this);
        // Stays hooked while the component is disabled and is removed in OnDestroy; the handler
        // itself checks whether the component is enabled.
        manager->add_levelStateLoaded(loadedHandler);
        hookedManager = manager;
    }
}

void DistanceImpostor::OnDestroy()
{
    if (!hookedManager.IsNull() && !loadedHandler.IsNull() && qv::IsLive(hookedManager.get()))
        hookedManager->remove_levelStateLoaded(loadedHandler);
    hookedManager = nullptr;
}

void DistanceImpostor::Update()
{
    if (!qv::IsLive(sphere.get()) || !qv::IsLive(playerCamera.get()))
        return;
    // Computed every frame, so the switching point follows a moving object.
    const Vector3 at = get_transform()->TransformPoint(sphere->get_center());
    const float distance = Vector3::Distance(playerCamera->get_transform()->get_position(), at);
    const float r = sphere->get_radius();
    // Acts only when the edge is crossed, with shown recording the side last applied. With radius
    // 10, the renderer replaces the layer at 10.1 and the layer returns at exactly 10.
    if (distance > r && !shown)
    {
        if (qv::IsLive(impostorRenderer.get()))
            impostorRenderer->set_enabled(true);
        ApplyMask(playerCamera, layer.m_Mask, false);
        shown = true;
    }
    else if (distance <= r && shown)
    {
        if (qv::IsLive(impostorRenderer.get()))
            impostorRenderer->set_enabled(false);
        ApplyMask(playerCamera, layer.m_Mask, true);
        shown = false;
    }
}

void DistanceImpostor::OnDisable()
{
    if (qv::IsLive(impostorRenderer.get()))
        impostorRenderer->set_enabled(false);
    ApplyMask(playerCamera, layer.m_Mask, true);
    // Clearing the flag makes the next Update after enabling treat a player outside the sphere as
    // a new crossing and switch again.
    shown = false;
}

// Update writes the mask only at a crossing, so a mask replaced during the load would otherwise
// stay until the player next crossed the edge.
void DistanceImpostor::OnLevelStateLoaded()
{
    if (get_enabled())
        ApplyMask(playerCamera, layer.m_Mask, !shown);
}

void DistanceImpostor::SaveState(qv::Ref<SavedState> state)
{
    if (qv::Ref<DistanceImpostorState> record = qv::As<DistanceImpostorState>(state); !record.IsNull())
        record->enabled = get_enabled();
}

void DistanceImpostor::LoadState(qv::Ref<SavedState> state, int32_t)
{
    qv::Ref<DistanceImpostorState> record = qv::As<DistanceImpostorState>(state);
    if (record.IsNull())
        return;
    set_enabled(record->enabled);
    // Loaded unshown: the real geometry, until the next Update decides.
    if (qv::IsLive(impostorRenderer.get()))
        impostorRenderer->set_enabled(false);
    ApplyMask(playerCamera, layer.m_Mask, true);
    shown = false;
}
} // namespace Game
