/*
 * Exercises the table that maps a class and a resource name to an instance ID, and the loading
 * behind it. The first test uses the engine's own table and loads nothing, the second writes a
 * small resource file and supplies its own rows, and the third asks a manager that was not
 * initialised. Instance IDs come from the persistent manager that the fixture installs, so looking
 * up an ID and loading the object are separate steps that can be checked apart. Failed requests
 * are recognised by a null result and by the console text.
 */
#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Persistence/WriteObjectsToFile.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

// Forward declarations are enough, because these classes serve here only as template arguments
// that select a type record.
class Shader;
class Texture2D;
class Material;
class Font;
class Mesh;
class Sprite;
class GameScript;

namespace
{
// Common tail of the error text; the tests put "The resource " and the requested name in front of
// it.
const char* const kMissText = " could not be loaded from the resource file!";

class BuiltinResourceManagerTest : public ::testing::Test
{
  protected:
    // Must be declared before the member that installs it: members are destroyed in reverse order,
    // so the installation ends while this object still exists.
    PathNamePersistentManager pm;
    ScopedPersistentManager installed{pm};
};
} // namespace

TEST_F(BuiltinResourceManagerTest, EngineTableIsFoundByExactClassAndName)
{
    BuiltinResourceManager manager;
    manager.InitializeResources();
    EXPECT_EQ(56u, manager.GetEntryCount());
    EXPECT_STREQ("Library/tarvo default resources", manager.GetResourcePath().c_str());

    struct Case
    {
        const TypeRecord* type;
        const char* name;
        int64_t localID;
    };
    const Case cases[] = {
        {TypeOf<Shader>(), "Internal-ErrorShader.shader", 17},
        {TypeOf<Material>(), "Arial.ttf", 10100},
        {TypeOf<Font>(), "Arial.ttf", 10102},
        {TypeOf<Texture2D>(), "Arial.ttf", 10103},
        {TypeOf<Texture2D>(), "TarvoSplash-cube.png", 10403},
        {TypeOf<Sprite>(), "TarvoSplash-cube.png", 10404},
        {TypeOf<Mesh>(), "pyramid.fbx", 10213},
        {TypeOf<Mesh>(), "Capsule.fbx", 10205},
        {TypeOf<Texture2D>(), "GameSkin/box.png", 11001},
        {TypeOf<Texture2D>(), "GameSkin/slidert humb hover.png", 11012},
        {TypeOf<Texture2D>(), "GameSkin/textfield hover.png", 11026},
        {TypeOf<GameScript>(), "GUISkin", 12001},
        {TypeOf<Texture2D>(), "VR/TarvoSplash-HolographicTrackingLoss.png", 15000},
    };
    // Collects the IDs to show that they are distinct: a repeated ID would leave the set smaller
    // than the table of cases.
    std::set<int32_t> ids;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t id = manager.GetResourceInstanceID(c.type, c.name);
        ASSERT_NE(0, id);
        EXPECT_EQ(id, manager.GetResourceInstanceID(c.type, c.name)) << "the same ID on every call";
        EXPECT_EQ(id, pm.GetInstanceIDFromPath("Library/tarvo default resources", c.localID))
            << "reserved for (resource file, local identifier)";
        EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(id)) << "nothing is loaded up front";
        ids.insert(id);
    }
    EXPECT_EQ(std::size(cases), ids.size()) << "Arial.ttf names three different objects";

    // A base class does not match, nor does a name without its extension or with a trailing space;
    // a null class gives 0 as well.
    EXPECT_EQ(0, manager.GetResourceInstanceID(TypeOf<Object>(), "Arial.ttf")) << "the class must match exactly";
    EXPECT_EQ(0, manager.GetResourceInstanceID(TypeOf<Texture2D>(), "Arial"));
    EXPECT_EQ(0, manager.GetResourceInstanceID(TypeOf<Texture2D>(), "Arial.ttf "));
    EXPECT_EQ(0, manager.GetResourceInstanceID(nullptr, "Arial.ttf"));

    ConsoleCapture capture;
    // The ID lookups above return 0, while asking for the object itself also writes the error that
    // is searched for here.
    EXPECT_EQ(nullptr, manager.GetResource(TypeOf<Object>(), "Arial.ttf"));
    EXPECT_NE(std::string::npos, capture.Text().find(std::string("The resource Arial.ttf") + kMissText));
}

