#pragma once
// The solver's lowest level: fixed constants, the tuning block that the 2D physics settings
// rewrite at run time, the heap entry points (memory label Physics2D) and the log of the dump text.
// Single precision throughout.
#include <cstdint>

constexpr float b2_maxFloat = 3.4028235e38f;
constexpr float b2_epsilon = 1.1920929e-7f;
constexpr float b2_epsilonSquared = 1.4210855e-14f;
constexpr float b2_pi = 3.1415927f;
constexpr float b2_degreesToRadians = 0.017453292f;

// Fixed constants.
constexpr float b2_linearSlop = 0.005f;
constexpr float b2_angularSlop = 0.034906588f;
constexpr float b2_aabbExtension = 0.1f;
constexpr float b2_aabbMultiplier = 2.0f;
constexpr int32_t b2_maxPolygonVertices = 8;
constexpr int32_t b2_maxManifoldPoints = 2;
// Contacts of one time-of-impact island (bodies: twice as many), and events per contact and step
// beyond which a contact is skipped.
constexpr int32_t b2_maxTOIContacts = 32;
constexpr int32_t b2_maxSubSteps = 8;

// The tuning block: read at every use, so a change takes effect at the next collision test or
// step. Written only between steps, on the thread that steps the world.
extern float b2_polygonRadius;
extern float b2_velocityThreshold;
extern float b2_maxLinearCorrection;
extern float b2_maxAngularCorrection;
extern float b2_maxTranslation;
extern float b2_maxTranslationSquared;
extern float b2_maxRotation;
extern float b2_maxRotationSquared;
extern float b2_baumgarte;
extern float b2_toiBaumgarte;
extern float b2_timeToSleep;
extern float b2_linearSleepTolerance;
extern float b2_angularSleepTolerance;

// Labelled heap blocks (label Physics2D, alignment 16). Allocation failure is the engine
// allocator's to report; the solver does not test for null.
void* b2Alloc(int32_t size);
void b2Free(void* mem);

// Formatted text on the engine console, standard output unless hooked (the joint dump).
void b2Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
