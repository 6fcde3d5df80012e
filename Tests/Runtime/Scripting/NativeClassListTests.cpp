// The native class list as the engine registers it: every persistent class ID, name, namespace and
// abstract flag of the generated list.
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/TypeRegistry.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
// One row of expected registry data. The isAbstract column is compared only for kClasses; in the
// other table it is filled in but not read.
struct Expected
{
    const char* name;
    int32_t id;
    const char* ns;
    bool isAbstract;
};

// A row is looked up by its id, so the order carries no meaning. The test loops over exactly 12
// rows of this table; a row added or removed here needs that number changed with it.
const Expected kNonObjectTypes[] = {
    {"int", 100000, "", false},
    {"bool", 100001, "", false},
    {"float", 100002, "", false},
    {"void", 100011, "", false},
    {"Polygon2D", 100010, "", false},
    {"Vector3f", 100005, "", false},
    {"AudioMixerLiveUpdateBool", 100009, "", false},
    {"AudioMixerLiveUpdateFloat", 100008, "", false},
    {"Collision", 100004, "", false},
    {"Collision2D", 100007, "", false},
    {"ManagedObject", 100003, "", false},
    {"RootMotionData", 100006, "", false},
};

// The ids are neither dense nor sorted, and one, 1480428607, uses much of the range of int32_t,
// which ends at 2147483647. A row pins a class to one fixed number: 224 must give RectTransform in
// namespace UI.
const Expected kClasses[] = {
    {"Behaviour", 8, "", true},
    {"Component", 2, "Tarvo", false},
    {"EditorExtension", 18, "", true},
    {"Camera", 20, "", false},
    {"GameObject", 1, "", false},
    {"RenderSettings", 104, "", false},
    {"LevelGameManager", 3, "", true},
    {"GameManager", 9, "", true},
    {"QualitySettings", 47, "", false},
    {"GlobalGameManager", 6, "", true},
    {"MeshFilter", 33, "", false},
    {"Renderer", 25, "", true},
    {"Skybox", 45, "", false},
    {"LineRenderer", 120, "", false},
    {"GUILayer", 92, "", false},
    {"Light", 108, "", false},
    {"Mesh", 43, "", false},
    {"NamedObject", 130, "", true},
    {"GameBehaviour", 114, "", false},
    {"Shader", 48, "", false},
    {"Material", 21, "", false},
    {"Sprite", 213, "", false},
    {"TextAsset", 49, "", false},
    {"Texture", 27, "", true},
    {"Texture2D", 28, "", false},
    {"Cubemap", 89, "", false},
    {"RenderTexture", 84, "", false},
    {"Transform", 4, "", false},
    {"RectTransform", 224, "UI", false},
    {"ParticleSystem", 198, "", false},
    {"Rigidbody", 54, "", false},
    {"Collider", 56, "", true},
    {"BoxCollider", 65, "", false},
    {"SphereCollider", 135, "", false},
    {"CapsuleCollider", 136, "", false},
    {"CharacterController", 143, "", false},
    {"Rigidbody2D", 50, "", false},
    {"AudioClip", 83, "", false},
    {"SampleClip", 271, "", false},
    {"AudioListener", 81, "", false},
    {"AudioBehaviour", 180, "", true},
    {"AudioSource", 82, "", false},
    {"AnimationClip", 74, "", false},
    {"Motion", 207, "", true},
    {"Animation", 111, "", false},
    {"Animator", 95, "", false},
    {"Font", 128, "TextRendering", false},
    {"Canvas", 223, "UI", false},
    {"CanvasGroup", 225, "UI", false},
    {"CanvasRenderer", 222, "UI", false},
    {"ParticleEmitter", 88, "", true},
    {"MeshRenderer", 23, "", false},
    {"AudioMixerGroup", 273, "", false},
    {"FlareLayer", 124, "", false},
    {"Flare", 121, "", false},
    {"PhysicMaterial", 134, "", false},
    {"PhysicsMaterial2D", 62, "", false},
    {"Collider2D", 53, "", true},
    {"PreloadData", 150, "", false},
    {"Texture3D", 117, "", false},
    {"Texture2DArray", 187, "", false},
    {"LowerResBlitTexture", 1480428607, "", false},
    {"TimeManager", 5, "", false},
    {"AudioManager", 11, "", false},
    {"InputManager", 13, "", false},
    {"Physics2DSettings", 19, "", false},
    {"GraphicsSettings", 30, "", false},
    {"PhysicsManager", 55, "", false},
    {"TagManager", 78, "", false},
    {"ScriptMapper", 94, "", false},
    {"DelayedCallManager", 98, "", false},
    {"GameScript", 115, "", false},
    {"ScriptRuntimeManager", 116, "", false},
    {"PlayerSettings", 129, "", false},
    {"BuildSettings", 141, "", false},
    {"ResourceManager", 147, "", false},
    {"NetworkManager", 149, "", false},
    {"MasterServerInterface", 155, "", false},
    {"RuntimeInitializeOnLoadManager", 300, "", false},
    {"LightmapSettings", 157, "", false},
    {"ParticleSystemRenderer", 199, "", false},
    {"MeshCollider", 64, "", false},
    {"SkinnedMeshRenderer", 137, "", false},
};

// Goes from the tables to the registry: every listed id must resolve to a record with the listed
// name and namespace. A type that is registered but has no row here does not fail the test.
TEST(NativeClassList, NonObjectTypesAndClassesCarryTheirPersistentIDs)
{
    // Ties the row count to the 83 used as loop bound below, so a change in the table stops the
    // build until both are updated.
    static_assert(sizeof(kClasses) / sizeof(kClasses[0]) == 83);
    // Registered once per process: registering the list again would put the stubs back over
    // classes that higher layers completed, for every test that runs later.
    if (GetTypeRegistry() == nullptr)
        ObjectModelStaticInit();
    // The name lookup comes after the step that sets up the registry, so the order matters.
    // Finding GameObject is taken as proof that the whole list was registered.
    if (FindTypeByName("GameObject") == nullptr)
        RegisterAllNativeClasses();
    // In the braced list both arrays decay to pointers and lose their lengths, which is why the
    // bound is chosen by comparing the pointer.
    for (const Expected* list : {kNonObjectTypes, kClasses})
    {
        size_t n = list == kNonObjectTypes ? 12 : 83;
        for (size_t i = 0; i < n; ++i)
        {
            const Expected& e = list[i];
            const TypeRecord* t = FindTypeByPersistentClassID(e.id);
            // Fatal, because the lines below read through the pointer: the first unknown id ends
            // the test, whereas a wrong name or namespace is reported and the loop goes on.
            ASSERT_NE(t, nullptr) << e.name;
            EXPECT_STREQ(t->className, e.name) << e.id;
            // A null namespace in the record is read as empty, since EXPECT_STREQ treats a null
            // pointer and an empty string as different.
            EXPECT_STREQ(t->classNamespace ? t->classNamespace : "", e.ns) << e.name;
            if (list == kClasses)
            {
                EXPECT_EQ(t->isAbstract, e.isAbstract) << e.name;
            }
        }
    }
}
} // namespace
