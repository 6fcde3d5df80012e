/*
 * Keeps an object at a distance, offset, from the place it had in Awake, and works its position
 * out afresh from that distance. Advance lengthens the offset, StartReturn merely raises a flag,
 * and Update then winds the offset down to 0 and calls onReturned. Awake has to run before
 * anything that calls Place, which measures from startPosition.
 */
#include "Game/UI/Typewriter/CarriageFeed.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/UI/Typewriter/TypewriterReport.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_NESTED_DELEGATE(Game::CarriageFeedReturned, "", "ReturnedHandler", Game::CarriageFeed)
QV_DEFINE_TYPE(Game::CarriageFeed, "", Game::Names::kCarriageFeedClass)
{
    t.FieldAttr("offset", &SaveableAttribute::s_Type);
    t.Method<&CarriageFeed::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&CarriageFeed::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&CarriageFeed::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&CarriageFeed::Advance>("Advance");
    t.Method<&CarriageFeed::StartReturn>("StartReturn");
}

namespace Game
{
void CarriageFeed::Awake()
{
    startPosition = get_transform()->get_position();
}

void CarriageFeed::Start()
{
    // The negated test also catches NaN, which a plain "<= 0" would let through.
    if (!(returnSpeed > 0.0f) || !std::isfinite(returnSpeed))
        ReportTypewriterFault(this, Names::kCarriageBadReturnSpeed, false);
}

void CarriageFeed::Advance()
{
    offset += step;
    Place();
}

void CarriageFeed::StartReturn()
{
    // Even at offset 0 the return ends in the next Update, so onReturned still comes.
    returning = true;
    if (qv::IsLive(returnClip.get()))
        SoundPool::PlayClip(returnClip, nullptr, 1.0f);
}

void CarriageFeed::Update()
{
    if (returning)
    {
        // An unusable speed brings the carriage back in this frame: the typewriter never waits for ever.
        if (returnSpeed > 0.0f && std::isfinite(returnSpeed))
            offset -= returnSpeed * TarvoEngine::Time::get_deltaTime();
        else
            offset = 0.0f;
        // From offset 3 at speed 2 and 0.5 s frames the offset goes 2, 1, 0, and the third frame
        // ends the return.
        if (offset <= 0.0f)
        {
            offset = 0.0f;
            returning = false;
            // The flag and offset are settled first, so the handler may call Advance or
            // StartReturn; the Place below then shows the result.
            if (qv::Ref<ReturnedHandler> returned = onReturned; !returned.IsNull())
                returned->Invoke();
        }
    }
    Place();
}

void CarriageFeed::Place()
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // The direction is not normalised, so its length scales the travel: (2, 0, 0) with offset 3
    // moves 6 units.
    const TarvoEngine::Vector3 target = startPosition + (t->get_rotation() * direction) * offset;
    t->set_position(target);
}

void CarriageFeed::LoadState(qv::Ref<SavedState> state, int32_t version)
{
    SaveableBehaviour::LoadState(state, version);
    if (!std::isfinite(offset))
    {
        ReportTypewriterFault(this, Names::kCarriageBadOffset, true, state.IsNull() ? GetKey() : KeyOf(state));
        offset = 0.0f;
    }
    Place();
}
} // namespace Game
