// The layout utility: one tree per script and per window, recorded on Layout events, laid out when
// the script's code for that event is done, and read back request by request afterwards.
#include "Managed/TarvoEngine/GUILayoutUtility.h"

#include "Managed/TarvoEngine/GUIContent.h"
#include "Managed/TarvoEngine/GUIStyle.h"

#include <string>

QV_DEFINE_TYPE(TarvoEngine::GUILayoutUtility, "TarvoEngine", "GUILayoutUtility") {}
// Managed name "GUILayoutUtility/LayoutCache".
QV_DEFINE_NESTED_TYPE(TarvoEngine::GUILayoutUtilityLayoutCache, TarvoEngine::GUILayoutUtility, "LayoutCache") {}

namespace TarvoEngine
{
namespace
{
void SetCurrent(const qv::Ref<GUILayoutUtilityLayoutCache>& cache)
{
    qv::Ref<GUILayoutUtilityLayoutCache> current = GUILayoutUtility::S().current;
    current->topLevel = cache->topLevel;
    current->layoutGroups = cache->layoutGroups;
    current->freeGroups = cache->freeGroups;
}

} // namespace

void GUILayoutUtilityLayoutCache::Constructor()
{
    topLevel = qv::New<GUILayoutGroup>();
    layoutGroups = qv::New<GUILayoutGroupStack>();
    layoutGroups->Push(topLevel);
    freeGroups = qv::New<GUILayoutGroup>();
}

void GUILayoutUtility::StaticConstructorBody(Statics& s)
{
    s.s_LayoutCaches = qv::New<LayoutCacheTable>();
    s.s_WindowLayoutCaches = qv::New<LayoutCacheTable>();
    s.current = qv::New<LayoutCache>();
}

qv::Ref<GUILayoutUtilityLayoutCache> GUILayoutUtility::SelectIDList(int32_t instanceID, bool isWindow)
{
    Statics& s = S();
    qv::Ref<LayoutCacheTable> table = isWindow ? s.s_WindowLayoutCaches : s.s_LayoutCaches;
    qv::Ref<LayoutCache> cache;
    if (!table->TryGetValue(instanceID, cache))
    {
        cache = qv::New<LayoutCache>();
        table->set_Item(instanceID, cache);
    }
    SetCurrent(cache);
    return cache;
}

void GUILayoutUtility::LayoutFreeGroup(qv::Ref<GUILayoutGroup> toplevel)
{
    qv::Ref<GUILayoutEntryList> areas = toplevel->entries;
    int32_t count = areas->Count();
    for (int32_t i = 0; i < count; ++i)
        LayoutSingleGroup(qv::Cast<GUILayoutGroup>((*areas)[i]));
    toplevel->ResetCursor();
}

void GUILayoutUtility::LayoutSingleGroup(qv::Ref<GUILayoutGroup> i)
{
    float givenMinWidth = i->minWidth;
    float givenMaxWidth = i->maxWidth;
    i->CalcWidth();
    i->SetHorizontal(i->rect.m_XMin, GUILayoutClamp(i->maxWidth, givenMinWidth, givenMaxWidth));
    float givenMinHeight = i->minHeight;
    float givenMaxHeight = i->maxHeight;
    i->CalcHeight();
    i->SetVertical(i->rect.m_YMin, GUILayoutClamp(i->maxHeight, givenMinHeight, givenMaxHeight));
}

qv::Ref<GUILayoutGroup> GUILayoutUtility::CreateGroupOfType(qv::Ref<System::Type> layoutType)
{
    const qv::TypeInfo* type = layoutType.IsNull() ? nullptr : layoutType->Class();
    if (type == nullptr || !type->HasParent(&GUILayoutGroup::s_Type))
        qv::ThrowArgument("CreateGroupOfType can only create types derived from GUILayoutGroup");
    qv::Ref<System::Object> group = qv::NewUninit(type);
    qv::RunConstructor(group);
    return qv::Cast<GUILayoutGroup>(group);
}

void GUILayoutUtility::EndLayoutGroup()
{
    Statics& s = S();
    qv::Ref<GUILayoutGroupStack> groups = s.current->layoutGroups;
    groups->Pop();
    s.current->topLevel = groups->Count() > 0 ? groups->Peek() : nullptr;
}

qv::Ref<GUIStyle> GUILayoutUtility::get_spaceStyle()
{
    Statics& s = S();
    if (s.s_SpaceStyle.IsNull())
        s.s_SpaceStyle = qv::New<GUIStyle>();
    s.s_SpaceStyle->set_stretchWidth(false);
    return s.s_SpaceStyle;
}
} // namespace TarvoEngine

// The statics generated from GUILayoutUtility.api.
#include "Managed/TarvoEngine/GUILayoutUtility.api.inc"
