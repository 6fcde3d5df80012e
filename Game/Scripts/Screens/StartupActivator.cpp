/*
 * Small behaviours that switch on whole object trees or report a setup value left empty.
 */
#include "Game/Scripts/Screens/StartupActivator.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PlainMenuScreen, "", "PlainMenuScreen")
{
    t.Method<&PlainMenuScreen::Show>("Show");
}
QV_DEFINE_TYPE(Game::StartupActivator, "", "StartupActivator")
{
    t.Method<&StartupActivator::Start>("Start", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::ObjectListHolder, "", "ObjectListHolder")
{
    t.Method<&ObjectListHolder::Awake>("Awake", qv::kMethodAttrPrivate);
}

namespace Game
{
void PlainMenuScreen::Show()
{
    SceneUtil::SetActiveRecursively(get_gameObject(), true);
}

void StartupActivator::Start()
{
    SceneUtil::SetActiveRecursively(get_gameObject(), true);
    if (!qv::IsLive(target.get()))
    {
        GameDebug::AssertAndWarn(Names::kStartupActivatorNoTarget, get_gameObject());
        return;
    }
    // Comes after the activation of its own tree, so a target inside that tree is simply activated
    // a second time.
    SceneUtil::SetActiveRecursively(target, true);
}

void ObjectListHolder::Awake()
{
    // A null list and an empty one are reported alike, and items starts as an empty array, so a
    // list nobody filled counts too. Nothing is replaced, so readers still have to cope with an
    // empty list.
    if (items.IsNull() || items->Length() == 0)
        GameDebug::AssertAndWarn(Names::kObjectListHolderEmpty, get_gameObject());
}
} // namespace Game
