/*
 * Maps text paths such as "ForceModule.x.scalar" to fields of a particle system, so that each can
 * be read or written as a float through a list and a position. A table entry joins a path, a kind
 * and a lambda that finds the field; a list object wraps each table, and kLists gathers the lists
 * for callers elsewhere. AddBindings registers each path with its list and position, and
 * GetFloatValue and SetFloatValue use the same positions. The kind alone picks the cast applied to
 * the untyped field pointer, so it has to match the field's real type.
 */
#include "Runtime/ParticleSystem/Bindings/ModulePropertyBindings.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

#include <cmath>

// A property's field in the system's modules or in its main settings.
#define TARVO_MODULE_FIELD(expr)                                                                                       \
    [](ParticleSystem& s) -> void* { return &(s.GetModules().expr); }
// Has the same shape as the module version but goes through GetSettings. Neither lambda captures
// anything and both return an untyped address, so entries of both sorts can share a table.
#define TARVO_SETTINGS_FIELD(expr)                                                                                     \
    [](ParticleSystem& s) -> void* { return &(s.GetSettings().expr); }

// The expression is pasted after GetModules(), so it is written as a member path such as
// forceModule.x. The compiler cannot check the kind against the member, because the lambda drops
// the type.
#define TARVO_PROPERTY(path, kind, expr)                                                                               \
    {                                                                                                                  \
        path, ParticlePropertyKind::kind, TARVO_MODULE_FIELD(expr)                                                     \
    }
// The eight channels of a MinMaxGradient's two colours.
#define TARVO_GRADIENT_CHANNELS(prefix, expr)                                                                          \
    TARVO_PROPERTY(prefix ".minColor.r", Float, expr.minColor.r),                                                      \
        TARVO_PROPERTY(prefix ".minColor.g", Float, expr.minColor.g),                                                  \
        TARVO_PROPERTY(prefix ".minColor.b", Float, expr.minColor.b),                                                  \
        TARVO_PROPERTY(prefix ".minColor.a", Float, expr.minColor.a),                                                  \
        TARVO_PROPERTY(prefix ".maxColor.r", Float, expr.maxColor.r),                                                  \
        TARVO_PROPERTY(prefix ".maxColor.g", Float, expr.maxColor.g),                                                  \
        TARVO_PROPERTY(prefix ".maxColor.b", Float, expr.maxColor.b),                                                  \
        TARVO_PROPERTY(prefix ".maxColor.a", Float, expr.maxColor.a)
