/*
 * Applies rotations to an object, either steadily over time or in answer to a drag. Spin's two
 * update callbacks share ApplyDelta, and the presence of a live rigid body decides which of them
 * acts. SpinWithMouse keeps no rotation state and turns its transform directly by each drag delta.
 */
#include "Game/UI/Widgets/Spin.h"

#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::Spin, "", "Spin")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Widgetry/Examples/Spin");
    t.Method<&Spin::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&Spin::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&Spin::FixedUpdate>("FixedUpdate", qv::kMethodAttrPrivate);
    t.Method<&Spin::ApplyDelta>("ApplyDelta");
}
QV_DEFINE_TYPE(Game::SpinWithMouse, "", "SpinWithMouse")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Widgetry/Examples/Spin With Mouse");
    t.Method<&SpinWithMouse::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SpinWithMouse::OnDrag>("OnDrag", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Quaternion;

void Spin::Start()
{
    cachedTransform = get_transform();
    cachedRigidbody = get_gameObject()->GetComponent<TarvoEngine::Rigidbody>();
}

void Spin::Update()
{
    // The opposite test in FixedUpdate makes sure that only one of the two callbacks turns the
    // object.
    if (!qv::IsLive(cachedRigidbody.get()))
        ApplyDelta(TarvoEngine::Time::get_deltaTime());
}

void Spin::FixedUpdate()
{
    if (qv::IsLive(cachedRigidbody.get()))
        ApplyDelta(TarvoEngine::Time::get_deltaTime());
}

void Spin::ApplyDelta(float seconds)
{
    // The default 0.1 turns a second over 0.02 seconds gives 0.1 x 0.02 x 360 = 0.72 degrees about
    // y.
    const Quaternion offset = Quaternion::Euler(rotationsPerSecond * (seconds * 360.0f));
    if (qv::IsLive(cachedRigidbody.get()))
    {
        cachedRigidbody->MoveRotation(cachedRigidbody->get_rotation() * offset);
        return;
    }
    // ApplyDelta is public and may be called before Start has filled the cache.
    if (!qv::IsLive(cachedTransform.get()))
        cachedTransform = get_transform();
    cachedTransform->set_rotation(cachedTransform->get_rotation() * offset);
}

void SpinWithMouse::Start()
{
    cachedTransform = get_transform();
}

void SpinWithMouse::OnDrag(TarvoEngine::Vector2 delta)
{
    if (qv::Ref<Pointer> pointer = WidgetEventCamera::S().activePointer; !pointer.IsNull())
        pointer->clickMode = ClickMode::Off;
    qv::Ref<TarvoEngine::Transform> turned = qv::IsLive(target.get()) ? target : cachedTransform;
    if (!qv::IsLive(turned.get()))
        turned = get_transform();
    // Multiplying on the left turns about the parent's axis, not the object's own tilted one. A
    // delta.x of 10 at speed 1 gives -5 degrees.
    turned->set_localRotation(Quaternion::Euler(0.0f, -0.5f * delta.x * speed, 0.0f) * turned->get_localRotation());
}
} // namespace Game
