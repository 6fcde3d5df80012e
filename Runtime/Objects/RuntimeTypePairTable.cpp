/*
 * Supplies a constant table that pairs a component class with the class it needs beside it.
 * Requirements can chain: FlareLayer and GUILayer name Camera, whose own row names Transform.
 * Canvas is the one that asks for RectTransform instead of Transform.
 */
#include "Runtime/Objects/RuntimeTypePairTable.h"

// TypeOf is used here on incomplete types, so declarations do instead of the class headers. A
// class added to the rows needs its declaration in this list too.
class Transform;
class RectTransform;
class Camera;
class FlareLayer;
class MeshFilter;
class SkinnedMeshRenderer;
class Renderer;
class LineRenderer;
class MeshRenderer;
class GUILayer;
class Light;
class ParticleSystem;
class ParticleSystemRenderer;
class Rigidbody;
class Collider;
class BoxCollider;
class SphereCollider;
class MeshCollider;
class CapsuleCollider;
class CharacterController;
class Rigidbody2D;
class Collider2D;
class AudioListener;
class AudioSource;
class Canvas;

namespace
{
// The rows of component classes this program registers; rows naming classes it does not have
// would never take effect and are not carried.
const RuntimeTypePair kRows[] = {
    {TypeOf<Camera>(), TypeOf<Transform>()},
    {TypeOf<FlareLayer>(), TypeOf<Camera>()},
    {TypeOf<MeshFilter>(), TypeOf<Transform>()},
    {TypeOf<SkinnedMeshRenderer>(), TypeOf<Transform>()},
    {TypeOf<Renderer>(), TypeOf<Transform>()},
    {TypeOf<LineRenderer>(), TypeOf<Transform>()},
    {TypeOf<MeshRenderer>(), TypeOf<Transform>()},
    {TypeOf<GUILayer>(), TypeOf<Camera>()},
    {TypeOf<Light>(), TypeOf<Transform>()},
    {TypeOf<ParticleSystem>(), TypeOf<Transform>()},
    {TypeOf<ParticleSystemRenderer>(), TypeOf<Transform>()},
    {TypeOf<ParticleSystemRenderer>(), TypeOf<Transform>()},
    {TypeOf<Rigidbody>(), TypeOf<Transform>()},
    {TypeOf<Collider>(), TypeOf<Transform>()},
    {TypeOf<BoxCollider>(), TypeOf<Transform>()},
    {TypeOf<SphereCollider>(), TypeOf<Transform>()},
    {TypeOf<MeshCollider>(), TypeOf<Transform>()},
    {TypeOf<CapsuleCollider>(), TypeOf<Transform>()},
    {TypeOf<CharacterController>(), TypeOf<Transform>()},
    {TypeOf<Rigidbody2D>(), TypeOf<Transform>()},
    {TypeOf<Collider2D>(), TypeOf<Transform>()},
    {TypeOf<AudioListener>(), TypeOf<Transform>()},
    {TypeOf<AudioSource>(), TypeOf<Transform>()},
    {TypeOf<Canvas>(), TypeOf<RectTransform>()},
};
} // namespace

const RuntimeTypePairTable& GetRuntimeTypePairTable()
{
    static RuntimeTypePairTable table;
    // The count is taken from the array, so adding a row needs no second edit. The rows are
    // static, so the pointer stays valid while the program runs.
    table = {kRows, sizeof(kRows) / sizeof(kRows[0])};
    return table;
}
