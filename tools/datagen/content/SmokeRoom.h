#pragma once
// The smoke room: the first scene the player draws. One camera clearing to a solid colour, an
// unlit red cube in the middle, a lit grey sphere on the right (a directional light in its base
// pass, a point light in an additive pass; no ambient), a textured quad on the left whose centre
// texel is known, and two overlapping translucent quads at the top.
// Tests/Classes/PlayerEndToEnd.py (case smoke_room) checks pixels of these shapes.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Material;
class Mesh;
class Object;
class RenderTexture;
class Shader;

namespace SmokeRoom
{
constexpr uint8_t kClearColor[3] = {51, 77, 102};
constexpr uint8_t kCubeColor[3] = {255, 0, 0};
constexpr uint8_t kQuadCenterTexel[3] = {40, 200, 60};
constexpr float kFarQuadColor[4] = {0.0f, 0.0f, 1.0f, 0.5f};
constexpr float kNearQuadColor[4] = {1.0f, 1.0f, 0.0f, 0.5f};
// The vertex stage of the shaded surfaces (OpenGL ES 3): the object through tarvo_ObjectToWorld and
// tarvo_MatrixVP, its world normal passed on as "worldNormal". Literals, joined to a fragment stage.
#define TARVO_WORLD_NORMAL_VERTEX_ES3                                                                                  \
    "#ifdef VERTEX\n"                                                                                                  \
    "#version 300 es\n"                                                                                                \
    "uniform highp mat4 tarvo_ObjectToWorld;\n"                                                                        \
    "uniform highp mat4 tarvo_WorldToObject;\n"                                                                        \
    "uniform highp mat4 tarvo_MatrixVP;\n"                                                                             \
    "in highp vec4 in_POSITION0;\n"                                                                                    \
    "in highp vec3 in_NORMAL0;\n"                                                                                      \
    "out highp vec3 worldNormal;\n"                                                                                    \
    "void main() {\n"                                                                                                  \
    "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"                                       \
    "    worldNormal = in_NORMAL0 * mat3(tarvo_WorldToObject);\n"                                                      \
    "}\n"                                                                                                              \
    "#endif\n"
// The unlit shader's two programs: position only, the material's colour.
extern const char* const kUnlitEs3;
extern const char* const kUnlitEs2;

struct Content
{
    // Scene objects (game objects and their components), in writing order.
    std::vector<Object*> scene;
    // Assets of the shared file: meshes, the texture, materials, and the shaders, whose records
    // are written from `shaderBytes` (same order as `shaders`).
    std::vector<Object*> assets;
    std::vector<Object*> shaders;
    std::vector<std::vector<uint8_t>> shaderBytes;
    // The scene's first lightmap, when it has one (also among the assets).
    Object* lightmap = nullptr;
    // The scene's light probes, when it has them (also among the assets).
    Object* lightProbes = nullptr;
};

// False (with a message on stderr) when an object cannot be made. With `withMetal` the shaders
// also carry Metal programs; with `hostileMetal` three small cubes along the bottom follow whose
// shaders' Metal programs are broken: a vertex blob cut before its source, a fragment function
// with a construct outside the subset, a vertex constant buffer at bind index 31.
bool Build(Content& out, bool withMetal, bool hostileMetal = false);

// The built-in resources at work: a camera clearing to black, a white lit quad on the left that a
// spot light without a cookie lights (the default cookie bounds it to its cone), and on the right
// a quad whose shader compiles nowhere (drawn with the error shader). No ambient.
// Tests/Classes/PlayerEndToEnd.py (case builtin_resources) checks its pixels.
constexpr float kSpotCentre[2] = {-1.8f, 0.0f};
constexpr float kSpotDistance = 3.0f;
constexpr float kSpotAngleDegrees = 40.0f;
bool BuildBuiltinChecks(Content& out);

// A 64x64 render texture with 4 samples that an off-screen camera clears to kTargetClearColor,
// shown by the screen's camera (clearing black) on a quad 3 units wide in the middle.
// Tests/Classes/PlayerEndToEnd.py (case multisampled_target) checks the quad's colour.
constexpr uint8_t kTargetClearColor[3] = {40, 160, 220};
bool BuildMultisampledTarget(Content& out);
// The compute data's target: a `side` x `side` random-write render texture without depth, sampled
// by nearest texel, on a quad 2 units wide that an orthographic camera (clearing black) shows at
// 2 x 2 pixels a texel in the middle of a 240-pixel-high screen. Null (with a message) on failure.
// Tests/Classes/PlayerEndToEnd.py (case compute_kernels) checks the quad's pixels.
RenderTexture* BuildComputeTarget(Content& out, int side);

// Procedural materials of one package in the stand-in's format (its outputs 32 x 32, whole chains,
// sampled by nearest texel): five quads of 32 x 32 units in a row at x = -128 + 64 i, which an
// orthographic camera (clearing black) shows at one pixel a texel (on a 240-pixel-high screen):
// 0: behaviour 1, the gradient from kProceduralFrom to kProceduralTo; 1: behaviour 2 and 2:
// behaviour 3, baked texels (kProceduralBaked); 3: behaviour 4, value noise between the two colours
// (kProceduralCells cells, seed kProceduralSeed); 4: behaviour 1, animated at the update rate 42,
// the grey of its "$time" input.
// Tests/Classes/PlayerEndToEnd.py (case procedural) checks the quads' pixels.
constexpr int kProceduralSide = 32;
constexpr float kProceduralFrom[4] = {0.1f, 0.2f, 0.9f, 1.0f};
constexpr float kProceduralTo[4] = {0.8f, 0.6f, 0.0f, 1.0f};
constexpr float kProceduralCells = 5.0f;
constexpr int kProceduralSeed = 7;
// Baked texel (x, y) of quad 1 and 2, y counted from the first row stored.
inline void ProceduralBaked(int quad, int x, int y, uint8_t rgba[4])
{
    rgba[0] = uint8_t(quad == 1 ? x * 8 : 255 - x * 8);
    rgba[1] = uint8_t(quad == 1 ? y * 8 : 100);
    rgba[2] = uint8_t(quad == 1 ? 200 : y * 8);
    rgba[3] = 255;
}
bool BuildProcedural(Content& out);

// A camera clearing black before a white lit quad filling the screen, lit by `lightCount` equal
// white point lights `distance` in front of its centre. No ambient.
// Tests/Classes/PlayerEndToEnd.py (cases vertex_lights, point_falloff) checks its pixels.
bool BuildPointLights(Content& out, int lightCount, float distance, float range, float intensity);

// Shadows: an orthographic camera looking straight down (2 units half-height, up = +z) on a diffuse
// white floor (6 x 6 at y = 0, casting no shadow) with a unit box centred at (0, 0.5, 0), ambient
// 0.2, under one white light of intensity 1 with hard shadows: the sun travelling along
// (1, -1, 0) / sqrt(2), a spot at (0, 3, 0) pointing down with a 90 degree cone and range 10, or a
// point light of range 10 at (0, 3, 0).
// Tests/Classes/PlayerEndToEnd.py (case shadow_room) checks where the shadow falls.
constexpr float kShadowRoomAmbient = 0.2f;
// kSunOverRow: the sun over kShadowRowBoxCount unit boxes every kShadowRowBoxSpacing units along +z
// from the origin, on a floor 10 wide and as long as the row (from half a spacing before the first
// box), seen by a perspective camera at kShadowRowCameraPosition pitched down by
// kShadowRowCameraPitch; its receivers read the screen-space shadows (case shadow_cascades).
enum class ShadowRoomLight
{
    kSun,
    kSpot,
    kPoint,
    kSunOverRow,
    // The same view over kShadowFieldColumns x kShadowFieldRows boxes 2 units apart (the benchmarks').
    kSunOverField,
};
constexpr int kShadowFieldColumns = 25;
constexpr int kShadowFieldRows = 20;
bool BuildShadowRoom(Content& out, ShadowRoomLight light);
// The deferred room: Standard-surface boxes and spheres (the lit surface with its G-buffer pass)
// on a floor, lit by a directional light, three coloured point lights and a spot light with the
// default cookie, seen from above by a perspective camera on rendering path 3 clearing black; no
// ambient. Beside them a box of the lit surface without a G-buffer pass and a translucent unlit
// quad. The camera draws deferred where the device offers the path, forward elsewhere.
constexpr const char* kDeferredRoomShaderName = "DeferredRoom/Standard";
constexpr const char* kDeferredRoomForwardShaderName = "DeferredRoom/ForwardOnly";
constexpr const char* kDeferredRoomTranslucentShaderName = "DeferredRoom/Translucent";
// With `hostile` the sun's cookie size is infinite and the red point light's range NaN, as stored.
bool BuildDeferredRoom(Content& out, bool hostile = false);
// The built-in volume meshes the deferred lights and probes draw, by their local ID in the default
// resources: "icosphere.fbx" (10211, the icosahedron split once) and "icosahedron.fbx" (10212),
// both enclosing the unit sphere, "pyramid.fbx" (10213, apex at the origin, base -1..1 at z = 1)
// and "Cube.fbx" (10202, -0.5..0.5); front faces outward. Empty when a mesh cannot be made.
std::vector<std::pair<int64_t, Mesh*>> MakeVolumeMeshes();
// The room's cube, -0.5..0.5: four vertices of its own per face (24), normals outward.
Mesh* MakeUnitCube();
// "Hidden/Internal-StencilWrite", the lights' volume marks: the position alone, colour 0 (its
// states are the caller's). OpenGL ES 3 only.
constexpr const char* kStencilWriteShaderName = "Hidden/Internal-StencilWrite";
bool WriteStencilWriteShader(std::vector<uint8_t>& out);
constexpr int kShadowRowBoxCount = 8;
constexpr float kShadowRowBoxSpacing = 5.0f;
inline const Vector3f kShadowRowCameraPosition = Vector3f(1.0f, 4.0f, -6.0f);
constexpr float kShadowRowCameraPitch = 0.43633232f; // 25 degrees
constexpr float kShadowRowFieldOfView = 60.0f;
constexpr float kShadowRowFar = 60.0f;
// The screen-space collection shader of directional shadows (the graphics settings' built-in one),
// one pass per "ShadowmapFilter" value.
constexpr const char* kScreenSpaceShadowShaderName = "Hidden/Internal-ScreenSpaceShadows";
bool WriteScreenSpaceShadowShader(std::vector<uint8_t>& out);

// A camera clearing black before a green unlit quad 3 units wide whose only pass asks for soft
// vegetation. Tests/Classes/PlayerEndToEnd.py (case soft_vegetation) checks it.
bool BuildSoftVegetation(Content& out);

// A sphere 3 units wide under a six-sided sky of kSkyColor, whose shader
// shows the scene's default reflection ("tarvo_SpecCube0", decoded by "tarvo_SpecCube0_HDR"): a
// cube map of the sky colour stored as the sky's generated reflection.
// Tests/Classes/PlayerEndToEnd.py (case reflective_sphere) checks it.
constexpr uint8_t kSkyColor[3] = {60, 120, 200};
bool BuildReflectiveSphere(Content& out);

// A camera clearing black before a quad 3 units wide whose renderer has lightmap 0: a 1x1 RGBM
// lightmap of kLightmapTexel that its shader decodes with "tarvo_Lightmap_HDR". The lightmap is
// out.lightmap, for the lightmap settings. Tests/Classes/PlayerEndToEnd.py (case hdr_lightmap).
constexpr uint8_t kLightmapTexel[4] = {102, 51, 76, 102};
bool BuildHDRLightmap(Content& out);

// A camera clearing black before a quad filling the screen whose additive pass writes
// kScissorColor wherever it draws, lit by one point light (range kScissorRange) 1 unit before it:
// the additive draw covers the light's screen rectangle only.
// Tests/Classes/PlayerEndToEnd.py (case light_scissor) checks it.
constexpr uint8_t kScissorColor[3] = {0, 255, 0};
constexpr float kScissorRange = 1.5f;
bool BuildLightScissor(Content& out);

// A vertex-lit camera (rendering path 0) before a white quad filling the screen whose only pass is
// "Vertex", lit by a white point light of range 10 one unit before its centre.
// Tests/Classes/PlayerEndToEnd.py (case vertex_lit) checks it.
bool BuildVertexLit(Content& out);

// A vertex-lit camera before a quad 3 units wide whose renderer has lightmap 0 with scale (0.5, 1)
// and offset (0.5, 0): a 4x1 lightmap, two texels of kVertexLitLightmapLeft then two of
// kVertexLitLightmapRight (the out.lightmap), that its only pass ("VertexLMRGBM") shows through
// "tarvo_LightmapMatrix". Tests/Classes/PlayerEndToEnd.py (case vertex_lit_lightmap) checks it.
constexpr uint8_t kVertexLitLightmapLeft[3] = {200, 40, 40};
constexpr uint8_t kVertexLitLightmapRight[3] = {40, 200, 40};
bool BuildVertexLitLightmap(Content& out);

// A camera clearing black before a quad filling the screen whose shader shows the per-light
// keywords of its passes (kLightKeywordsBase where its base pass has both shadow-mask keywords,
// kLightKeywordsAdded added where a light's additive pass has neither), lit by a mixed directional
// light whose baked shadows are in channel 1 of the shadow mask and a realtime point light of range
// kScissorRange 1 unit before the quad. The lightmap settings must mix shadows (mode 1).
// Tests/Classes/PlayerEndToEnd.py (case light_keywords) checks it.
constexpr uint8_t kLightKeywordsBase[3] = {0, 255, 0};
constexpr uint8_t kLightKeywordsAdded[3] = {0, 0, 255};
bool BuildLightKeywords(Content& out);

// A camera clearing black before three white lit quads under a white mixed directional light
// facing them, inside light probes without light that each let kProbeOcclusion of the light
// through. At the current quality level's shadow distance kOcclusionBiasShadowDistance, with the
// lightmap settings' distance shadow mask (mode 2), the occlusion bias of a quad falls from 1
// within 4/5 of the distance to 0 beyond it: the near quad is lit in full, the middle one (18 units
// away) by kProbeOcclusion + 0.5, the far one by kProbeOcclusion alone.
// Tests/Classes/PlayerEndToEnd.py (case occlusion_bias) checks it.
constexpr float kProbeOcclusion = 0.25f;
constexpr float kOcclusionBiasShadowDistance = 20.0f;
struct OcclusionBiasQuad
{
    const char* name;
    Vector3f position;
    float size;
};
constexpr OcclusionBiasQuad kOcclusionBiasQuads[3] = {
    {"OcclusionBias.Near", Vector3f(-2.5f, 0.0f, 0.0f), 2.0f},
    {"OcclusionBias.Middle", Vector3f(0.0f, 0.0f, 12.0f), 4.0f},
    {"OcclusionBias.Far", Vector3f(9.0f, 0.0f, 24.0f), 6.0f},
};
bool BuildOcclusionBias(Content& out);

// A camera clearing black before a unit quad of kFallingQuadColor at (0, kFallingQuadStartY, 0)
// with a dynamic Rigidbody2D and no collider: it falls under the 2D settings' gravity. The quad's
// game object is scene[size - 5], its rigid body the last object.
// Tests/Classes/PlayerEndToEnd.py (case physics2d) checks its height.
constexpr uint8_t kFallingQuadColor[3] = {0, 255, 0};
constexpr float kFallingQuadStartY = 3.0f;
bool BuildFallingQuad(Content& out);

// A camera clearing black before three particle systems with fixed seeds: red alpha-blended
// billboards from a cone at 200 a second on the left, green cube particles on the right, blue
// trails (no particles drawn) above them, emitted to the right.
// Tests/Classes/PlayerEndToEnd.py (case particle_frame) checks its frame against a reference.
constexpr Vector3f kParticleBillboardsAt{-1.5f, -0.5f, 0.0f};
constexpr Vector3f kParticleMeshesAt{1.5f, -0.5f, 0.0f};
constexpr Vector3f kParticleTrailsAt{-1.0f, 1.5f, 0.0f};
bool BuildParticleScene(Content& out);

// The point-lit quad of BuildPointLights in grey (kParticleLightsFloorGrey) with no light of its
// own, and a system holding four resting particles in a sphere (radius kParticleLightsSpread)
// around kParticleLightsAt, each lit (`lit`: ratio 1, maxLights 4) by a copy of a disabled white
// point light (kParticleLightsRange, kParticleLightsIntensity); colour, range and intensity
// switches off. Tests/Classes/PlayerEndToEnd.py (case particle_extras) compares the floor with
// and without.
constexpr Vector3f kParticleLightsAt{0.0f, 0.0f, -1.2f};
constexpr float kParticleLightsSpread = 0.6f;
constexpr float kParticleLightsIntensity = 2.0f;
constexpr float kParticleLightsRange = 3.0f;
constexpr float kParticleLightsFloorGrey = 0.5f;
bool BuildParticleLights(Content& out, bool lit);

// The scene drawn alike on OpenGL ES and Metal: a camera clearing to kClearColor before a lit
// grey box under a sun (black ambient), a box tiling a mipmapped texture three times a face
// (trilinear, repeating), a tilted slab of the same texels anisotropic and clamped, two overlapping
// alpha-blended quads, orange particles with a fixed seed, and a quad showing a 32 x 32 4-sample
// render texture, into which an off-screen camera draws a turned red cube on
// kComparisonTargetLayer over kTargetClearColor (the variant adds a canvas with masked text over
// it). Tests/Classes/PlayerEndToEnd.py (case metal_comparison) compares the frames of both devices.
constexpr int kComparisonTargetLayer = 9;
// Steps small enough that two devices' levels of detail, a fraction apart, give the same bytes.
constexpr uint8_t kComparisonLevelBase[3] = {200, 120, 60};
constexpr uint8_t kComparisonLevelStep[3] = {0, 6, 12};
bool BuildMetalComparison(Content& out);

// A unit unlit cube of kCubeColor at the origin before two cameras kCutsceneCameraDistance units
// in front of it, both facing +z: the main camera (scene[0..2]) clearing black, and the track
// camera (scene[3..5]) clearing kCutsceneTrackClearColor, which the cutscene moves.
// Tests/Classes/PlayerEndToEnd.py (case cutscene) checks the cube's place in its frames.
constexpr float kCutsceneCameraDistance = 10.0f;
constexpr uint8_t kCutsceneTrackClearColor[3] = {0, 0, 128};
bool BuildCutsceneRoom(Content& out);

// A graph check's room (the node-* variants): the main camera (scene[0..2]) kNodeCheckCameraDistance
// units before the origin facing +z, clearing black, and a unit unlit cube of kCubeColor at the
// origin (game object, transform, mesh filter, renderer from scene[3]) that the check graph moves.
constexpr float kNodeCheckCameraDistance = 10.0f;
bool BuildNodeCheckRoom(Content& out, const char* cameraName, const char* cubeName);

// The value nodes check's room, kValueNodesRoomX along x (clear of the default data's box): the
// main camera (scene[0..2]) kValueNodesCameraHeight up and kNodeCheckCameraDistance before it facing
// +z, clearing black; a grey 10 x 1 x 10 floor box with its collider, its top at y 0; and a red unit
// ball with a sphere collider and a rigid body (mass 1, gravity) at y kValueNodesBallStart, its game
// object at scene[ball] and its components after it.
constexpr float kValueNodesRoomX = 20.0f;
constexpr float kValueNodesCameraHeight = 1.5f;
constexpr float kValueNodesBallStart = 0.5f;
bool BuildValueNodesRoom(Content& out, const char* cameraName, const char* floorName, const char* ballName,
                         size_t& ball);

// The move and ray check's room, kMoveRayRoomX along x (clear of the default data's box): the main
// camera (scene[0..2]) at the room's origin facing +z, clearing black; box A (grey, layer 0) at z 10
// and box B (blue, layer kMoveRayBoxBLayer) at z 5, unit unlit cubes with box colliders; and the red
// unit cube without a collider at kMoveRayCubeStart, off the camera's axis, that the check moves.
constexpr float kMoveRayRoomX = 40.0f;
constexpr uint32_t kMoveRayBoxBLayer = 8;
constexpr float kMoveRayCubeStart[3] = {kMoveRayRoomX - 1.0f, 2.0f, 8.0f};
bool BuildMoveRayRoom(Content& out, const char* cameraName, const char* boxAName, const char* boxBName,
                      const char* cubeName);

// The utility check's room, Game::kUtilityCheckRoomX along x (clear of the default data's box): the
// main camera (scene[0..2]) Game::kUtilityCheckCameraDistance before the room's origin facing +z,
// clearing black; a blue quad of alpha 0.5 (kUtilityQuadAt, kUtilityQuadSize) whose cutout material
// (_Cutoff 0.7) hides it until the graph lowers the cutoff, tinted by the scene's linear fog at its
// view depth; and the 2D box's object kUtilityBoxOffset along x from the origin (no 2D collider: the
// player has no concrete one).
constexpr float kUtilityQuadAt[3] = {0.0f, 3.0f, 5.0f};
constexpr float kUtilityQuadSize[2] = {8.0f, 2.0f};
constexpr float kUtilityBoxOffset = 5.0f;
bool BuildUtilityRoom(Content& out, const char* cameraName, const char* quadName, const char* boxName);
// The vertex colour, alpha blended, in the transparent queue (the particles' and the line node's).
GlslShaderForTools VertexColourShader(const char* name);

// The game room's shapes: the main camera (scene[0..2]) kGameRoomCameraDistance units before the
// origin facing +z, clearing black, and three unlit unit cubes with box colliders (game object,
// transform, mesh filter, renderer, collider each, from scene[3]): the first face's red cube at the
// origin, the second face's blue cube at kGameRoomSecondFaceAt, the green button at kGameRoomButtonAt.
// Tests/Classes/PlayerEndToEnd.py (case game_room) checks their places in its frames. With `lit`
// the cubes' shader is the forward lit one instead (for rooms with a light, AddRoomLight), with a
// shadow-caster pass that draws them into the camera's depth texture.
constexpr float kGameRoomCameraDistance = 10.0f;
constexpr Vector3f kGameRoomSecondFaceAt{3.0f, 0.0f, 0.0f};
constexpr Vector3f kGameRoomButtonAt{-3.0f, 0.0f, 0.0f};
bool BuildGameRoom(Content& out, bool lit = false);

// The light a room the player goes through is drawn in (the data is in gamma space, so a lit
// surface of albedo c reads c x (ambient + intensity x max(n . l, 0)), clamped to 1): a flat grey
// ambient and a white sun whose rotation is `sunEulerDegrees` (it shines along its +z).
struct RoomLight
{
    float ambient;
    Vector3f sunEulerDegrees;
    float sunIntensity;
};
// The room's render settings, then its sun (game object, transform, light) named `sunName`,
// appended to `scene`; false when they cannot be made.
bool AddRoomLight(std::vector<Object*>& scene, const RoomLight& light, const char* sunName);

// The game room's fading indicator beside the button: a unit cube of kGameRoomIndicatorColor at
// kGameRoomIndicatorAt (game object, transform, mesh filter, renderer from scene[0]) whose own
// shader draws its colour times the float property `fadeProperty` (0 in the material).
// Tests/Classes/PlayerEndToEnd.py (case game_room_indicator) reads its pixels.
constexpr Vector3f kGameRoomIndicatorAt{-3.0f, 2.5f, 0.0f};
constexpr float kGameRoomIndicatorColor[3] = {1.0f, 1.0f, 0.0f};
bool BuildGameRoomIndicator(Content& out, const char* fadeProperty);

// The engine's lit, unlit, textured and transparent shaders under the names scripts find them by
// ("Standard", "Unlit/Color", "Unlit/Texture", "Unlit/Transparent"): the room's own programs.
std::vector<GlslShaderForTools> ShadersFoundByName();
} // namespace SmokeRoom

