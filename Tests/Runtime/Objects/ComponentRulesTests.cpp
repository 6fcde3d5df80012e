/*
 * Checks the rules for adding, removing, destroying and finding components and game objects,
 * mostly by comparing exact message texts and the order of component class names. Each test builds
 * small trees through the fixture, which destroys the recorded roots afterwards. Objects that are
 * parented under a recorded root, or that the test destroys itself, are created directly and stay
 * out of that list. Refusals are checked from both sides: the message must match and the object
 * must be left as it was. A last test, on a temporary folder instead of game objects, covers the
 * application's data paths.
 */
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/PlatformPaths.h"
#include "Runtime/Objects/DeleteBatch.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Objects/ComponentStandIns.h"

#include <cstdio>

// Declared but not defined here: TypeOf needs only the name, and instances are handled through
// Component or StandInComponent. The declarations stay outside the unnamed namespace, where they
// would name different classes.
class Camera;
class FlareLayer;
class Rigidbody;
class Rigidbody2D;
class BoxCollider;
class Collider;
class AudioSource;
class Canvas;

namespace
{
class ComponentRulesTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        for (GameObject* go : made)
            DestroyGameObjectTree(go);
        made.clear();
    }
    // Leaving the list out gives a Transform, while an explicit {} passes an empty list on.
    GameObject& Make(const char* name, std::initializer_list<const char*> components = {"Transform"})
    {
        GameObject& go = CreateGameObject(name, components);
        made.push_back(&go);
        return go;
    }
    // Names come in component index order, so comparing the result checks the order as well as the
    // set.
    static std::vector<std::string> ClassesOf(const GameObject& go)
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < go.GetComponentCount(); ++i)
            names.push_back(go.GetComponentAtIndex(i).GetClassName());
        return names;
    }

    // Destroyed after TearDown has run, so it is still in place while the game objects go.
    ScopedComponentStandIns standIns;
    std::vector<GameObject*> made;
};