// One field of the eight burst slots; no path reaches a ninth.
#define TARVO_BURST(k, field, kind)                                                                                    \
    TARVO_PROPERTY("EmissionModule.m_Bursts.Array.data[" #k "]." #field, kind, emissionModule.bursts[k].field)
// Expands one burst field for slots 0 to 7 in order, so each field takes eight positions in a row.
// For the time field, slot 3 gets the path "EmissionModule.m_Bursts.Array.data[3].time" and the
// field emissionModule.bursts[3].time.
#define TARVO_BURSTS(field, kind)                                                                                      \
    TARVO_BURST(0, field, kind), TARVO_BURST(1, field, kind), TARVO_BURST(2, field, kind),                             \
        TARVO_BURST(3, field, kind), TARVO_BURST(4, field, kind), TARVO_BURST(5, field, kind),                         \
        TARVO_BURST(6, field, kind), TARVO_BURST(7, field, kind)

namespace
{
// CurveScalar entries name the whole curve, not its scalar member, because a write also has to
// call Rebuild on the curve. The magnitude path has no ".scalar" ending and is still a curve: the
// kind decides, not the path text.
const ParticlePropertyDesc kClampVelocity[] = {
    TARVO_PROPERTY("ClampVelocityModule.enabled", Flag, clampVelocityModule.enabled),
    TARVO_PROPERTY("ClampVelocityModule.x.scalar", CurveScalar, clampVelocityModule.x),
    TARVO_PROPERTY("ClampVelocityModule.y.scalar", CurveScalar, clampVelocityModule.y),
    TARVO_PROPERTY("ClampVelocityModule.z.scalar", CurveScalar, clampVelocityModule.z),
    TARVO_PROPERTY("ClampVelocityModule.magnitude", CurveScalar, clampVelocityModule.magnitude),
    TARVO_PROPERTY("ClampVelocityModule.dampen", Float, clampVelocityModule.dampen),
};

// collidesWithDynamic and interiorCollisions are both bool fields and are read and written alike.
// They differ in the type they are registered with: FlagAsFloat registers as float, Flag as bool.
const ParticlePropertyDesc kCollision[] = {
    TARVO_PROPERTY("CollisionModule.enabled", Flag, collisionModule.enabled),
    TARVO_PROPERTY("CollisionModule.m_Dampen.scalar", CurveScalar, collisionModule.m_Dampen),
    TARVO_PROPERTY("CollisionModule.m_Bounce.scalar", CurveScalar, collisionModule.m_Bounce),
    TARVO_PROPERTY("CollisionModule.m_EnergyLossOnCollision.scalar", CurveScalar,
                   collisionModule.m_EnergyLossOnCollision),
    TARVO_PROPERTY("CollisionModule.minKillSpeed", Float, collisionModule.minKillSpeed),
    TARVO_PROPERTY("CollisionModule.maxKillSpeed", Float, collisionModule.maxKillSpeed),
    TARVO_PROPERTY("CollisionModule.collidesWithDynamic", FlagAsFloat, collisionModule.collidesWithDynamic),
    TARVO_PROPERTY("CollisionModule.interiorCollisions", Flag, collisionModule.interiorCollisions),
    TARVO_PROPERTY("CollisionModule.radiusScale", Float, collisionModule.radiusScale),
};

// The gradient macro yields eight entries, so positions run enabled 0, gradient 1 to 8, range.x 9
// and range.y 10. The two range ends are written independently, with no check that x stays below
// y.
const ParticlePropertyDesc kColorBySpeed[] = {
    TARVO_PROPERTY("ColorBySpeedModule.enabled", Flag, colorBySpeedModule.enabled),
    TARVO_GRADIENT_CHANNELS("ColorBySpeedModule.gradient", colorBySpeedModule.gradient),
    TARVO_PROPERTY("ColorBySpeedModule.range.x", Float, colorBySpeedModule.range.x),
    TARVO_PROPERTY("ColorBySpeedModule.range.y", Float, colorBySpeedModule.range.y),
};

// Colour channels are plain floats: a written 1.5 is stored as 1.5, with no clamping and no
// rebuild call.
const ParticlePropertyDesc kColor[] = {
    TARVO_PROPERTY("ColorModule.enabled", Flag, colorModule.enabled),
    TARVO_GRADIENT_CHANNELS("ColorModule.gradient", colorModule.gradient),
};

// Component c of vector v sits at position 1 + 4 * v + c, so vector1_2 is at 1 + 4 + 2 = 7. The
// channels of color0 follow at 9 to 16 and those of color1 at 17 to 24.
const ParticlePropertyDesc kCustomData[] = {
    TARVO_PROPERTY("CustomDataModule.enabled", Flag, customDataModule.enabled),
    TARVO_PROPERTY("CustomDataModule.vector0_0.scalar", CurveScalar, customDataModule.vector[0][0]),
    TARVO_PROPERTY("CustomDataModule.vector0_1.scalar", CurveScalar, customDataModule.vector[0][1]),
    TARVO_PROPERTY("CustomDataModule.vector0_2.scalar", CurveScalar, customDataModule.vector[0][2]),
    TARVO_PROPERTY("CustomDataModule.vector0_3.scalar", CurveScalar, customDataModule.vector[0][3]),
    TARVO_PROPERTY("CustomDataModule.vector1_0.scalar", CurveScalar, customDataModule.vector[1][0]),
    TARVO_PROPERTY("CustomDataModule.vector1_1.scalar", CurveScalar, customDataModule.vector[1][1]),
    TARVO_PROPERTY("CustomDataModule.vector1_2.scalar", CurveScalar, customDataModule.vector[1][2]),
    TARVO_PROPERTY("CustomDataModule.vector1_3.scalar", CurveScalar, customDataModule.vector[1][3]),
    TARVO_GRADIENT_CHANNELS("CustomDataModule.color0", customDataModule.color[0]),
    TARVO_GRADIENT_CHANNELS("CustomDataModule.color1", customDataModule.color[1]),
};

// The multiplier is stored as given, so zero and negative values reach the module unchanged.
const ParticlePropertyDesc kExternalForces[] = {
    TARVO_PROPERTY("ExternalForcesModule.enabled", Flag, externalForcesModule.enabled),
    TARVO_PROPERTY("ExternalForcesModule.multiplier", Float, externalForcesModule.multiplier),
};

// Bursts are grouped by field, not by slot: minCount starts at position 3, maxCount at 11, time at
// 19, cycleCount at 27 and repeatInterval at 35. The maxCount of slot 2 is thus at 11 + 2 = 13,
// and m_BurstCount comes last at 43.
const ParticlePropertyDesc kEmission[] = {
    TARVO_PROPERTY("EmissionModule.enabled", Flag, emissionModule.enabled),
    TARVO_PROPERTY("EmissionModule.rateOverTime.scalar", CurveScalar, emissionModule.rateOverTime),
    TARVO_PROPERTY("EmissionModule.rateOverDistance.scalar", CurveScalar, emissionModule.rateOverDistance),
    TARVO_BURSTS(minCount, UnsignedCount),
    TARVO_BURSTS(maxCount, UnsignedCount),
    TARVO_BURSTS(time, Float),
    TARVO_BURSTS(cycleCount, UnsignedCount),
    TARVO_BURSTS(repeatInterval, Float),
    // Stored as written (even -1); every use of the count clamps it to the eight slots.
    TARVO_PROPERTY("EmissionModule.m_BurstCount", SignedCount, emissionModule.m_BurstCount),
};

// Each axis is a curve of its own, so writing x calls Rebuild on x alone.
const ParticlePropertyDesc kForce[] = {
    TARVO_PROPERTY("ForceModule.enabled", Flag, forceModule.enabled),
    TARVO_PROPERTY("ForceModule.x.scalar", CurveScalar, forceModule.x),
    TARVO_PROPERTY("ForceModule.y.scalar", CurveScalar, forceModule.y),
    TARVO_PROPERTY("ForceModule.z.scalar", CurveScalar, forceModule.z),
    TARVO_PROPERTY("ForceModule.randomizePerFrame", Flag, forceModule.randomizePerFrame),
};

// The path is a literal, independent of the member expression. Renaming the member changes only
// the expression, while editing the path changes the key under which the property is registered.
const ParticlePropertyDesc kInheritVelocity[] = {
    TARVO_PROPERTY("InheritVelocityModule.enabled", Flag, inheritVelocityModule.enabled),
    TARVO_PROPERTY("InheritVelocityModule.m_Curve.scalar", CurveScalar, inheritVelocityModule.m_Curve),
};

// The first three are the main settings' (no module prefix).
const ParticlePropertyDesc kInitial[] = {
    {"looping", ParticlePropertyKind::Flag, TARVO_SETTINGS_FIELD(looping)},
    {"simulationSpeed", ParticlePropertyKind::Float, TARVO_SETTINGS_FIELD(simulationSpeed)},
    {"startDelay", ParticlePropertyKind::CurveScalar, TARVO_SETTINGS_FIELD(startDelay)},
    TARVO_PROPERTY("InitialModule.startLifetime.scalar", CurveScalar, initialModule.startLifetime),
    TARVO_PROPERTY("InitialModule.startSpeed.scalar", CurveScalar, initialModule.startSpeed),
    TARVO_PROPERTY("InitialModule.startSize.scalar", CurveScalar, initialModule.startSize),
    TARVO_PROPERTY("InitialModule.startSizeY.scalar", CurveScalar, initialModule.startSizeY),
    TARVO_PROPERTY("InitialModule.startSizeZ.scalar", CurveScalar, initialModule.startSizeZ),
    TARVO_PROPERTY("InitialModule.startRotationX.scalar", CurveScalar, initialModule.startRotationX),
    TARVO_PROPERTY("InitialModule.startRotationY.scalar", CurveScalar, initialModule.startRotationY),
    TARVO_PROPERTY("InitialModule.startRotation.scalar", CurveScalar, initialModule.startRotation),
    TARVO_GRADIENT_CHANNELS("InitialModule.startColor", initialModule.startColor),
    TARVO_PROPERTY("InitialModule.randomizeRotationDirection", Float, initialModule.randomizeRotationDirection),
    TARVO_PROPERTY("InitialModule.gravityModifier.scalar", CurveScalar, initialModule.gravityModifier),
};

// Three paths differ from the members they reach: useParticleColor sets color, sizeAffectsRange
// sets range and alphaAffectsIntensity sets intensity. The range and intensity members are
// switches; the curves are rangeCurve and intensityCurve.
const ParticlePropertyDesc kLights[] = {
    TARVO_PROPERTY("LightsModule.enabled", Flag, lightsModule.enabled),
    TARVO_PROPERTY("LightsModule.ratio", Float, lightsModule.ratio),
    TARVO_PROPERTY("LightsModule.randomDistribution", Flag, lightsModule.randomDistribution),
    TARVO_PROPERTY("LightsModule.useParticleColor", Flag, lightsModule.color),
    TARVO_PROPERTY("LightsModule.sizeAffectsRange", Flag, lightsModule.range),
    TARVO_PROPERTY("LightsModule.alphaAffectsIntensity", Flag, lightsModule.intensity),
    TARVO_PROPERTY("LightsModule.rangeCurve.scalar", CurveScalar, lightsModule.rangeCurve),
    TARVO_PROPERTY("LightsModule.intensityCurve.scalar", CurveScalar, lightsModule.intensityCurve),
};

// damping is the one FlagNonZero entry in these tables. Writing 0.0005 turns it on, while the same
// value written to a Flag such as enabled gives false.
const ParticlePropertyDesc kNoise[] = {
    TARVO_PROPERTY("NoiseModule.enabled", Flag, noiseModule.enabled),
    TARVO_PROPERTY("NoiseModule.strength.scalar", CurveScalar, noiseModule.strength),
    TARVO_PROPERTY("NoiseModule.strengthY.scalar", CurveScalar, noiseModule.strengthY),
    TARVO_PROPERTY("NoiseModule.strengthZ.scalar", CurveScalar, noiseModule.strengthZ),
    TARVO_PROPERTY("NoiseModule.frequency", Float, noiseModule.frequency),
    TARVO_PROPERTY("NoiseModule.damping", FlagNonZero, noiseModule.damping),
    TARVO_PROPERTY("NoiseModule.octaveMultiplier", Float, noiseModule.octaveMultiplier),
    TARVO_PROPERTY("NoiseModule.octaveScale", Float, noiseModule.octaveScale),
    TARVO_PROPERTY("NoiseModule.scrollSpeed.scalar", CurveScalar, noiseModule.scrollSpeed),
    TARVO_PROPERTY("NoiseModule.remap.scalar", CurveScalar, noiseModule.remap),
    TARVO_PROPERTY("NoiseModule.remapY.scalar", CurveScalar, noiseModule.remapY),
    TARVO_PROPERTY("NoiseModule.remapZ.scalar", CurveScalar, noiseModule.remapZ),
};

// The third curve is called "curve" in both path and member; there is no z path beside x and y.
const ParticlePropertyDesc kRotationBySpeed[] = {
    TARVO_PROPERTY("RotationBySpeedModule.enabled", Flag, rotationBySpeedModule.enabled),
    TARVO_PROPERTY("RotationBySpeedModule.x.scalar", CurveScalar, rotationBySpeedModule.x),
    TARVO_PROPERTY("RotationBySpeedModule.y.scalar", CurveScalar, rotationBySpeedModule.y),
    TARVO_PROPERTY("RotationBySpeedModule.curve.scalar", CurveScalar, rotationBySpeedModule.curve),
    TARVO_PROPERTY("RotationBySpeedModule.range.x", Float, rotationBySpeedModule.range.x),
    TARVO_PROPERTY("RotationBySpeedModule.range.y", Float, rotationBySpeedModule.range.y),
};

// Holds the entries of the by-speed table without the range, so enabled, x, y and curve have
// positions 0 to 3 in both.
const ParticlePropertyDesc kRotation[] = {
    TARVO_PROPERTY("RotationModule.enabled", Flag, rotationModule.enabled),
    TARVO_PROPERTY("RotationModule.x.scalar", CurveScalar, rotationModule.x),
    TARVO_PROPERTY("RotationModule.y.scalar", CurveScalar, rotationModule.y),
    TARVO_PROPERTY("RotationModule.curve.scalar", CurveScalar, rotationModule.curve),
};

// radius and arc are nested groups in which value and spread are plain floats and only speed is a
// curve. m_MeshMaterialIndex is a signed integer field, so a written 2.9 becomes 2 and -1 stays
// -1.
const ParticlePropertyDesc kShape[] = {
    TARVO_PROPERTY("ShapeModule.enabled", Flag, shapeModule.enabled),
    TARVO_PROPERTY("ShapeModule.radius.value", Float, shapeModule.radius.value),
    TARVO_PROPERTY("ShapeModule.radius.spread", Float, shapeModule.radius.spread),
    TARVO_PROPERTY("ShapeModule.radius.speed.scalar", CurveScalar, shapeModule.radius.speed),
    TARVO_PROPERTY("ShapeModule.angle", Float, shapeModule.angle),
    TARVO_PROPERTY("ShapeModule.length", Float, shapeModule.length),
    TARVO_PROPERTY("ShapeModule.boxX", Float, shapeModule.boxX),
    TARVO_PROPERTY("ShapeModule.boxY", Float, shapeModule.boxY),
    TARVO_PROPERTY("ShapeModule.boxZ", Float, shapeModule.boxZ),
    TARVO_PROPERTY("ShapeModule.arc.value", Float, shapeModule.arc.value),
    TARVO_PROPERTY("ShapeModule.arc.spread", Float, shapeModule.arc.spread),
    TARVO_PROPERTY("ShapeModule.arc.speed.scalar", CurveScalar, shapeModule.arc.speed),
    TARVO_PROPERTY("ShapeModule.m_MeshMaterialIndex", SignedCount, shapeModule.m_MeshMaterialIndex),
    TARVO_PROPERTY("ShapeModule.m_MeshNormalOffset", Float, shapeModule.m_MeshNormalOffset),
    TARVO_PROPERTY("ShapeModule.m_MeshScale", Float, shapeModule.m_MeshScale),
    TARVO_PROPERTY("ShapeModule.alignToDirection", Flag, shapeModule.alignToDirection),
    TARVO_PROPERTY("ShapeModule.randomDirectionAmount", Float, shapeModule.randomDirectionAmount),
    TARVO_PROPERTY("ShapeModule.sphericalDirectionAmount", Float, shapeModule.sphericalDirectionAmount),
    TARVO_PROPERTY("ShapeModule.m_UseMeshMaterialIndex", Flag, shapeModule.m_UseMeshMaterialIndex),
    TARVO_PROPERTY("ShapeModule.m_UseMeshColors", Flag, shapeModule.m_UseMeshColors),
};

// The curves sit in an array, and the paths name its elements unevenly: "curve" is element 0, "y"
// is element 1 and "z" is element 2.
const ParticlePropertyDesc kSizeBySpeed[] = {
    TARVO_PROPERTY("SizeBySpeedModule.enabled", Flag, sizeBySpeedModule.enabled),
    TARVO_PROPERTY("SizeBySpeedModule.curve.scalar", CurveScalar, sizeBySpeedModule.curves[0]),
    TARVO_PROPERTY("SizeBySpeedModule.y.scalar", CurveScalar, sizeBySpeedModule.curves[1]),
    TARVO_PROPERTY("SizeBySpeedModule.z.scalar", CurveScalar, sizeBySpeedModule.curves[2]),
    TARVO_PROPERTY("SizeBySpeedModule.range.x", Float, sizeBySpeedModule.range.x),
    TARVO_PROPERTY("SizeBySpeedModule.range.y", Float, sizeBySpeedModule.range.y),
};

// Uses the same naming as the by-speed table: a write to "SizeModule.y.scalar" lands in
// curves[1].scalar.
const ParticlePropertyDesc kSize[] = {
    TARVO_PROPERTY("SizeModule.enabled", Flag, sizeModule.enabled),
    TARVO_PROPERTY("SizeModule.curve.scalar", CurveScalar, sizeModule.curves[0]),
    TARVO_PROPERTY("SizeModule.y.scalar", CurveScalar, sizeModule.curves[1]),
    TARVO_PROPERTY("SizeModule.z.scalar", CurveScalar, sizeModule.curves[2]),
};

// Two gradients share this table with a curve between them: colorOverLifetime takes positions 8 to
// 15, widthOverTrail 16 and colorOverTrail 17 to 24. The last entry, colorOverTrail.maxColor.a, is
// therefore at 17 + 7 = 24.
const ParticlePropertyDesc kTrail[] = {
    TARVO_PROPERTY("TrailModule.enabled", Flag, trailModule.enabled),
    TARVO_PROPERTY("TrailModule.ratio", Float, trailModule.ratio),
    TARVO_PROPERTY("TrailModule.lifetime.scalar", CurveScalar, trailModule.lifetime),
    TARVO_PROPERTY("TrailModule.minVertexDistance", Float, trailModule.minVertexDistance),
    TARVO_PROPERTY("TrailModule.dieWithParticles", Flag, trailModule.dieWithParticles),
    TARVO_PROPERTY("TrailModule.sizeAffectsWidth", Flag, trailModule.sizeAffectsWidth),
    TARVO_PROPERTY("TrailModule.sizeAffectsLifetime", Flag, trailModule.sizeAffectsLifetime),
    TARVO_PROPERTY("TrailModule.inheritParticleColor", Flag, trailModule.inheritParticleColor),
    TARVO_GRADIENT_CHANNELS("TrailModule.colorOverLifetime", trailModule.colorOverLifetime),
    TARVO_PROPERTY("TrailModule.widthOverTrail.scalar", CurveScalar, trailModule.widthOverTrail),
    TARVO_GRADIENT_CHANNELS("TrailModule.colorOverTrail", trailModule.colorOverTrail),
};

// CollisionModule has a radiusScale too; the module prefix keeps the two paths apart.
const ParticlePropertyDesc kTrigger[] = {
    TARVO_PROPERTY("TriggerModule.enabled", Flag, triggerModule.enabled),
    TARVO_PROPERTY("TriggerModule.radiusScale", Float, triggerModule.radiusScale),
};

// Frames are curve scalars, not counts, so a fraction such as 2.5 is kept as written.
const ParticlePropertyDesc kUV[] = {
    TARVO_PROPERTY("UVModule.enabled", Flag, uvModule.enabled),
    TARVO_PROPERTY("UVModule.frameOverTime.scalar", CurveScalar, uvModule.frameOverTime),
    TARVO_PROPERTY("UVModule.startFrame.scalar", CurveScalar, uvModule.startFrame),
};

// Position 2 is y, so GetFloatValue with index 2 returns velocityModule.y.scalar.
const ParticlePropertyDesc kVelocity[] = {
    TARVO_PROPERTY("VelocityModule.enabled", Flag, velocityModule.enabled),
    TARVO_PROPERTY("VelocityModule.x.scalar", CurveScalar, velocityModule.x),
    TARVO_PROPERTY("VelocityModule.y.scalar", CurveScalar, velocityModule.y),
    TARVO_PROPERTY("VelocityModule.z.scalar", CurveScalar, velocityModule.z),
};

// Each list object gives its table an identity: the list's address plus a position names one
// property once AddBindings has run. The objects are static, so registered addresses stay valid
// while the program runs. Changing the order inside a table changes positions, so any position
// kept elsewhere would then name another property.
const ParticleModulePropertyList kClampVelocityModulePropertyBindings(kClampVelocity);
const ParticleModulePropertyList kCollisionModulePropertyBindings(kCollision);
const ParticleModulePropertyList kColorBySpeedModulePropertyBindings(kColorBySpeed);
const ParticleModulePropertyList kColorModulePropertyBindings(kColor);
const ParticleModulePropertyList kCustomDataModulePropertyBindings(kCustomData);
const ParticleModulePropertyList kExternalForcesModulePropertyBindings(kExternalForces);
const ParticleModulePropertyList kEmissionModulePropertyBindings(kEmission);
const ParticleModulePropertyList kForceModulePropertyBindings(kForce);
const ParticleModulePropertyList kInheritVelocityModulePropertyBindings(kInheritVelocity);
// The only list that reaches two owners: positions 0 to 2 resolve through GetSettings and 3 to 20
// through GetModules. Its startDelay path has no ".scalar" ending but is handled as a curve.
const ParticleModulePropertyList kInitialModulePropertyBindings(kInitial);
const ParticleModulePropertyList kLightsModulePropertyBindings(kLights);
const ParticleModulePropertyList kNoiseModulePropertyBindings(kNoise);
const ParticleModulePropertyList kRotationBySpeedModulePropertyBindings(kRotationBySpeed);
const ParticleModulePropertyList kRotationModulePropertyBindings(kRotation);
const ParticleModulePropertyList kShapeModulePropertyBindings(kShape);
const ParticleModulePropertyList kSizeBySpeedModulePropertyBindings(kSizeBySpeed);
const ParticleModulePropertyList kSizeModulePropertyBindings(kSize);
const ParticleModulePropertyList kTrailModulePropertyBindings(kTrail);
const ParticleModulePropertyList kTriggerModulePropertyBindings(kTrigger);
const ParticleModulePropertyList kUVModulePropertyBindings(kUV);
const ParticleModulePropertyList kVelocityModulePropertyBindings(kVelocity);

// The bound is a named constant, so too many entries would not compile, while too few would leave
// null pointers at the end. A new module needs a table, a list object, an entry here and a
// matching constant.
const ParticleModulePropertyList* const kLists[kParticleModulePropertyListCount] = {
    &kClampVelocityModulePropertyBindings,
    &kCollisionModulePropertyBindings,
    &kColorBySpeedModulePropertyBindings,
    &kColorModulePropertyBindings,
    &kCustomDataModulePropertyBindings,
    &kExternalForcesModulePropertyBindings,
    &kEmissionModulePropertyBindings,
    &kForceModulePropertyBindings,
    &kInheritVelocityModulePropertyBindings,
    &kInitialModulePropertyBindings,
    &kLightsModulePropertyBindings,
    &kNoiseModulePropertyBindings,
    &kRotationBySpeedModulePropertyBindings,
    &kRotationModulePropertyBindings,
    &kShapeModulePropertyBindings,
    &kSizeBySpeedModulePropertyBindings,
    &kSizeModulePropertyBindings,
    &kTrailModulePropertyBindings,
    &kTriggerModulePropertyBindings,
    &kUVModulePropertyBindings,
    &kVelocityModulePropertyBindings,
};

// The single-precision value nearest to 0.001 (bits 0x3A83126F).
constexpr float kFlagThreshold = 0.001f;
} // namespace

#undef TARVO_BURSTS
#undef TARVO_BURST
#undef TARVO_GRADIENT_CHANNELS
#undef TARVO_PROPERTY
#undef TARVO_SETTINGS_FIELD
#undef TARVO_MODULE_FIELD

// Returns the first element of a static array. The length is not passed along, so callers have to
// loop up to kParticleModulePropertyListCount, and they must not free the result.
const ParticleModulePropertyList* const* GetParticleModulePropertyLists()
{
    return kLists;
}

// Converts by dropping the fraction and limiting to the unsigned range: 2.9 gives 2, -1 gives 0
// and 5e9 gives 4294967295. The limits come first because casting a float whose value does not fit
// the integer type is undefined in C++.
uint32_t ParticlePropertyToUnsigned(float value)
{
    if (!(value > 0.0f)) // NaN too
        return 0;
    // The limit is 2^32 itself, as UINT32_MAX has no exact float. The largest float below it,
    // 4294967040, still fits the cast.
    if (value >= 4294967296.0f)
        return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

// The signed counterpart keeps negative values and truncates toward zero: 2.9 gives 2, -2.9 gives
// -2 and 3e9 gives INT32_MAX.
int32_t ParticlePropertyToSigned(float value)
{
    // NaN fails both range comparisons below and would reach the cast, so it is caught first.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Registers each path with this list and its position in the table. Only Flag and FlagNonZero
// register as bool; counts, curves and FlagAsFloat register as float, although their fields are
// not plain floats.
void ParticleModulePropertyList::AddBindings(ParticleSystemPropertyBinding& table) const
{
    for (int i = 0; i < m_Count; ++i)
    {
        const ParticlePropertyKind kind = m_Properties[i].kind;
        const bool isBool = kind == ParticlePropertyKind::Flag || kind == ParticlePropertyKind::FlagNonZero;
        table.Register(m_Properties[i].path, this, isBool ? TypeOf<bool>() : TypeOf<float>(), i);
    }
}

// Reads the field through the cast its kind selects. An index outside the table returns 0, which
// cannot be told apart from a property whose value is 0.
float ParticleModulePropertyList::GetFloatValue(ParticleSystem& system, int index) const
{
    if (index < 0 || index >= m_Count)
        return 0.0f;
    void* field = m_Properties[index].field(system);
    switch (m_Properties[index].kind)
    {
    case ParticlePropertyKind::Flag:
    case ParticlePropertyKind::FlagNonZero:
    case ParticlePropertyKind::FlagAsFloat:
        // Flags read back as exactly 1 or 0, whatever value was written: after writing 0.5 the
        // result is 1.
        return *static_cast<bool*>(field) ? 1.0f : 0.0f;
    case ParticlePropertyKind::CurveScalar:
        return static_cast<MinMaxCurve*>(field)->scalar;
    case ParticlePropertyKind::Float:
        return *static_cast<float*>(field);
    // A stored -1294967296 is read as 3000000000, the unsigned number with the same bits. Counts
    // above 2^24 may be rounded, since a float has 24 bits of precision.
    case ParticlePropertyKind::UnsignedCount:
        // Kept in signed storage with the stored form's bits.
        return static_cast<float>(static_cast<uint32_t>(*static_cast<int32_t*>(field)));
    case ParticlePropertyKind::SignedCount:
        return static_cast<float>(*static_cast<int32_t*>(field));
    }
    // Reached only if the kind has none of the values handled above.
    return 0.0f;
}

// Writes a float into the field after converting it for the kind. A bad index returns before the
// sync, so it costs no waiting and changes nothing.
void ParticleModulePropertyList::SetFloatValue(ParticleSystem& system, int index, float value) const
{
    if (index < 0 || index >= m_Count)
        return;
    // The sync comes before the field lookup, so both the address and the write belong to the
    // state after it.
    system.SyncJobs(true);
    void* field = m_Properties[index].field(system);
    switch (m_Properties[index].kind)
    {
    // The threshold applies on both sides of zero: 0.0005 and -0.0005 give false, 0.5 and -1 give
    // true. NaN fails both comparisons and gives false.
    case ParticlePropertyKind::Flag:
    case ParticlePropertyKind::FlagAsFloat:
        *static_cast<bool*>(field) = value > kFlagThreshold || value < -kFlagThreshold;
        break;
    // There is no tolerance here: anything but zero gives true. NaN does too, as it compares
    // unequal to zero.
    case ParticlePropertyKind::FlagNonZero:
        *static_cast<bool*>(field) = value != 0.0f;
        break;
    case ParticlePropertyKind::CurveScalar:
    {
        auto* curve = static_cast<MinMaxCurve*>(field);
        curve->scalar = value;
        // Has to follow the assignment, so that the rebuild works from the new scalar and not the
        // old one.
        curve->Rebuild();
        break;
    }
    case ParticlePropertyKind::Float:
        *static_cast<float*>(field) = value;
        break;
    // The value is limited as an unsigned number and its bits are kept in the signed field.
    // Writing 3000000000 stores -1294967296, which GetFloatValue turns back into 3000000000, while
    // writing -1 stores 0.
    case ParticlePropertyKind::UnsignedCount:
        *static_cast<int32_t*>(field) = static_cast<int32_t>(ParticlePropertyToUnsigned(value));
        break;
    // Negative values survive here, so a written -1 is stored and read back as -1.
    case ParticlePropertyKind::SignedCount:
        *static_cast<int32_t*>(field) = ParticlePropertyToSigned(value);
        break;
    }
}