namespace SmokeRoom
{
// The hud variant's 3D part. The main camera (scene[hud.mainCamera], its transform and camera
// after it) at (0, 0, -10) facing +z, clearing kHudClearColor, drawing the default layer only; a
// grey unit keyhole cube with a box collider at kHudKeyholeAt (its game object, transform, filter,
// renderer, collider); and two item models on layer 9 far off to the side, each a game object
// (scene[hud.models[i]]) with an unlit shape (a red cube, a blue sphere), an icon camera 3 units
// before it clearing to transparent black and drawing kHudIconLayer only (disabled; its game
// object at scene[hud.iconCameras[i]], the camera two after it), and a light of intensity 2.
// Three more rigs (a green cube, a yellow cube, a magenta sphere) are the pickups' items; the
// pickups themselves are unit cubes of those colours with box colliders on the default layer at
// kHudPickupAt (plain, repeat, collection piece; game object, transform, filter, renderer,
// collider), and a magenta cube at kHudRevealedAt is what the collection piece reveals.
constexpr uint8_t kHudClearColor[3] = {40, 40, 40};
constexpr Vector3f kHudKeyholeAt{4.0f, 0.0f, 0.0f};
constexpr Vector3f kHudPickupAt[3] = {{-6.0f, -4.5f, 0.0f}, {-4.0f, -4.5f, 0.0f}, {-2.0f, -4.5f, 0.0f}};
constexpr Vector3f kHudRevealedAt{0.0f, -4.5f, 0.0f};
constexpr int kHudModelLayer = 9, kHudIconLayer = 10;
constexpr int kHudRigCount = 5;
struct HudRoom
{
    size_t mainCamera = 0, keyhole = 0, models[kHudRigCount] = {}, iconCameras[kHudRigCount] = {};
    size_t pickups[3] = {}, revealed = 0;
};
bool BuildHudRoom(Content& out, HudRoom& hud);

// The cutscene kit's room (variant "cutscene-kit"): a main camera kCutsceneCameraDistance units
// before an unlit red cube at the origin (scene[3..6]) and a blue cube at kCutsceneKitBlueAt
// (scene[7..10]), clearing black (scene[0..2]). Shaders: [0] the cubes' unlit one, [1] the overlay
// and [2] the flash effect (blits over "_MainTex" with the property names of the game's names
// table); assets[0] and assets[1] after the cube mesh and materials are their materials.
constexpr float kCutsceneKitBlueAt[3] = {-2.5f, 1.5f, 0.0f};
struct CutsceneKitRoom
{
    Object* overlayMaterial = nullptr;
    Object* flashMaterial = nullptr;
};
bool BuildCutsceneKitRoom(Content& out, CutsceneKitRoom& kit);
// The cutscene extras' toon-lit sphere, appended to a room's content: radius kToonSphereRadius at
// kToonSphereAt, drawn by a shader that looks up its _MainTex (the lighting ramp the player's check
// hands it) at u = 0.5 + 0.5 N.L, with L towards kToonLight (normalised), and v = 0.5. Its game
// object is the content's scene entry at the size before the call, its renderer three after.
constexpr float kToonSphereAt[3] = {-4.0f, 2.5f, 0.0f};
constexpr float kToonSphereRadius = 1.0f;
constexpr float kToonLight[3] = {1.0f, 0.5f, 0.0f};
bool AddToonSphere(Content& out);

// A sphere `name` of radius `radius` at `at`, appended to a room's content, drawn by the shader
// `shaderName` in the colour 0.5 + 0.5 x the xyz of its material's vector `property` (a direction a
// script feeds it; the vector 0 shows grey). Its game object is the content's scene entry at the
// size before the call, its renderer three after. False when a part cannot be made.
bool AddDirectionShadedSphere(Content& out, const char* name, const char* shaderName, const char* property, Vector3f at,
                              float radius);
// The same with a shader of its own (made from `desc`), its material named `name`.
bool AddShadedSphere(Content& out, const char* name, const GlslShaderForTools& desc, Vector3f at, float radius);

// The impostor room (variant "impostors"): a player camera (scene[0..2]) at kImpostorCameraAt
// clearing kImpostorClearColor, a yellow cube on layer kImpostorLayer at kImpostorCubeAt (scene[3..6]),
// view 0's snapshot camera at the player's place (scene[7..9]) rendering only that layer into a
// render texture, and view 0's picture: a quad showing the texture through "_Blend", kImpostorQuadDistance
// before the cameras and filling their view behind the cube (scene[10..13]). Shaders: [0] the
// cube's unlit one, [1] the picture's.
constexpr int kImpostorLayer = 9;
constexpr float kImpostorCameraAt[3] = {0.0f, 0.0f, -6.0f};
constexpr float kImpostorQuadDistance = 20.0f;
constexpr float kImpostorCubeAt[3] = {1.5f, 0.0f, 0.0f};
constexpr uint8_t kImpostorClearColor[3] = {40, 40, 64};
bool BuildImpostorRoom(Content& out, int width, int height);
} // namespace SmokeRoom