TEST_F(ComponentRulesTest, AddingFollowsTheSingleInstanceConflictAndAbstractRules)
{
    // One attempt: a host is created with the class in present, then added is put on it, and
    // message is the exact error text expected.
    struct Case
    {
        const char* present;
        const TypeRecord* added;
        const char* message; // empty: the add succeeds
    };
    // A second Rigidbody is refused, while other classes may join it. The 2D and 3D physics
    // classes exclude each other whichever came first, and the text names the one already there.
    // An abstract class and a class that is no component are refused whatever the host holds.
    const Case cases[] = {
        {"Rigidbody", TypeOf<Rigidbody>(),
         "Can't add component 'Rigidbody' to host because such a component is already added to the game object!"},
        {"BoxCollider", TypeOf<BoxCollider>(), ""},
        {"AudioSource", TypeOf<AudioSource>(), ""},
        {"BoxCollider", TypeOf<Rigidbody2D>(),
         "Can't add component 'Rigidbody2D' to host because it conflicts with the existing 'BoxCollider' derived "
         "component!"},
        {"Rigidbody2D", TypeOf<Rigidbody>(),
         "Can't add component 'Rigidbody' to host because it conflicts with the existing 'Rigidbody2D' derived "
         "component!"},
        {"Rigidbody", TypeOf<Collider>(),
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from "
         "'Collider' instead."},
        {"Rigidbody", TypeOf<GameObject>(), "Can't add component because 'GameObject' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        // A new host for each case keeps one add from influencing the next. The name matters, as
        // the expected messages contain it.
        GameObject& go = Make("host", {c.present});
        const size_t before = go.GetComponentCount();
        // Starts empty for each case, so a successful add must leave it empty to match the "" in
        // the table.
        core::string error;
        Component* added = AddComponent(go, c.added, &error);
        EXPECT_EQ(c.message, std::string(error.c_str())) << c.present << " + " << c.added->className;
        if (c.message[0] == '\0')
        {
            ASSERT_NE(nullptr, added);
            EXPECT_EQ(c.added, added->GetTypeRecord());
            EXPECT_EQ(before + 1, go.GetComponentCount());
        }
        else
        {
            EXPECT_EQ(nullptr, added);
            EXPECT_EQ(before, go.GetComponentCount()) << "a refusal changes nothing";
        }
    }
}

TEST_F(ComponentRulesTest, RequiredComponentsAreAddedFirst)
{
    // Nothing is asked for here, so the Transform and Camera found below were brought in by the
    // rules: FlareLayer needs a Camera, and both stand before it in the component order.
    GameObject& bare = Make("bare", {});
    Component* flare = AddComponent(bare, TypeOf<FlareLayer>(), nullptr);
    ASSERT_NE(nullptr, flare);
    EXPECT_EQ(TypeOf<FlareLayer>(), flare->GetTypeRecord());
    EXPECT_EQ((std::vector<std::string>{"Transform", "Camera", "FlareLayer"}), ClassesOf(bare));

    // Names work the same way, with or without the namespace.
    GameObject& named = Make("named", {"TarvoEngine.BoxCollider"});
    EXPECT_EQ((std::vector<std::string>{"Transform", "BoxCollider"}), ClassesOf(named));
    // The same string serves both failures; the second exact comparison shows that the new text
    // replaces the old one instead of being added to it.
    core::string error;
    EXPECT_EQ(nullptr, AddComponentByName(named, "NoSuchClass", &error));
    EXPECT_STREQ("Can't add component because class 'NoSuchClass' doesn't exist!", error.c_str());
    // This class exists, so the refusal differs from the one for an unknown name.
    EXPECT_EQ(nullptr, AddComponentByName(named, "TarvoEngine.GameObject", &error));
    EXPECT_STREQ("Can't add component because 'GameObject' is not derived from Component.", error.c_str());
}

TEST_F(ComponentRulesTest, CanvasTurnsThePlainTransformIntoARectTransform)
{
    GameObject& parent = Make("parent");
    // Created without Make, because both objects end up below parent and are destroyed with its
    // tree.
    GameObject& go = CreateGameObject("ui", {"Transform"});
    GameObject& child = CreateGameObject("child", {"Transform"});
    go.QueryTransform()->SetParent(parent.QueryTransform());
    child.QueryTransform()->SetParent(go.QueryTransform());
    go.QueryTransform()->SetLocalPosition(Vector3f(1, 2, 3));

    Component* canvas = AddComponent(go, TypeOf<Canvas>(), nullptr);
    ASSERT_NE(nullptr, canvas);
    // The RectTransform takes the first place that the Transform had, and Canvas follows it.
    EXPECT_EQ((std::vector<std::string>{"RectTransform", "Canvas"}), ClassesOf(go));
    // Asked for again after the add, since the transform returned earlier has been replaced.
    Transform* t = go.QueryTransform();
    EXPECT_EQ(parent.QueryTransform(), t->GetParent());
    ASSERT_EQ(1u, t->GetChildrenCount());
    // The link is checked from both ends: the new transform must list the child, and the child
    // must point to the new transform instead of the replaced one.
    EXPECT_EQ(child.QueryTransform(), &t->GetChild(0));
    EXPECT_EQ(t, child.QueryTransform()->GetParent());
    // Finding both objects by path shows that the parent's list of children leads to the new
    // transform too.
    EXPECT_EQ(&go, FindGameObject("parent/ui"));
    EXPECT_EQ(&child, FindGameObject("parent/ui/child"));
}

TEST_F(ComponentRulesTest, NothingIsAddedToAGameObjectBeingDestroyed)
{
    GameObject& go = Make("dying");
    // Only marks the game object: it and its Transform still exist, so teardown can destroy it as
    // usual.
    go.WillDestroyGameObject();
    core::string error;
    EXPECT_EQ(nullptr, AddComponent(go, TypeOf<BoxCollider>(), &error));
    EXPECT_STREQ("Can't add component to object that is being destroyed.", error.c_str());
    EXPECT_EQ(1u, go.GetComponentCount());
}

TEST_F(ComponentRulesTest, CreatingGameObjectsAndPrimitives)
{
    GameObject& go = Make("made", {"Camera"});
    EXPECT_TRUE(go.IsActive());
    // Transform comes first although only Camera was named.
    EXPECT_EQ((std::vector<std::string>{"Transform", "Camera"}), ClassesOf(go));

    // Null stands for no name and gives the default one checked below.
    GameObject& fromScript = CreateGameObjectFromScript(nullptr);
    made.push_back(&fromScript);
    EXPECT_STREQ("New Game Object", fromScript.GetName());
    EXPECT_NE(nullptr, fromScript.QueryTransform());

    // The number selects the shape, and 3 is the cube.
    GameObject* cube = CreatePrimitive(3);
    ASSERT_NE(nullptr, cube);
    made.push_back(cube);
    EXPECT_STREQ("Cube", cube->GetName());
    EXPECT_EQ((std::vector<std::string>{"Transform", "MeshFilter", "BoxCollider", "MeshRenderer"}), ClassesOf(*cube));

    // Counting all game objects before and after the two bad numbers shows that a refused
    // primitive leaves no half-built object behind.
    dynamic_array<Object*> all(kMemTempAlloc);
    FindObjectsOfType(TypeOf<GameObject>(), all, false);
    EXPECT_EQ(nullptr, CreatePrimitive(6));
    EXPECT_EQ(nullptr, CreatePrimitive(-1));
    dynamic_array<Object*> after(kMemTempAlloc);
    FindObjectsOfType(TypeOf<GameObject>(), after, false);
    EXPECT_EQ(all.size(), after.size());
}

// --- removal and destruction ----------------------------------------------------------------

TEST_F(ComponentRulesTest, AComponentAnotherOneRequiresIsNotRemovedUnlessForced)
{
    // Naming FlareLayer alone is enough, as the Camera it requires is added with it.
    GameObject& go = Make("eye", {"FlareLayer"});
    Component* camera = go.QueryComponentByType(TypeOf<Camera>());
    ASSERT_NE(nullptr, camera);
    core::string error;
    EXPECT_FALSE(CanRemoveComponent(*camera, &error));
    EXPECT_STREQ("Can't remove Camera because FlareLayer depends on it", error.c_str());
    {
        // The capture has its own block so that it covers just this one refused destroy.
        ConsoleCapture log;
        DestroyObjectChecked(camera, false);
        EXPECT_EQ(1, log.Count("Can't remove Camera because FlareLayer depends on it"));
    }
    EXPECT_EQ(camera, go.QueryComponentByType(TypeOf<Camera>()));

    // Passing true overrides the dependency, so the Camera goes although FlareLayer stays without
    // it.
    DestroyObjectChecked(camera, true);
    EXPECT_EQ(nullptr, go.QueryComponentByType(TypeOf<Camera>()));

    // A component nothing depends on goes.
    Component* flare = go.QueryComponentByType(TypeOf<FlareLayer>());
    // The string still holds the earlier refusal, so the empty text below shows that a positive
    // answer clears it.
    EXPECT_TRUE(CanRemoveComponent(*flare, &error));
    EXPECT_STREQ("", error.c_str());
}

TEST_F(ComponentRulesTest, TransformsAreNeverDestroyedAlone)
{
    // With a RectTransform the message must name the actual class, not the base Transform.
    GameObject& go = Make("panel", {"RectTransform"});
    ConsoleCapture log;
    DestroyObjectChecked(go.QueryTransform(), false);
    EXPECT_EQ(1, log.Count("Can't destroy RectTransform component of 'panel'. If you want to destroy the game object, "
                           "please call 'Destroy' on the game object instead. Destroying the RectTransform component "
                           "is not allowed."));
    EXPECT_NE(nullptr, go.QueryTransform());
}

TEST_F(ComponentRulesTest, HierarchyDestructionTearsChildrenDownFirstAndComponentsBeforeTheirGameObject)
{
    // These four are not recorded in made: the test destroys them itself, and teardown would do so
    // a second time.
    GameObject& root = CreateGameObject("root", {"Camera"});
    GameObject& a = CreateGameObject("a", {"Camera"});
    GameObject& a1 = CreateGameObject("a1", {"Camera"});
    GameObject& b = CreateGameObject("b", {"Camera"});
    a.QueryTransform()->SetParent(root.QueryTransform());
    a1.QueryTransform()->SetParent(a.QueryTransform());
    b.QueryTransform()->SetParent(root.QueryTransform());
    for (GameObject* go : {&root, &a, &a1, &b})
        static_cast<StandInComponent*>(go->QueryComponentByType(TypeOf<Camera>()))->tag = go->GetName();
    // Placing root under an object that outlives it lets the test check that the parent is
    // properly detached.
    GameObject& survivor = Make("survivor");
    root.QueryTransform()->SetParent(survivor.QueryTransform());

    // Emptied right before the destroy, as entries from earlier tear-downs would spoil the exact
    // comparison.
    StandInTearDownLog().clear();
    DestroyObjectChecked(&root, false);
    // Children go before their parent and siblings in order: a1 before a, then b, and root last.
    EXPECT_EQ((std::vector<std::string>{"a1", "a", "b", "root"}), StandInTearDownLog());
    EXPECT_EQ(0u, survivor.QueryTransform()->GetChildrenCount());
    EXPECT_EQ(nullptr, FindGameObject("survivor/root"));
    // The surviving tree still works.
    survivor.QueryTransform()->SetLocalPosition(Vector3f(1, 0, 0));
    // Moving the former parent and reading its world position back uses the tree again after a
    // branch was cut out of it.
    EXPECT_FLOAT_EQ(1.0f, survivor.QueryTransform()->GetPosition().x);
}

TEST_F(ComponentRulesTest, DestroyRefusals)
{
    GameObject& go = Make("guarded");
    // With hide flags 64 the check refuses and logs; with 0 the same object passes.
    go.SetHideFlags(64);
    {
        ConsoleCapture log;
        // Only asks the question; the object is not destroyed, whatever the answer.
        EXPECT_FALSE(CheckDestroyAllowed(&go));
        EXPECT_EQ(1, log.Count("Destroying object \"guarded\" is not allowed at this time."));
    }
    go.SetHideFlags(0);
    EXPECT_TRUE(CheckDestroyAllowed(&go));
    // Null is no reason for a refusal.
    EXPECT_TRUE(CheckDestroyAllowed(nullptr));

    // Puts the object in the state of one whose destruction has begun, so the call below counts as
    // a repeated destroy.
    go.WillDestroyGameObject();
    ConsoleCapture log;
    DestroyObjectChecked(&go, false);
    EXPECT_EQ(1, log.Count("Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                           "OnDisable or OnDestroy."));
    // The repeated call was refused, so the object still exists and teardown can remove it.
    EXPECT_EQ(&go, InstanceIDToObjectNoLoad(go.GetInstanceID()));
}

// --- queries ------------------------------------------------------------------------------------

TEST_F(ComponentRulesTest, MainCameraAndTaggedGameObjects)
{
    // All three objects share a tag and have a camera, but differ in one state each: older is
    // fully on, newer has its camera disabled, and hidden is inactive as a game object.
    GameObject& older = Make("older", {"Camera"});
    older.SetTag(5);
    GameObject& newer = Make("newer", {"Camera"});
    newer.SetTag(5);
    newer.QueryComponentByType(TypeOf<Camera>())->SetEnabled(false);
    GameObject& hidden = Make("hidden", {"Camera"});
    hidden.SetTag(5);
    hidden.Deactivate(0);

    dynamic_array<GameObject*> tagged(kMemTempAlloc);
    FindGameObjectsWithTag(5, tagged);
    // The tag search looks at the game object's activity alone, so newer counts despite its
    // disabled camera, and hidden drops out.
    ASSERT_EQ(2u, tagged.size());
    EXPECT_EQ(&newer, tagged[0]); // most recently activated first
    EXPECT_EQ(&older, tagged[1]);
    // The main camera must also be enabled: newer comes first in the tag order but is passed over,
    // which leaves older.
    EXPECT_EQ(older.QueryComponentByType(TypeOf<Camera>()), FindMainCamera());

    // A component is shown under its game object's name, followed by its full class name in
    // brackets.
    older.SetName("Main");
    EXPECT_STREQ("Main (TarvoEngine.Camera)", ObjectToString(FindMainCamera()).c_str());
    EXPECT_STREQ("null", ObjectToString(nullptr).c_str());
}

TEST_F(ComponentRulesTest, HierarchyPathsAndComponentSearches)
{
    GameObject& a = Make("A", {"Camera"});
    GameObject& b = CreateGameObject("B", {"Camera"});
    GameObject& c = CreateGameObject("C", {"Camera"});
    b.QueryTransform()->SetParent(a.QueryTransform());
    c.QueryTransform()->SetParent(b.QueryTransform());
    // C is the only inactive object, and the searches below differ in whether they count it.
    c.Deactivate(0);

    EXPECT_STREQ("A", GetHierarchyPath(&a).c_str());
    // A component gives the same path as its game object would.
    EXPECT_STREQ("A/B", GetHierarchyPath(b.QueryTransform()).c_str());
    EXPECT_STREQ("Scene hierarchy path \"A/B/C\"", FormatHierarchyPathForMessage(&c).c_str());
    // An object without a game object has no place in the hierarchy, so both functions give an
    // empty text. The fixture has no list for such objects, so it is destroyed below.
    Object* asset = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_STREQ("", GetHierarchyPath(asset).c_str());
    EXPECT_STREQ("", FormatHierarchyPathForMessage(asset).c_str());
    DestroySingleObject(asset);

    dynamic_array<Component*> cameras(kMemTempAlloc);
    // Without inactive objects the search finds the cameras of A and B.
    GetComponentsInChildren(a, false, TypeOf<Camera>(), cameras);
    EXPECT_EQ(2u, cameras.size());
    // Emptied so that the second count cannot include results of the first search.
    cameras.clear();
    GetComponentsInChildren(a, true, TypeOf<Camera>(), cameras);
    ASSERT_EQ(3u, cameras.size());
    // Results run from the top down, so the camera of C is the last of the three.
    EXPECT_EQ(c.QueryComponentByType(TypeOf<Camera>()), cameras[2]);
    // The search starts at the game object itself.
    EXPECT_EQ(c.QueryComponentByType(TypeOf<Camera>()), GetComponentInParents(c, TypeOf<Camera>()));
    // Just A gets a Rigidbody, so the search from C has to climb two levels to find it.
    AddComponent(a, TypeOf<Rigidbody>());
    EXPECT_EQ(a.QueryComponentByType(TypeOf<Rigidbody>()), GetComponentInParents(c, TypeOf<Rigidbody>()));
    EXPECT_EQ(nullptr, GetComponentInParents(c, TypeOf<Rigidbody2D>()));

    EXPECT_EQ(&b, FindGameObject("A/B"));
    EXPECT_EQ(nullptr, FindGameObject("/B")); // not a root
    EXPECT_EQ(nullptr, FindGameObject(""));
    EXPECT_EQ(nullptr, FindGameObject("C")); // inactive game objects are no start
    EXPECT_EQ(&c, FindGameObject("A/B/C"));  // below the first level inactive ones count
}

// Adds nothing to its base; it gives these tests a suite name of their own and a temporary folder
// instead of the component fixture.
class ApplicationFolders : public TemporaryFolderTest
{
};

TEST_F(ApplicationFolders, PersistentDataPathIsCreatedOrEmpty)
{
    {
        // Redirects the application's home into the temporary folder, so the paths under test do
        // not touch the user's real ones. The block ends this redirection before the next one
        // starts.
        const ScopedPlatformApplicationHome home(Path("home").c_str());
        const core::string documents = GetPlatformDocumentsPath();
        EXPECT_STREQ(documents.c_str(), GetPersistentDataPath().c_str());
        // Checked after GetPersistentDataPath, because asking for the path is what has to create
        // the folder.
        EXPECT_TRUE(IsDirectoryCreated(documents.c_str()));
        EXPECT_FALSE(GetCachesFolderPath().empty());
        EXPECT_STREQ("Shared", GetSharedFolderName());
    }

    // A file where the home folder should be: nothing can be created below it.
    const core::string blocker = Path("file");
    WriteText(blocker, "x");
    const ScopedPlatformApplicationHome home(blocker.c_str());
    // A folder that cannot be created is reported as an empty path, not as a path that does not
    // exist.
    EXPECT_STREQ("", GetPersistentDataPath().c_str());
}
} // namespace
