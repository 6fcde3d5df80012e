/*
 * Makes a single pass over the target array in Start. The caption number is the array slot itself,
 * so a dead entry leaves a gap in the numbering instead of shifting the later captions.
 */
#include "Game/Scripts/Scene/IndexLabeller.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Platform/ClassLibrary/System/Text/Number.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::IndexLabeller, "", "IndexLabeller")
{
    t.Method<&IndexLabeller::Start>("Start", qv::kMethodAttrPrivate);
}

namespace Game
{
void IndexLabeller::Start()
{
    SceneUtil::SetActiveRecursively(get_gameObject(), true);
    GameDebug::Assert(!targets.IsNull(), System::String::FromUtf8(Names::kIndexLabellerNoTargets));
    // Tested again so that a null array ends the pass even when the assert returns.
    if (targets.IsNull())
        return;
    qv::Ref<System::String> prefix = System::String::FromUtf8(Names::kIndexLabellerPrefix);
    for (int32_t i = 0; i < targets->get_Length(); ++i)
    {
        qv::Ref<TarvoEngine::GameObject> target = (*targets)[i];
        if (!qv::IsLive(target.get()))
            continue;
        // The lookup comes before the target is switched on, so it is asked to include inactive
        // children.
        qv::Ref<LabelWidget> label = target->GetComponentInChildren<LabelWidget>(true);
        if (qv::IsLive(label.get()))
            label->SetText(System::String::Concat(prefix, System::Int32::ToString(i)));
        else
            GameDebug::AssertAndWarn(Names::kIndexLabellerNoLabel, target);
        SceneUtil::SetActiveRecursively(target, true);
    }
}
} // namespace Game
