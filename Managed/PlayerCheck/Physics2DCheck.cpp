/*
 * FixedUpdate counts physics steps and Update prints that count beside the body's height and
 * vertical velocity. The two counters are separate because the fixed step and the frame run at
 * different rates.
 */
#include "Managed/PlayerCheck/Physics2DCheck.h"

#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::Physics2DCheck, "PlayerCheck", "Physics2DCheck")
{
    t.Method<&Physics2DCheck::FixedUpdate>("FixedUpdate", qv::kMethodAttrPrivate);
    t.Method<&Physics2DCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void Physics2DCheck::FixedUpdate()
{
    // May run no times, once or several times between two Updates.
    ++m_FixedSteps;
}

void Physics2DCheck::Update()
{
    ++m_Frame;
    if (m_Frame == 1)
    {
        // The layer matrix through the scripting calls: one pair ignored, its mirror reads the
        // same, another pair untouched, and a layer out of range logs its error.
        TarvoEngine::Physics2D::IgnoreLayerCollision(8, 9);
        // The pair was set as 8, 9 and is read as 9, 8, so a symmetric matrix prints 1 and then 0.
        PrintToConsole("Physics2DCheck: layers 9 8 ignored %d 8 10 ignored %d\n",
                       TarvoEngine::Physics2D::GetIgnoreLayerCollision(9, 8) ? 1 : 0,
                       TarvoEngine::Physics2D::GetIgnoreLayerCollision(8, 10) ? 1 : 0);
        // Layers run from 0 to 31, so 32 is the first index outside; the result is dropped because
        // the call is made for its log line.
        TarvoEngine::Physics2D::GetIgnoreLayerCollision(32, 0);
        // Lifts the ignore again, so that the test leaves no changed pair behind for the rest of
        // the run.
        TarvoEngine::Physics2D::IgnoreLayerCollision(8, 9, false);
    }
    if (m_Body.IsNull())
        m_Body = get_gameObject()->GetComponent<TarvoEngine::Rigidbody2D>();
    // Without a body the velocity prints as 0, the same as for a body at rest.
    const float velocity = m_Body.IsNull() ? 0.0f : m_Body->get_velocity().y;
    PrintToConsole("Physics2DCheck: frame %d fixed steps %d y %.6f vy %.6f\n", static_cast<int>(m_Frame),
                   static_cast<int>(m_FixedSteps), static_cast<double>(get_transform()->get_position().y),
                   static_cast<double>(velocity));
}
} // namespace PlayerCheck
