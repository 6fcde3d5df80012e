/*
 * Applies one of two serializable layouts to the object it sits on. Start goes through
 * ApplyForDevice, which turns the small-screen flag into a profile index, and Apply copies that
 * profile's values to the transform, anchor and label. The values are absolute, not added to the
 * present ones, so applying a profile twice in a row gives the same layout as once.
 */
#include "Game/UI/LayoutByDevice.h"

#include "Game/Scripts/DeviceSettings.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/WidgetAnchor.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE_FULL(Game::LayoutByDeviceProfile, "", "Profile", &Game::LayoutByDevice::s_Type, 0u,
                    qv::kTypeAttrNestedPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::LayoutByDevice, "", "LayoutByDevice")
{
    t.Method<&LayoutByDevice::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LayoutByDevice::ApplyForDevice>("ApplyForDevice");
    t.Method<&LayoutByDevice::Apply>("Apply");
    t.Method<&LayoutByDevice::GetProfile>("GetProfile");
}

namespace Game
{
qv::Ref<LayoutProfileArray> NewLayoutProfiles()
{
    qv::Ref<LayoutProfileArray> list = LayoutProfileArray::New(2);
    // New array slots are null, so each gets its own profile object with the default values.
    for (int32_t i = 0; i < list->Length(); ++i)
        (*list)[i] = qv::New<LayoutByDeviceProfile>();
    return list;
}

void LayoutByDevice::ApplyForDevice()
{
    Apply(DeviceSettings::get_Instance()->SmallScreen ? kSmallScreen : kNormalScreen);
}

void LayoutByDevice::Apply(int32_t index)
{
    if (profiles.IsNull() || index < 0 || index >= profiles->Length())
        return;
    qv::Ref<Profile> profile = (*profiles)[index];
    if (profile.IsNull())
        return;
    qv::Ref<TarvoEngine::Transform> transform = get_transform();
    transform->set_localScale(profile->localScale);
    // An anchor places the object itself: only its offset and side change.
    if (qv::Ref<WidgetAnchor> anchor = GetComponent<WidgetAnchor>(); qv::IsLive(anchor.get()))
    {
        anchor->relativeOffset = profile->anchorOffset;
        // With -1 the anchor keeps its present side, which may be one set by an earlier Apply.
        if (profile->anchorSide != -1)
            anchor->side = static_cast<AnchorSide>(profile->anchorSide);
    }
    else
        transform->set_localPosition(profile->localPosition);
    // The label is looked up only for a positive size; at 0 the component search is left out too.
    if (profile->labelSize > 0)
        if (qv::Ref<LabelWidget> label = GetComponent<LabelWidget>(); qv::IsLive(label.get()))
            label->SetIntProperty(profile->labelSize);
}
} // namespace Game
