// Script behaviours read on a loading thread bind their script (managed instance, wrapper, script
// cache) there while the main thread makes, runs and destroys behaviours of the same class.
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Persistence/AwakeFromLoadQueue.h"
#include "Runtime/Persistence/ObjectWriting.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/ScopedPersistentManager.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Scripting/Behaviours/BehaviourTestSupport.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace BehaviourTest;

namespace
{
using ScriptLoadingThread = BehaviourFixture;

// Each behaviour is stored with its GameObject and its transform, so the first test's file holds 3
// * 300 = 900 objects.
constexpr int kLoadedBehaviours = 300;

} // namespace

TEST_F(ScriptLoadingThread, BehavioursBindTheirScriptOnTheLoadingThreadWhileTheMainThreadRunsScripts)
{
    GameScript* script = CreateGameScriptForClass(&UpdateOnly::s_Type);
    ASSERT_NE(nullptr, script);
    TemporaryFolder folder;
    // The files name each other: they live in the data folder.
    const ScopedPlatformBundlePath bundle(folder.Path().c_str());
    const std::string path = folder.Path("behaviours.assets");
    const std::string scriptsPath = folder.Path("scripts.assets");
    {
        std::vector<GameBehaviour*> made;
        for (int i = 0; i < kLoadedBehaviours; ++i)
            made.push_back(MakeBehaviour(UpdateOnly::s_Type, true, "loaded"));
        // This manager lives only inside the block. The reading half below starts from a new one,
        // which has to find every object through the files and not through the bindings made here.
        PathNamePersistentManager writing;
        const ScopedPersistentManager installed(writing);
        const int self = writing.InsertPathName(path.c_str(), true);
        const int scripts = writing.InsertPathName(scriptsPath.c_str(), true);
        // Path ID 1 in the scripts file has to match in four places: this binding, the script
        // reference, the write of the script and the lookup by path when reading.
        ASSERT_TRUE(writing.BindForWrite(script->GetInstanceID(), scripts, 1));
        int64_t pathID = 1;
        // All objects are bound before the first one is written, so a reference to an object with
        // a higher path ID already has a file and an ID to name. Behaviour i gets IDs 3i+1 to
        // 3i+3, which ends at 900.
        for (GameBehaviour* b : made)
        {
            GameObject& go = b->GetGameObject();
            ASSERT_EQ(b->GetScriptInstanceID(), script->GetInstanceID());
            ASSERT_TRUE(writing.BindForWrite(go.GetInstanceID(), self, pathID++));
            ASSERT_TRUE(writing.BindForWrite(go.QueryTransform()->GetInstanceID(), self, pathID++));
            ASSERT_TRUE(writing.BindForWrite(b->GetInstanceID(), self, pathID++));
        }
        SerializedFileWriter writer;
        const int32_t scriptsFile = AddExternalStream(writer, writing, self, scripts);
        // One index serves all 300 behaviours because they share one script; it is narrowed to 16
        // bits where each behaviour is written.
        const int scriptIndex = writer.AddScriptReference(scriptsFile, 1);
        writing.SetActiveStream(self);
        // The count restarts because this loop has to visit the objects in the same order as the
        // binding loop. A different order would store an object under an ID bound to another one.
        pathID = 1;
        for (GameBehaviour* b : made)
        {
            GameObject& go = b->GetGameObject();
            ASSERT_TRUE(WriteObject(writer, pathID++, go));
            ASSERT_TRUE(WriteObject(writer, pathID++, *go.QueryTransform()));
            ASSERT_TRUE(
                WriteObject(writer, pathID++, *b, kReadWriteFromSerializedFile, static_cast<int16_t>(scriptIndex)));
        }
        writing.SetActiveStream(-1);
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        SerializedFileWriter scriptWriter;
        AddExternalStream(scriptWriter, writing, scripts, scripts);
        writing.SetActiveStream(scripts);
        ASSERT_TRUE(WriteObject(scriptWriter, 1, *script));
        writing.SetActiveStream(-1);
        ASSERT_TRUE(scriptWriter.WriteToFile(scriptsPath.c_str()));
        // The originals go before the file is read, so the behaviours checked later can only be
        // the loaded ones. The script object stays until the end of the test.
        for (GameBehaviour* b : made)
            DestroyGameObjectTree(&b->GetGameObject());
    }

    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    // The script asset as the build has it: loaded from its file (the behaviours name it there).
    Object* loadedScript = DereferencePPtr(pm.GetInstanceIDFromPath(scriptsPath.c_str(), 1));
    ASSERT_NE(nullptr, loadedScript);
    ASSERT_EQ(&UpdateOnly::s_Type, static_cast<GameScript*>(loadedScript)->GetClass());
    LabelVector<int32_t> ids{LabelAllocator<int32_t>(kMemTempAlloc)};
    std::atomic<bool> loaded{false};
    // The thread captures locals by reference, so pm, path, ids and loaded have to outlive it. The
    // main thread leaves ids alone until the join.
    std::thread loader(
        [&]
        {
            // Attachment encloses the whole load, since reading a behaviour creates its managed
            // instance on this thread. The flag is set last, after the unlock and the detach.
            qv::AttachCurrentThread();
            pm.Lock();
            pm.LoadFileCompletely(path.c_str(), true, &ids);
            pm.Unlock();
            qv::DetachCurrentThread();
            loaded.store(true, std::memory_order_release);
        });
    // Meanwhile the main thread binds scripts of the same class and runs them.
    int frames = 0;
    // At least three frames run even if the load ends first: with the flag set during frame 1,
    // frames 2 and 3 still run. A longer load keeps the loop going until a frame ends with the
    // flag set.
    do
    {
        GameBehaviour* b = MakeBehaviour(UpdateOnly::s_Type);
        RunFrame();
        // A new behaviour has seen exactly one frame. EXPECT is used because a failing ASSERT
        // would return from the test with the thread still joinable, and destroying a joinable
        // std::thread ends the process.
        EXPECT_EQ(1, InstanceOf<UpdateOnly>(b)->updates);
        DestroyGameObjectTree(&b->GetGameObject());
        ++frames;
    } while (!loaded.load(std::memory_order_acquire) || frames < 3);
    loader.join();

    // The main thread finishes the load in a fixed order: take the objects that were read,
    // register them so that lookups by instance ID find them, then awake them.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    pm.TakeLoadedObjects(ids.data(), static_cast<int>(ids.size()), queue);
    queue.RegisterObjects();
    queue.AwakeAllOrdered(3, true);
    std::vector<GameBehaviour*> behaviours;
    // The IDs cover all three kinds of object. GameObjects go into the fixture's list, behaviours
    // are kept for the checks, and transforms match neither branch.
    for (int32_t id : ids)
    {
        Object* o = InstanceIDToObjectNoLoad(id);
        ASSERT_NE(nullptr, o);
        if (o->IsDerivedFrom<GameObject>())
            objects.push_back(id);
        else if (o->IsDerivedFrom<GameBehaviour>())
            behaviours.push_back(static_cast<GameBehaviour*>(o));
    }
    ASSERT_EQ(static_cast<size_t>(kLoadedBehaviours), behaviours.size());
    for (GameBehaviour* b : behaviours)
    {
        ASSERT_NE(nullptr, b->GetInstance());
        EXPECT_EQ(&UpdateOnly::s_Type, GetScriptingObjectClass(b->GetInstance()));
        // The link has to hold both ways: the instance leads back to its behaviour, and asking for
        // the behaviour's wrapper returns that same instance instead of a second one.
        EXPECT_EQ(b, GetCachedNativePointer(b->GetInstance()));
        EXPECT_EQ(b->GetInstance(), GetOrCreateScriptingWrapper(b));
        // The script compared is the one read from the file. The one made at the top has the same
        // class but is a separate object.
        EXPECT_EQ(loadedScript->GetInstanceID(), b->GetScriptInstanceID());
    }
    // No frame ran while the originals existed, so they were stored with a count of 0, and this
    // first frame after awaking brings each to 1.
    RunFrame();
    for (GameBehaviour* b : behaviours)
        EXPECT_EQ(1, InstanceOf<UpdateOnly>(b)->updates);
    DestroySingleObject(loadedScript);
    DestroySingleObject(script);
}

