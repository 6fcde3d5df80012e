/*
 * Plays a sorted list of atlas sprite names on a sprite widget. RebuildSpriteList fills the list
 * from the atlas at Start and whenever the prefix changes; Update gathers game time and steps an
 * index through it. ShowFrame is the one place that changes the sprite, and playback stands still
 * while the list has fewer than two names.
 */
#include "Game/UI/Widgets/SpriteAnimation.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::SpriteAnimation, "", "SpriteAnimation")
{
    t.Method<&SpriteAnimation::get_Frames>("get_Frames");
    t.Method<&SpriteAnimation::get_FramesPerSecond>("get_FramesPerSecond");
    t.Method<&SpriteAnimation::set_FramesPerSecond>("set_FramesPerSecond");
    t.Method<&SpriteAnimation::get_NamePrefix>("get_NamePrefix");
    t.Method<&SpriteAnimation::set_NamePrefix>("set_NamePrefix");
    t.Method<&SpriteAnimation::get_Loop>("get_Loop");
    t.Method<&SpriteAnimation::set_Loop>("set_Loop");
    t.Method<&SpriteAnimation::get_IsPlaying>("get_IsPlaying");
    t.Method<&SpriteAnimation::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SpriteAnimation::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&SpriteAnimation::Restart>("Restart");
    t.Method<&SpriteAnimation::CompareNames>("CompareNames");
}

namespace Game
{
using System::String;

namespace
{
// The invariant culture's prefix test: the name's opening characters compare equal to the prefix.
bool BeginsWith(const qv::Ref<String>& name, const qv::Ref<String>& prefix)
{
    // The length test comes first so that Substring is not asked for more characters than the name
    // has.
    return !name.IsNull() && name->Length() >= prefix->Length() &&
           String::Compare(name->Substring(0, prefix->Length()), prefix, System::StringComparison::InvariantCulture) ==
               0;
}
} // namespace

int32_t SpriteAnimation::CompareNames(qv::Ref<String> a, qv::Ref<String> b)
{
    return String::Compare(a, b, System::StringComparison::InvariantCulture);
}

void SpriteAnimation::set_NamePrefix(qv::Ref<String> value)
{
    // An ordinal comparison, so a prefix that differs in its characters but sorts as equal still
    // causes a rebuild.
    if (String::CompareOrdinal(namePrefix, value) == 0)
        return;
    namePrefix = value;
    RebuildSpriteList();
}

void SpriteAnimation::Start()
{
    // Has to run before the check below, because it also looks up the sprite.
    RebuildSpriteList();
    if (qv::IsLive(sprite.get()) && qv::IsLive(sprite->get_Atlas().get()))
        return;
    GameDebug::Warn(
        String::Concat(GraphRuntimeLiterals::FlipBookNoAtlas(), SceneUtil::GetHierarchyName(get_gameObject())), this);
}

void SpriteAnimation::RebuildSpriteList()
{
    if (!qv::IsLive(sprite.get()))
        sprite = get_gameObject()->GetComponent<SpriteWidget>();
    // Cleared ahead of the early returns, so a missing sprite or atlas leaves an empty list, not
    // stale names.
    spriteNames->Clear();
    if (!qv::IsLive(sprite.get()))
        return;
    qv::Ref<WidgetAtlas> atlas = sprite->get_Atlas();
    if (!qv::IsLive(atlas.get()))
        return;
    qv::Ref<AtlasSpriteList> sprites = atlas->get_Sprites();
    if (sprites.IsNull())
        return;
    const bool everyName = String::IsNullOrEmpty(namePrefix);
    for (int32_t i = 0; i < sprites->get_Count(); ++i)
    {
        qv::Ref<AtlasSprite> entry = sprites->get_Item(i);
        if (!entry.IsNull() && !entry->name.IsNull() && (everyName || BeginsWith(entry->name, namePrefix)))
            spriteNames->Add(entry->name);
    }
    // One comparer is created on first use and shared by all instances through the static field.
    if (S().nameComparer.IsNull())
        S().nameComparer = qv::MakeDelegate<SpriteNameComparison, &SpriteAnimation::CompareNames>();
    // Names sort as text, so "walk10" comes before "walk2"; numbered frames need leading zeros to
    // play in order.
    spriteNames->Sort(S().nameComparer);
}

void SpriteAnimation::Update()
{
    // Leaving before the time is added keeps it from piling up while playback is stopped. The rate
    // test also guards the division below.
    if (!active || spriteNames->get_Count() < 2 || !TarvoEngine::Application::get_isPlaying() || framesPerSecond < 1)
        return;
    delta += TarvoEngine::Time::get_deltaTime();
    const float rate = 1.0f / float(framesPerSecond);
    // Frame times summing to the rate in exact numbers count as reaching it, so a rate that divides
    // the update rate advances evenly instead of one update early or late by rounding.
    if (delta <= rate * (1.0f - kRateTolerance))
        return;
    // The remainder carries over to keep the average rate. At 30 frames a second, an update of
    // 0.05 seconds shows one frame and keeps about 0.0167.
    delta = rate > 0.0f ? delta - rate : 0.0f;
    ++index;
    if (index < spriteNames->get_Count())
    {
        ShowFrame(index);
        return;
    }
    // Also reached when a rebuild left fewer names than the index. Without loop, playback stops
    // here with the index at 0 while the last shown sprite stays on screen.
    index = 0;
    active = loop;
    if (loop)
        ShowFrame(0);
}

void SpriteAnimation::Restart()
{
    active = true;
    index = 0;
    // The list may still be empty, and ShowFrame reads its entry without a range check.
    if (qv::IsLive(sprite.get()) && spriteNames->get_Count() > 0)
        ShowFrame(0);
}

void SpriteAnimation::ShowFrame(int32_t frame)
{
    if (!qv::IsLive(sprite.get()))
        return;
    sprite->set_SpriteName(spriteNames->get_Item(frame));
    // Follows the name change so that it works on the new frame's sprite.
    sprite->MakePixelPerfect();
}
} // namespace Game