TEST_F(BuiltinResourceManagerTest, LoadsOnFirstRequestOnlyAndUnloadsOnShutDown)
{
    TemporaryFolder folder;
    const ScopedPlatformBundlePath bundle(folder.Path().c_str()); // the file lies in the data folder
    const std::string path = folder.Path("default resources");
    TestAsset* font =
        static_cast<TestAsset*>(Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    font->SetName("font");
    GameObject* other =
        static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The second value of each pair is the local identifier in the file. The rows below refer to
    // the same 7 and 8, while nothing is written under 9.
    WriteObjectsToFile(path, {{font, 7}, {other, 8}});
    // The originals are destroyed so that a later request has to produce its object from the file.
    DestroySingleObject(font);
    DestroySingleObject(other);

    const BuiltinResourceRow rows[] = {
        {7, "font.ttf", TypeOf<TestAsset>()},
        {8, "skin", TypeOf<TestAsset>()}, // the file holds another class there
        {9, "missing.png", TypeOf<TestAsset>()},
    };
    BuiltinResourceManager manager;
    manager.InitializeResources(path.c_str(), rows, std::size(rows));

    ConsoleCapture capture;
    TestAsset* first = manager.GetResource<TestAsset>("font.ttf");
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("font", first->GetName());
    EXPECT_EQ(manager.GetResourceInstanceID(TypeOf<TestAsset>(), "font.ttf"), first->GetInstanceID());
    EXPECT_EQ(first, manager.GetResource<TestAsset>("font.ttf")) << "loaded once";
    EXPECT_TRUE(capture.Text().empty()) << capture.Text();

    struct Miss
    {
        const TypeRecord* type;
        const char* name;
    };
    // Three ways to fail with the same message: the file holds another class under 8, it holds
    // nothing under 9, and no row has the last name.
    for (const Miss& miss : {Miss{TypeOf<TestAsset>(), "skin"}, Miss{TypeOf<TestAsset>(), "missing.png"},
                             Miss{TypeOf<TestAsset>(), "unknown"}})
    {
        SCOPED_TRACE(miss.name);
        // A capture of its own per case, so that text from an earlier miss cannot satisfy the
        // search.
        ConsoleCapture log;
        EXPECT_EQ(nullptr, manager.GetResource(miss.type, miss.name));
        EXPECT_NE(std::string::npos, log.Text().find(std::string("The resource ") + miss.name + kMissText))
            << log.Text();
    }

    // Both IDs are read before unloading, since afterwards the object is gone and the table that
    // answers the lookup is empty.
    const int32_t fontID = first->GetInstanceID();
    const int32_t otherID = manager.GetResourceInstanceID(TypeOf<TestAsset>(), "skin");
    // The failed request for "skin" did load the GameObject before its class was found not to
    // match, so unloading has to cover it too.
    ASSERT_NE(nullptr, InstanceIDToObjectNoLoad(otherID)) << "loaded, but of another class";
    manager.UnloadAllResources();
    EXPECT_EQ(0u, manager.GetEntryCount());
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(fontID));
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(otherID));
}

TEST_F(BuiltinResourceManagerTest, BeforeInitialisationOnlySoftTextureIsLookedFor)
{
    BuiltinResourceManager manager;
    ConsoleCapture capture;
    EXPECT_EQ(nullptr, manager.GetResource(TypeOf<Font>(), "Arial.ttf"));
    EXPECT_TRUE(capture.Text().empty()) << "any other name yields null at once, silently";
    // With the table empty this name is still looked up and reported as missing, unlike the font
    // above.
    EXPECT_EQ(nullptr, manager.GetResource(TypeOf<Texture2D>(), "Soft.psd"));
    EXPECT_NE(std::string::npos, capture.Text().find(std::string("The resource Soft.psd") + kMissText))
        << "the table is still empty";
    EXPECT_FALSE(manager.IsInitialized());
    EXPECT_FALSE(AreBuiltinResourcesInitialized());
    EXPECT_EQ(0u, GetBuiltinResourceManager().GetEntryCount()) << "made empty by the static initialisation";
}