// A script's references to a behaviour and an engine object the file stores later get them, on
// both load paths on a loading thread; the later read fills the same instance.
TEST_F(ScriptLoadingThread, AReferenceToABehaviourStoredLaterGetsItsInstance)
{
    GameScript* linkerScript = CreateGameScriptForClass(&Linker::s_Type);
    GameScript* targetScript = CreateGameScriptForClass(&UpdateOnly::s_Type);
    ASSERT_NE(nullptr, linkerScript);
    ASSERT_NE(nullptr, targetScript);
    TemporaryFolder folder;
    const ScopedPlatformBundlePath bundle(folder.Path().c_str());
    const std::string path = folder.Path("linked.assets");
    const std::string scriptsPath = folder.Path("scripts.assets");
    {
        GameBehaviour* linker = MakeBehaviour(Linker::s_Type, true, "linker");
        GameBehaviour* target = MakeBehaviour(UpdateOnly::s_Type, true, "target");
        InstanceOf<Linker>(linker)->target = qv::Ref<UpdateOnly>(InstanceOf<UpdateOnly>(target));
        InstanceOf<Linker>(linker)->targetTransform = qv::Ref<TarvoEngine::Object>(
            static_cast<TarvoEngine::Object*>(GetOrCreateScriptingWrapper(target->GetGameObject().QueryTransform())));
        // A value that running could not produce here: a new instance starts at 0 and no frame
        // runs on the target, so a 7 after loading must come from the file.
        InstanceOf<UpdateOnly>(target)->updates = 7;
        PathNamePersistentManager writing;
        const ScopedPersistentManager installed(writing);
        const int self = writing.InsertPathName(path.c_str(), true);
        const int scripts = writing.InsertPathName(scriptsPath.c_str(), true);
        ASSERT_TRUE(writing.BindForWrite(linkerScript->GetInstanceID(), scripts, 1));
        ASSERT_TRUE(writing.BindForWrite(targetScript->GetInstanceID(), scripts, 2));
        // The linker first: its reference names an object stored after it.
        GameBehaviour* order[] = {linker, target};
        // The linker's objects get IDs 1, 2 and 3 and the target's 4, 5 and 6. The linker, read at
        // 3, therefore names the transform at 5 and the behaviour at 6 before either is reached.
        int64_t pathID = 1;
        for (GameBehaviour* b : order)
        {
            const GameObject& go = b->GetGameObject();
            ASSERT_TRUE(writing.BindForWrite(go.GetInstanceID(), self, pathID++));
            ASSERT_TRUE(writing.BindForWrite(go.QueryTransform()->GetInstanceID(), self, pathID++));
            ASSERT_TRUE(writing.BindForWrite(b->GetInstanceID(), self, pathID++));
        }
        SerializedFileWriter writer;
        const int32_t scriptsFile = AddExternalStream(writer, writing, self, scripts);
        // The entries follow the sequence of order[], so index i picks the script of the behaviour
        // written in pass i.
        const int16_t scriptIndex[] = {static_cast<int16_t>(writer.AddScriptReference(scriptsFile, 1)),
                                       static_cast<int16_t>(writer.AddScriptReference(scriptsFile, 2))};
        writing.SetActiveStream(self);
        pathID = 1;
        for (int i = 0; i < 2; ++i)
        {
            GameObject& go = order[i]->GetGameObject();
            ASSERT_TRUE(WriteObject(writer, pathID++, go));
            ASSERT_TRUE(WriteObject(writer, pathID++, *go.QueryTransform()));
            ASSERT_TRUE(WriteObject(writer, pathID++, *order[i], kReadWriteFromSerializedFile, scriptIndex[i]));
        }
        writing.SetActiveStream(-1);
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        SerializedFileWriter scriptWriter;
        AddExternalStream(scriptWriter, writing, scripts, scripts);
        writing.SetActiveStream(scripts);
        ASSERT_TRUE(WriteObject(scriptWriter, 1, *linkerScript));
        ASSERT_TRUE(WriteObject(scriptWriter, 2, *targetScript));
        writing.SetActiveStream(-1);
        ASSERT_TRUE(scriptWriter.WriteToFile(scriptsPath.c_str()));
        DestroyGameObjectTree(&linker->GetGameObject());
        DestroyGameObjectTree(&target->GetGameObject());
    }

    // Both passes read the same two files, each with its own manager, and destroy what they loaded
    // before the next begins.
    for (const bool preallocate : {true, false})
    {
        SCOPED_TRACE(preallocate ? "preallocated" : "one object at a time");
        PathNamePersistentManager pm;
        const ScopedPersistentManager installed(pm);
        Object* scriptsLoaded[] = {DereferencePPtr(pm.GetInstanceIDFromPath(scriptsPath.c_str(), 1)),
                                   DereferencePPtr(pm.GetInstanceIDFromPath(scriptsPath.c_str(), 2))};
        ASSERT_NE(nullptr, scriptsLoaded[0]);
        ASSERT_NE(nullptr, scriptsLoaded[1]);
        LabelVector<int32_t> ids{LabelAllocator<int32_t>(kMemTempAlloc)};
        // On a loading thread, as a scene loads, while the main thread runs scripts of the class the
        // reference binds ahead.
        std::atomic<bool> loaded{false};
        // A plain bool is enough: the loader writes it before the release store, and the main
        // thread reads it only after the join.
        bool read = false;
        std::thread loader(
            [&]
            {
                qv::AttachCurrentThread();
                pm.Lock();
                read = pm.LoadFileCompletely(path.c_str(), preallocate, &ids);
                pm.Unlock();
                qv::DetachCurrentThread();
                loaded.store(true, std::memory_order_release);
            });
        do
        {
            GameBehaviour* b = MakeBehaviour(UpdateOnly::s_Type);
            RunFrame();
            DestroyGameObjectTree(&b->GetGameObject());
        } while (!loaded.load(std::memory_order_acquire));
        loader.join();
        // This check waits for the join, because a failing ASSERT leaves the test at once.
        ASSERT_TRUE(read);
        AwakeFromLoadQueue queue(kMemTempAlloc);
        pm.TakeLoadedObjects(ids.data(), static_cast<int>(ids.size()), queue);
        queue.RegisterObjects();
        queue.AwakeAllOrdered(3, true);
        // Two behaviours with three objects each. The IDs are expected in stored order, so path ID
        // 3 is ids[2], the linker, and path ID 6 is ids[5], the target.
        ASSERT_EQ(6u, ids.size());
        auto* linker = dynamic_cast<GameBehaviour*>(InstanceIDToObjectNoLoad(ids[2]));
        auto* target = dynamic_cast<GameBehaviour*>(InstanceIDToObjectNoLoad(ids[5]));
        ASSERT_NE(nullptr, linker);
        ASSERT_NE(nullptr, target);
        ASSERT_NE(nullptr, target->GetInstance());
        // This compares identity, not content: had the later read made a new instance, the linker
        // would still hold the one bound ahead and the pointers would differ.
        EXPECT_EQ(target->GetInstance(), InstanceOf<Linker>(linker)->target.get());
        // No frame may run between awaking and this check, as an update would raise the count to
        // 8.
        EXPECT_EQ(7, InstanceOf<UpdateOnly>(target)->updates) << "the later read filled the same instance";
        EXPECT_EQ(GetOrCreateScriptingWrapper(target->GetGameObject().QueryTransform()),
                  InstanceOf<Linker>(linker)->targetTransform.get())
            << "an engine object stored later, too";
        EXPECT_EQ(target, GetCachedNativePointer(target->GetInstance()));
        DestroyGameObjectTree(&linker->GetGameObject());
        DestroyGameObjectTree(&target->GetGameObject());
        for (Object* s : scriptsLoaded)
            DestroySingleObject(s);
    }
    DestroySingleObject(linkerScript);
    DestroySingleObject(targetScript);
}
