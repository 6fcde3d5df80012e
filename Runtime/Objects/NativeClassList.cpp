// The generated list of native classes: value types first, then every engine class in a fixed order.
// Classes implemented here register through their own steps; the others are registered as stubs
// (identity, base and flags, no factory yet) so that runtime type indices never depend on which
// classes have been filled in. A class that gets its implementation replaces its stub line below
// by its own registration step; a class implemented in a higher layer keeps its line here and is
// completed by that layer's class list (CompleteNativeClass).
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/Object.h"

// Declarations are enough for the stub lines, which use a class just as a template argument of
// TypeContainer and TypeOf. No sizeof is taken there, so a stub needs no class header.
class Component;
class Behaviour;
class Transform;
class GameObject;
class GameManager;
class GlobalGameManager;
class LevelGameManager;
class TagManager;

class Camera;
class RenderSettings;
class QualitySettings;
class MeshFilter;
class Renderer;
class Skybox;
class LineRenderer;
class GUILayer;
class Light;
class Mesh;
class NamedObject;
class GameBehaviour;
class Shader;
class Material;
class Sprite;
class TextAsset;
class Texture;
class Texture2D;
class Cubemap;
class RenderTexture;
class RectTransform;
class ParticleSystem;
class Rigidbody;
class Collider;
class BoxCollider;
class SphereCollider;
class CapsuleCollider;
class CharacterController;
class Rigidbody2D;
class AudioClip;
class SampleClip;
class AudioListener;
class AudioBehaviour;
class AudioSource;
class AnimationClip;
class Motion;
class Animation;
class Animator;
class Font;
class Canvas;
class CanvasGroup;
class CanvasRenderer;
class ParticleEmitter;
class MeshRenderer;
class AudioMixerGroup;
class FlareLayer;
class Flare;
class PhysicMaterial;
class PhysicsMaterial2D;
class Collider2D;
class PreloadData;
class Texture3D;
class Texture2DArray;
class LowerResBlitTexture;
class TimeManager;
class AudioManager;
class InputManager;
class Physics2DSettings;
class GraphicsSettings;
class PhysicsManager;
class ScriptMapper;
class DelayedCallManager;
class GameScript;
class ScriptRuntimeManager;
class PlayerSettings;
class BuildSettings;
class ResourceManager;
class NetworkManager;
class MasterServerInterface;
class RuntimeInitializeOnLoadManager;
class LightmapSettings;
class ParticleSystemRenderer;
class MeshCollider;
class SkinnedMeshRenderer;

// Packs the info into a local registration record, with liveRecord pointing at the class's own
// static record. The registry is dereferenced here, so InitializeObjectRegistry must have created
// it first.
void RegisterNativeClass(const NativeClassInfo& info)
{
    TypeRegistrationRecord r = {};
    // These values go in by position: a field added to or moved within TypeRecord has to be
    // matched here. The runtime index is left unassigned, since a class cannot know its place at
    // this point.
    r.record = {info.base,
                info.factory,
                info.name,
                info.classNamespace,
                info.persistentTypeID,
                info.size,
                kRuntimeTypeIndexUnassigned,
                0,
                info.isAbstract,
                info.isSealed,
                false,
                nullptr,
                0};
    r.liveRecord = info.liveRecord;
    // Null for the stubs; a class that needs a callback gets it from its own step or on
    // completion.
    r.initCallback = info.initCallback;
    r.graphicsInitCallback = info.graphicsInitCallback;
    r.cleanupCallback = info.cleanupCallback;
    RegisterType(*GetTypeRegistry(), r);
}

bool CompleteNativeClass(const NativeClassInfo& info)
{
    // Fields are set by name here, and the rest stay zero. The namespace and the abstract and
    // sealed flags of info are not carried over, so changing them in a completing step has no
    // effect; they belong in the stub line.
    TypeRegistrationRecord r = {};
    r.record.base = info.base;
    r.record.factory = info.factory;
    r.record.className = info.name;
    r.record.persistentTypeID = info.persistentTypeID;
    r.record.size = info.size;
    r.liveRecord = info.liveRecord;
    r.initCallback = info.initCallback;
    r.graphicsInitCallback = info.graphicsInitCallback;
    r.cleanupCallback = info.cleanupCallback;
    // The registry's result goes back unchanged, so the completing step can tell whether it was
    // accepted.
    return CompleteRegisteredType(*GetTypeRegistry(), r);
}

