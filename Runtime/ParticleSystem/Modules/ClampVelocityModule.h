#pragma once
// Limit velocity over lifetime. Its settings and kernels come later; until then the module is its base.
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

TARVO_PARTICLE_BASE_MODULE(ClampVelocityModule, false);
