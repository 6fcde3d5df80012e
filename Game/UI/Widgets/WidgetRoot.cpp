/*
 * Rescales the root's transform from Update, so a changed screen height or style is picked up
 * without any event. GetActiveHeight chooses the virtual height for that scale and
 * PixelSizeAdjustmentFor makes the same choice as a ratio, so the two must change together. Awake
 * caches the transform Update needs and enters the root in the shared list that both Broadcast
 * overloads read; OnDestroy takes it out again.
 */
#include "Game/UI/Widgets/WidgetRoot.h"

#include "Game/UI/SceneUtil.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>
#include <limits>

QV_DEFINE_TYPE(Game::WidgetRoot, "", "WidgetRoot")
{
    t.Method<&WidgetRoot::GetActiveHeight>("GetActiveHeight");
    t.Method<&WidgetRoot::PixelSizeAdjustmentFor>("PixelSizeAdjustmentFor");
    t.Method<&WidgetRoot::GetPixelSizeAdjustment>("GetPixelSizeAdjustment");
    t.Method<&WidgetRoot::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&WidgetRoot::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&WidgetRoot::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&WidgetRoot::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::WidgetOrthoCamera, "", "WidgetOrthoCamera")
{
    t.Method<&WidgetOrthoCamera::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&WidgetOrthoCamera::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
int32_t WidgetRoot::GetActiveHeight()
{
    const int32_t h = std::max(2, TarvoEngine::Screen::get_height());
    if (scalingStyle == 1 || scalingStyle == 2)
        return manualHeight;
    // With the default limits 320 and 1536, a 240 pixel screen gives 320, 1080 stays 1080 and 2160
    // gives 1536.
    if (h < minimumHeight)
        return minimumHeight;
    return std::min(h, maximumHeight);
}

// The result is root units per screen pixel: with manualHeight 720, a 1440 pixel screen gives 0.5,
// so 100 pixels are 50 units. In style 0 a height within the limits needs no correction, hence the
// final 1.
float WidgetRoot::PixelSizeAdjustmentFor(int32_t height)
{
    const int32_t h = std::max(2, height);
    if (scalingStyle == 1 || scalingStyle == 2)
        return float(manualHeight) / float(h);
    if (h < minimumHeight)
        return float(minimumHeight) / float(h);
    if (h > maximumHeight)
        return float(maximumHeight) / float(h);
    return 1.0f;
}

float WidgetRoot::GetPixelSizeAdjustment()
{
    return PixelSizeAdjustmentFor(TarvoEngine::Screen::get_height());
}

float WidgetRoot::PixelSizeAdjustmentOf(qv::Ref<TarvoEngine::GameObject> gameObject)
{
    qv::Ref<WidgetRoot> root = SceneUtil::FindInParents<WidgetRoot>(gameObject);
    return qv::IsLive(root.get()) ? root->PixelSizeAdjustmentFor(TarvoEngine::Screen::get_height()) : 1.0f;
}

void WidgetRoot::Broadcast(qv::Ref<System::String> message)
{
    qv::Ref<qv::Array<qv::Ref<WidgetRoot>>> copy = S().roots->ToArray();
    for (int32_t i = 0; i < copy->Length(); ++i)
        if (qv::Ref<WidgetRoot> root = copy->Data()[i]; qv::IsLive(root.get()))
            root->get_gameObject()->BroadcastMessage(message, TarvoEngine::SendMessageOptions::DontRequireReceiver);
}

void WidgetRoot::Broadcast(qv::Ref<System::String> message, qv::Ref<System::Object> argument)
{
    if (argument.IsNull())
    {
        TarvoEngine::Debug::LogError(
            System::String::Concat(GraphRuntimeLiterals::RootBroadcastNullArgument(), message));
        return;
    }
    qv::Ref<qv::Array<qv::Ref<WidgetRoot>>> copy = S().roots->ToArray();
    for (int32_t i = 0; i < copy->Length(); ++i)
        if (qv::Ref<WidgetRoot> root = copy->Data()[i]; qv::IsLive(root.get()))
            root->get_gameObject()->BroadcastMessage(message, argument,
                                                     TarvoEngine::SendMessageOptions::DontRequireReceiver);
}

void WidgetRoot::Awake()
{
    cachedTransform = get_transform();
    S().roots->Add(this);
    // Folds the flag into scalingStyle before Start or Update scales, so the height methods have a
    // single field to test.
    if (legacyAutomatic)
    {
        scalingStyle = 0;
        legacyAutomatic = false;
    }
}

void WidgetRoot::Start()
{
    qv::Ref<WidgetOrthoCamera> ortho = get_gameObject()->GetComponentInChildren<WidgetOrthoCamera>();
    if (!qv::IsLive(ortho.get()))
    {
        Update();
        return;
    }
    TarvoEngine::Debug::LogWarning(GraphRuntimeLiterals::RootDisablesOrthoCamera(),
                                   qv::Ref<TarvoEngine::Object>(ortho));
    // Switched off before the size is set, as its own Update would write a pixel-based size over
    // the 1.
    ortho->set_enabled(false);
    if (qv::Ref<TarvoEngine::Camera> camera = ortho->get_gameObject()->GetComponent<TarvoEngine::Camera>();
        qv::IsLive(camera.get()))
        camera->set_orthographicSize(1.0f);
}

void WidgetRoot::Update()
{
    if (!qv::IsLive(cachedTransform.get()))
        return;
    const int32_t h = GetActiveHeight();
    // manualHeight comes back unchecked, so 0 or a negative value can arrive here; the scale then
    // stays as it was instead of becoming infinite or mirrored.
    if (h < 1)
        return;
    // An orthographic size of 1 shows 2 world units from bottom to top, so 720 units scaled by 2 /
    // 720 fill the view exactly if no parent is scaled.
    const float s = 2.0f / float(h);
    const TarvoEngine::Vector3 scale = cachedTransform->get_localScale();
    // The tolerance is the smallest positive float, so this is practically an equality test. A NaN
    // in the current scale fails the comparison and is overwritten.
    constexpr float kEpsilon = std::numeric_limits<float>::denorm_min();
    if (std::fabs(scale.x - s) <= kEpsilon && std::fabs(scale.y - s) <= kEpsilon && std::fabs(scale.z - s) <= kEpsilon)
        return;
    cachedTransform->set_localScale(TarvoEngine::Vector3{s, s, s});
}

void WidgetRoot::OnDestroy()
{
    S().roots->Remove(this);
}

void WidgetOrthoCamera::Start()
{
    camera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    cachedTransform = get_transform();
    if (qv::IsLive(camera.get()))
        camera->set_orthographic(true);
}

void WidgetOrthoCamera::Update()
{
    if (!qv::IsLive(camera.get()) || !qv::IsLive(cachedTransform.get()))
        return;
    const TarvoEngine::Rect r = camera->get_rect();
    const float h = float(TarvoEngine::Screen::get_height());
    // A full viewport on a 1080 pixel screen at scale 1 gives 540; one covering half the height
    // gives 270.
    const float size = (r.get_yMax() * h - r.get_yMin() * h) * 0.5f * cachedTransform->get_lossyScale().y;
    if (!TarvoEngine::Mathf::Approximately(camera->get_orthographicSize(), size))
        camera->set_orthographicSize(size);
}
} // namespace Game
