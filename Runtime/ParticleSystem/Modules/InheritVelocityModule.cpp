#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"

#include <cmath>

InheritVelocityModule::InheritVelocityModule() : ParticleSystemModule(false), m_Mode(0)
{
    m_Curve.Reset(MinMaxCurveMode::Constant, 0.0f);
}

void InheritVelocityModule::Validate()
{
    if (m_Mode != static_cast<int32_t>(InheritVelocityMode::Initial) &&
        m_Mode != static_cast<int32_t>(InheritVelocityMode::Current))
        m_Mode = static_cast<int32_t>(InheritVelocityMode::Initial);
    m_Curve.scalar = std::fmin(std::fmax(m_Curve.scalar, -100000.0f), 100000.0f);
    m_Curve.Rebuild();
}
