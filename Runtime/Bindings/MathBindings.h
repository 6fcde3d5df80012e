#pragma once
// What the math and transform natives share.
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

// The engine's look rotation of (forward, up); failing that, the rotation turning z into forward;
// false (out untouched) when forward is not longer than 1e-5.
bool LookRotationOrTurnFromZ(const Vector3f& forward, const Vector3f& up, Quaternionf& out);