class GameObject;

namespace SmokeRoom
{
// A box of one colour, drawn unlit: a unit cube scaled by `scale` at `at`, with a box collider when
// asked. Every box of `out` shares one cube mesh and one shader (out.shaders[0], made by the first
// box); the game object, its transform, filter, renderer (and collider) join out.scene. Null when
// an asset cannot be made.
GameObject* AddUnlitBox(Content& out, const char* name, Vector3f at, Vector3f scale, const float (&rgb)[3],
                        bool collider);
// The shader the unlit boxes share: the room's first but the lit boxes' one, made when there is none;
// null when it cannot be made.
Shader* UnlitShader(Content& out);
// A box as AddUnlitBox, drawn by the room's light (its one lit shader made by the first lit box).
GameObject* AddLitBox(Content& out, const char* name, Vector3f at, Vector3f scale, const float (&rgb)[3],
                      bool collider);
// The patterns a room's large surfaces are textured with, kSurfaceTexels square, repeating and
// filtered bilinearly, each texel a grey tone the surface's colour is multiplied by: square tiles
// with a grout line along their bottom and left (a tile a repeat), and two planks a repeat along x,
// each with a seam row under it, a joint across it (at texel column 3 for the lower plank, 11 for
// the upper) and a grain line along half of its middle row. SurfaceTone gives texel (x, y), y from
// the texture's first (bottom) row. Tests/Classes/PlayerEndToEnd.py (SURFACE_TONES) mirrors them.
enum class SurfacePattern
{
    kTiles,
    kPlanks,
};
constexpr int kSurfaceTexels = 16;
constexpr float kSurfacePlainTone = 1.0f, kSurfaceSeamTone = 0.55f, kSurfaceGrainTone = 0.8f;
float SurfaceTone(SurfacePattern pattern, int x, int y);
// The lit textured surface every room's patterned surfaces share (the forward lit shader times the
// pattern, projected on the plane a surface faces; with a shadow-caster pass, so that a camera's
// depth texture holds them), and a material of it of colour `rgb` whose pattern repeats every
// `repeat` world units across the surface, `repeatAlong` along its first axis (x, or z on a surface
// facing x) when given (its shader and the pattern's texture made once a content); null when a
// part cannot be made.
constexpr const char* kSurfaceShader = "Room/Lit Surface";
GlslShaderForTools SurfaceShader();
Material* AddSurfaceMaterial(Content& out, const char* name, const float (&rgb)[3], SurfacePattern pattern,
                             float repeat, float repeatAlong = 0.0f);
// A box as AddLitBox, drawn with such a material.
GameObject* AddSurfaceBox(Content& out, const char* name, Vector3f at, Vector3f scale, const float (&rgb)[3],
                          SurfacePattern pattern, float repeat, float repeatAlong, bool collider);
// An unlit box (without collider) whose colour a float `property` of its own material scales from a
// quarter (0, as made) to whole (1): a lamp a script switches. Its shader is shared by every glowing
// box of that property. Null when an asset cannot be made.
GameObject* AddGlowBox(Content& out, const char* name, Vector3f at, Vector3f scale, const float (&rgb)[3],
                       const char* property);
// The GI room: realtime GI data for a room 3 x 3 with walls 2 high (albedo 0) and a 1 x 1 ceiling
// panel at kGIRoomPanelHeight over the floor's centre emitting kGIRoomPanelEmission, its floor's 9 x 9
// output texels the whole atlas. The GI files (relative path under the scene's GI data folder, bytes)
// go to `files`; the scene mapping (realtime lightmaps on) to `settings`. The screen shows the
// floor's realtime lightmap on a quad 3 units wide (linear values). With `hostile` three more
// systems with damaged files (a count past the data, an atlas offset outside the atlas, a wrong
// magic) take the floor's place. Tests/Classes/PlayerEndToEnd.py (case gi_room) checks the frame.
constexpr float kGIRoomPanelHeight = 1.5f;
constexpr float kGIRoomPanelEmission = 4.0f;
struct GIRoomFile
{
    std::string path;
    std::vector<uint8_t> bytes;
};
bool BuildGIRoom(Content& out, Object* lightmapSettings, bool hostile, std::vector<GIRoomFile>& files);

// The first scene behind the splash screen: a camera clearing to black 6 units before a grey cube
// turned to show three faces, lit by a white sun from the upper left front alone (black ambient).
// Tests/Classes/PlayerEndToEnd.py (case splash_screen) checks its pixels after the splash.
bool BuildLitCube(Content& out);

// The camera depth texture: a camera clearing black (out.scene[2]) whose plane fills the view
// kCameraDepthDistance before it, near and far planes
// kCameraDepthNear and kCameraDepthFar; the plane's shader shows the depth texture at each of its
// pixels over three 8-bit channels, r + g / 255 + b / 255^2. The camera asks for the texture by its
// CameraTextureCheck. Tests/Classes/PlayerEndToEnd.py (case camera_depth) decodes it.
constexpr float kCameraDepthDistance = 4.0f;
constexpr float kCameraDepthNear = 0.3f;
constexpr float kCameraDepthFar = 100.0f;
bool BuildCameraDepthRoom(Content& out);
// Motion vectors: the same camera (out.scene[2]) before a unit box at the origin (its transform
// out.scene[4]) and a wall at z = kMotionVectorWallZ, both drawn into the depth texture; a quad 1
// unit before the camera, drawn after them, shows the motion-vector texture at its pixels, x on even
// rows and y on odd ones, each plus 1/2 over three 8-bit channels as the depth room's.
// Tests/Classes/PlayerEndToEnd.py (case motion_vectors) decodes it.
constexpr float kMotionVectorWallZ = 4.0f;
bool BuildMotionVectorRoom(Content& out);

// A room 10 units wide (unlit walls: red at +x, green at -x, blue ceiling, grey floor, white at +z,
// open towards the camera at -z) with a realtime reflection probe at its centre refreshed every
// frame (its object kProbeRoomProbeName, no slicing, 128 square, clearing black) and a mirror
// sphere 3 units wide there, whose shader shows "tarvo_SpecCube0" as the reflective sphere's does.
// `faces` is a blit material whose six pixels sample a cube's "_MainTex" along +x, -x, +y, -y, +z
// and -z, for the room's ReflectionProbeCheck. Tests/Classes/PlayerEndToEnd.py (case
// reflection_probe) checks both.
constexpr const char* kProbeRoomProbeName = "ProbeRoom.Probe";
constexpr uint8_t kProbeRoomWalls[5][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {64, 64, 64}, {255, 255, 255}};
bool BuildReflectionProbeRoom(Content& out, Material*& faces);
} // namespace SmokeRoom