namespace
{
// A stub has size 0 and a null factory. Until it is completed, Object::Produce returns null for it
// and ObjectBlockScope::Reserve sets no block aside, while its type can still serve as a base.
void RegisterStubClass(TypeRecord* live, const TypeRecord* base, const char* name, const char* ns, int32_t id,
                       bool isAbstract, bool isSealed)
{
    RegisterNativeClass({live, base, name, ns, id, 0, nullptr, isAbstract, isSealed, nullptr, nullptr, nullptr});
}

// #Name turns the C++ identifier into the registered class name, so renaming a class here also
// renames it in the registry. Base is passed as the address of a record, not as a name to look up.
#define TARVO_STUB_CLASS(Name, Base, ID, NS, Abstract, Sealed)                                                         \
    RegisterStubClass(&TypeContainer<Name>::rtti, TypeOf<Base>(), #Name, NS, ID, Abstract, Sealed)
} // namespace

// The order of these calls is not the order of inheritance. CollectObjectsOfType needs a type and
// its descendants in one unbroken run of runtime indices: a type with index 40 and descendantCount
// 7 matches 40 to 46, and 47 fails because 47 - 40 is not below 7.
void RegisterAllNativeClasses()
{
    // These take persistent IDs 100000 to 100011, which no stub line below uses.
    RegisterNonObjectTypes(*GetTypeRegistry());
    RegisterClass_Behaviour();
    RegisterClass_Component();
    RegisterClass_EditorExtension();
    // The last two arguments are abstract, then sealed. Camera is concrete and sealed, and no line
    // here names it as a base.
    TARVO_STUB_CLASS(Camera, Behaviour, 20, "", false, true);
    RegisterClass_GameObject();
    // The base's own step comes one line later. That works because the stub passes on just the
    // pointer to the base's record, which exists before it is registered.
    TARVO_STUB_CLASS(RenderSettings, LevelGameManager, 104, "", false, false);
    RegisterClass_LevelGameManager();
    RegisterClass_GameManager();
    TARVO_STUB_CLASS(QualitySettings, GlobalGameManager, 47, "", false, false);
    RegisterClass_GlobalGameManager();
    TARVO_STUB_CLASS(MeshFilter, Component, 33, "", false, false);
    // Abstract, so it serves as a base: LineRenderer, MeshRenderer, ParticleSystemRenderer and
    // SkinnedMeshRenderer below derive from it.
    TARVO_STUB_CLASS(Renderer, Component, 25, "", true, false);
    TARVO_STUB_CLASS(Skybox, Behaviour, 45, "", false, false);
    TARVO_STUB_CLASS(LineRenderer, Renderer, 120, "", false, false);
    TARVO_STUB_CLASS(GUILayer, Behaviour, 92, "", false, false);
    TARVO_STUB_CLASS(Light, Behaviour, 108, "", false, true);
    TARVO_STUB_CLASS(Mesh, NamedObject, 43, "", false, false);
    // An implemented class keeps its place among the stubs; moving this call would change the
    // fixed order.
    RegisterClass_NamedObject();
    TARVO_STUB_CLASS(GameBehaviour, Behaviour, 114, "", false, true);
    TARVO_STUB_CLASS(Shader, NamedObject, 48, "", false, false);
    TARVO_STUB_CLASS(Material, NamedObject, 21, "", false, false);
    TARVO_STUB_CLASS(Sprite, NamedObject, 213, "", false, false);   // completed by the sprites module
    TARVO_STUB_CLASS(TextAsset, NamedObject, 49, "", false, false); // completed by the scripting classes
    TARVO_STUB_CLASS(Texture, NamedObject, 27, "", true, false);
    TARVO_STUB_CLASS(Texture2D, Texture, 28, "", false, false);
    // Derives from Texture2D rather than from Texture, so a search for Texture2D objects also
    // finds cubemaps.
    TARVO_STUB_CLASS(Cubemap, Texture2D, 89, "", false, false);
    TARVO_STUB_CLASS(RenderTexture, Texture, 84, "", false, false);
    RegisterClass_Transform();
    RegisterClass_RectTransform();
    TARVO_STUB_CLASS(ParticleSystem, Component, 198, "", false, true); // completed by the particle system module
    TARVO_STUB_CLASS(Rigidbody, Component, 54, "", false, true);
    TARVO_STUB_CLASS(Collider, Component, 56, "", true, false);
    TARVO_STUB_CLASS(BoxCollider, Collider, 65, "", false, true);
    TARVO_STUB_CLASS(SphereCollider, Collider, 135, "", false, true);
    TARVO_STUB_CLASS(CapsuleCollider, Collider, 136, "", false, true);
    TARVO_STUB_CLASS(CharacterController, Collider, 143, "", false, true);
    TARVO_STUB_CLASS(Rigidbody2D, Component, 50, "", false, true);
    // Another child ahead of its base: AudioClip leads to SampleClip on the next line, and that to
    // NamedObject.
    TARVO_STUB_CLASS(AudioClip, SampleClip, 83, "", false, false);
    TARVO_STUB_CLASS(SampleClip, NamedObject, 271, "", false, false);
    TARVO_STUB_CLASS(AudioListener, AudioBehaviour, 81, "", false, false);
    TARVO_STUB_CLASS(AudioBehaviour, Behaviour, 180, "", true, false);
    TARVO_STUB_CLASS(AudioSource, AudioBehaviour, 82, "", false, false);
    TARVO_STUB_CLASS(AnimationClip, Motion, 74, "", false, false);
    TARVO_STUB_CLASS(Motion, NamedObject, 207, "", true, false);
    TARVO_STUB_CLASS(Animation, Behaviour, 111, "", false, true);
    TARVO_STUB_CLASS(Animator, Behaviour, 95, "", false, false);
    // The namespace is handed over apart from the name, so the class is still registered as plain
    // "Font". This line and the three UI lines below are the stubs with a non-empty one.
    TARVO_STUB_CLASS(Font, NamedObject, 128, "TextRendering", false, false);
    TARVO_STUB_CLASS(Canvas, Behaviour, 223, "UI", false, true);
    TARVO_STUB_CLASS(CanvasGroup, Behaviour, 225, "UI", false, true);
    TARVO_STUB_CLASS(CanvasRenderer, Component, 222, "UI", false, true);
    TARVO_STUB_CLASS(ParticleEmitter, Component, 88, "", true, false); // completed by the particle system module
    TARVO_STUB_CLASS(MeshRenderer, Renderer, 23, "", false, true);
    TARVO_STUB_CLASS(AudioMixerGroup, NamedObject, 273, "", false, false);
    TARVO_STUB_CLASS(FlareLayer, Behaviour, 124, "", false, false);
    TARVO_STUB_CLASS(Flare, NamedObject, 121, "", false, false);
    TARVO_STUB_CLASS(PhysicMaterial, NamedObject, 134, "", false, false);
    TARVO_STUB_CLASS(PhysicsMaterial2D, NamedObject, 62, "", false, false);
    // Sits under Behaviour, while Collider sits under Component, so a search by Collider does not
    // find the 2D ones.
    TARVO_STUB_CLASS(Collider2D, Behaviour, 53, "", true, false);
    TARVO_STUB_CLASS(PreloadData, NamedObject, 150, "", false, false);
    TARVO_STUB_CLASS(Texture3D, Texture, 117, "", false, false);
    TARVO_STUB_CLASS(Texture2DArray, Texture, 187, "", false, false);
    // Persistent IDs need be neither dense nor in order. This one is far above the others but
    // still fits the int32_t parameter, whose maximum is 2147483647.
    TARVO_STUB_CLASS(LowerResBlitTexture, Texture, 1480428607, "", false, false);
    RegisterClass_TimeManager();
    TARVO_STUB_CLASS(AudioManager, GlobalGameManager, 11, "", false, false);
    TARVO_STUB_CLASS(InputManager, GlobalGameManager, 13, "", false, false);
    TARVO_STUB_CLASS(Physics2DSettings, GlobalGameManager, 19, "", false, false);
    TARVO_STUB_CLASS(GraphicsSettings, GlobalGameManager, 30, "", false, false);
    TARVO_STUB_CLASS(PhysicsManager, GlobalGameManager, 55, "", false, false);
    TARVO_STUB_CLASS(TagManager, GlobalGameManager, 78, "", false, true);
    TARVO_STUB_CLASS(ScriptMapper, GlobalGameManager, 94, "", false, false);
    RegisterClass_DelayedCallManager();
    // Both this class and its base TextAsset start as stubs. The base pointer holds all the same,
    // since completion is keyed to the same static records.
    TARVO_STUB_CLASS(GameScript, TextAsset, 115, "", false, false); // completed by the scripting classes
    TARVO_STUB_CLASS(ScriptRuntimeManager, GlobalGameManager, 116, "", false, false);
    TARVO_STUB_CLASS(PlayerSettings, GlobalGameManager, 129, "", false, false);
    TARVO_STUB_CLASS(BuildSettings, GlobalGameManager, 141, "", false, false);
    TARVO_STUB_CLASS(ResourceManager, GlobalGameManager, 147, "", false, false);
    TARVO_STUB_CLASS(NetworkManager, GlobalGameManager, 149, "", false, false);
    TARVO_STUB_CLASS(MasterServerInterface, GlobalGameManager, 155, "", false, false);
    TARVO_STUB_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager, 300, "", false, false);
    // One of two stubs under LevelGameManager, with RenderSettings; the other manager stubs derive
    // from GlobalGameManager.
    TARVO_STUB_CLASS(LightmapSettings, LevelGameManager, 157, "", false, false);
    TARVO_STUB_CLASS(ParticleSystemRenderer, Renderer, 199, "", false, true); // completed by the particle system module
    TARVO_STUB_CLASS(MeshCollider, Collider, 64, "", false, true);
    TARVO_STUB_CLASS(SkinnedMeshRenderer, Renderer, 137, "", false, false);
}
