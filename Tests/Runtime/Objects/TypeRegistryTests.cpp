/*
 * Checks the type registry from both sides: the process-wide table, whose fixed positions and
 * ranges are pinned here, and small standalone registries filled by hand to test numbering and ID
 * conflicts. The global tests read records through TypeOf, by name or by class ID and expect the
 * same record pointer by every route. Most rest on one layout rule: a type's index is followed
 * directly by those of its descendants, so a subtree is a contiguous range. The standalone tests
 * follow a strict order: create, register, assign indices where numbering matters, then destroy.
 */
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/RuntimeTypePairTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// Forward declarations are enough here, because TypeOf is used on these classes without their
// definitions.
class TagManager;

class Texture;
class Texture2D;
class Cubemap;
class RenderTexture;
class Texture2DArray;
class Texture3D;
class LowerResBlitTexture;
class Collider;
class BoxCollider;
class Camera;
class Canvas;
class RectTransform;
class MeshFilter;

// TypeOf yields a usable record even for a struct that is only declared and never registered. Its
// fields then hold sentinels, so callers can tell such a type by its unassigned index instead of
// by a null pointer.
TEST(TypeRegistry, LiveRecordReadsUnregisteredBeforeRegistration)
{
    struct NeverRegistered;
    const TypeRecord* t = TypeOf<NeverRegistered>();
    EXPECT_STREQ("[UNREGISTERED]", t->className);
    EXPECT_EQ(-1, t->persistentTypeID);
    EXPECT_EQ(0xFFFFFFFFu, t->size);
    EXPECT_EQ(kRuntimeTypeIndexUnassigned, t->runtimeTypeIndex);
    EXPECT_EQ(0u, t->descendantCount);
}

TEST(TypeRegistry, EngineClassTableHasTheFixedIndices)
{
    const ClassTableSnapshot& s = GetEngineClassTableSnapshot();
    EXPECT_EQ(96u, s.count);
    struct Row
    {
        const char* name;
        uint32_t index;
        uint32_t count; // 0: not checked
    };
    // The counts include the type itself, so index plus count is the first index after the
    // subtree. Component covers 2 to 36, which places GameObject at 37. EditorExtension ends at
    // 61, GameManager starts at 62 and ends at 83, the last index in Object's range. Adding a
    // class shifts every later row and raises the counts of all its bases.
    const Row rows[] = {
        {"Object", 0, 84},       {"EditorExtension", 1, 61},    {"Component", 2, 35},    {"Behaviour", 3, 15},
        {"Transform", 35, 2},    {"GameObject", 37, 1},         {"NamedObject", 38, 24}, {"Texture", 55, 7},
        {"GameManager", 62, 22}, {"GlobalGameManager", 63, 18}, {"TagManager", 79, 1},   {"LevelGameManager", 81, 3},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        auto it = s.indices.find(r.name);
        // The ASSERT leaves the test before a missing name would make the next lines dereference
        // the end iterator.
        ASSERT_NE(it, s.indices.end());
        EXPECT_EQ(r.index, it->second.first);
        EXPECT_EQ(r.count, it->second.second);
    }
    // The twelve value types follow Object's range, one index each.
    std::vector<uint32_t> valueIndices;
    for (const char* name :
         {"int", "bool", "float", "ManagedObject", "Collision", "Vector3f", "RootMotionData", "Collision2D",
          "AudioMixerLiveUpdateFloat", "AudioMixerLiveUpdateBool", "Polygon2D", "void"})
    {
        auto it = s.indices.find(name);
        ASSERT_NE(it, s.indices.end()) << name;
        EXPECT_EQ(1u, it->second.second) << name;
        valueIndices.push_back(it->second.first);
    }
    // The order among the value types is not pinned. Sorting first means the loop checks only that
    // they fill 84 to 95 without gaps or duplicates, which ends the table at 96 entries.
    std::sort(valueIndices.begin(), valueIndices.end());
    for (size_t i = 0; i < valueIndices.size(); ++i)
        EXPECT_EQ(84u + i, valueIndices[i]);
}

TEST(TypeRegistry, EveryRecordIsItsTableEntryAndSubtreesAreContiguous)
{
    const RuntimeTypeArray& types = GetRuntimeTypes();
    for (size_t i = 0; i < types.count; ++i)
    {
        const TypeRecord* t = types.types[i];
        // A record's own index must equal its slot, so the table can be indexed directly by
        // runtimeTypeIndex.
        ASSERT_EQ(i, t->runtimeTypeIndex) << t->className;
        // Pre-order: a child's range lies inside its base's range.
        if (t->base != nullptr)
        {
            // The base takes the first slot of its range, so a child starts at least one later.
            // The child's end may equal the base's end: Transform ends at 35 + 2 = 37, and so does
            // Component at 2 + 35.
            EXPECT_GE(t->runtimeTypeIndex, t->base->runtimeTypeIndex + 1) << t->className;
            EXPECT_LE(t->runtimeTypeIndex + t->descendantCount, t->base->runtimeTypeIndex + t->base->descendantCount)
                << t->className;
        }
    }
}

TEST(TypeRegistry, IsDerivedFromIsOneRangeTest)
{
    // The pairs cover a type against itself, which counts as derived, direct and distant bases,
    // reversed pairs and unrelated branches. In index terms, Transform at 35 lies inside
    // Component's 2 to 36, while Component at 2 lies outside Transform's 35 to 36. int lies past
    // Object's range, so it derives from nothing there.
    struct Case
    {
        const TypeRecord* type;
        const TypeRecord* base;
        bool expected;
    };
    const Case cases[] = {
        {TypeOf<Transform>(), TypeOf<Transform>(), true},   {TypeOf<Transform>(), TypeOf<Component>(), true},
        {TypeOf<Component>(), TypeOf<Transform>(), false},  {TypeOf<TagManager>(), TypeOf<Object>(), true},
        {TypeOf<Cubemap>(), TypeOf<Texture>(), true},       {TypeOf<BoxCollider>(), TypeOf<Behaviour>(), false},
        {TypeOf<int>(), TypeOf<Object>(), false},           {TypeOf<Object>(), TypeOf<int>(), false},
        {TypeOf<GameObject>(), TypeOf<Component>(), false}, {TypeOf<RectTransform>(), TypeOf<Transform>(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.type->IsDerivedFrom(c.base)) << c.type->className << " / " << c.base->className;
}

TEST(TypeRegistry, FindAllDerivedTypesOfTexture)
{
    std::vector<const TypeRecord*> concrete;
    // With the last argument 1 the abstract Texture itself is left out; with 0, as further down,
    // it is included.
    FindAllDerivedTypes(TypeOf<Texture>(), concrete, 1);
    std::vector<const TypeRecord*> expected = {TypeOf<Cubemap>(),        TypeOf<LowerResBlitTexture>(),
                                               TypeOf<RenderTexture>(),  TypeOf<Texture2D>(),
                                               TypeOf<Texture2DArray>(), TypeOf<Texture3D>()};
    // The results come in index order. Sorting the expected list by index avoids hard-coding the
    // order of the siblings.
    std::sort(expected.begin(), expected.end(),
              [](auto a, auto b) { return a->runtimeTypeIndex < b->runtimeTypeIndex; });
    EXPECT_EQ(expected, concrete);

    std::vector<const TypeRecord*> all = {TypeOf<Object>()};
    FindAllDerivedTypes(TypeOf<Texture>(), all, 0);
    // One entry was there before the call, and Texture's range adds seven: itself and its six
    // concrete classes. The ASSERT also guards the element reads that follow.
    ASSERT_EQ(8u, all.size());
    EXPECT_EQ(TypeOf<Object>(), all[0]); // earlier entries stay in front
    EXPECT_EQ(TypeOf<Texture>(), all[1]);
}

TEST(TypeRegistry, LookupsByNameAndID)
{
    EXPECT_EQ(TypeOf<TagManager>(), FindTypeByName("TagManager"));
    // Passing 1 ignores case. Any other value tested here, 0 or 2, demands an exact match.
    EXPECT_EQ(TypeOf<TagManager>(), FindTypeByName("tagmanager", 1));
    EXPECT_EQ(nullptr, FindTypeByName("tagmanager", 0));
    EXPECT_EQ(nullptr, FindTypeByName("tagmanager", 2)); // the flag counts only as 1
    EXPECT_EQ(TypeOf<Transform>(), FindTypeByPersistentClassID(4));
    EXPECT_EQ(nullptr, FindTypeByPersistentClassID(424242));
    EXPECT_STREQ("Tarvo", TypeOf<Component>()->classNamespace);
    EXPECT_STREQ("UI", TypeOf<RectTransform>()->classNamespace);
    EXPECT_EQ(1480428607, TypeOf<LowerResBlitTexture>()->persistentTypeID);
    EXPECT_TRUE(TypeOf<TagManager>()->isSealed);
    EXPECT_TRUE(TypeOf<Texture>()->isAbstract);
}

TEST(TypeRegistry, DuplicateClassIDIsReportedAndTheNewClassTakesIt)
{
    RuntimeTypeArray table;
    TypeRegistry* registry = objects_internal::CreateStandaloneTypeRegistry(table);
    // The registry is given the addresses of these records, and static storage keeps them valid
    // for its whole life.
    static TypeRecord first = kUnregisteredTypeRecord, second = kUnregisteredTypeRecord;
    TypeRegistrationRecord a = {};
    a.record = kUnregisteredTypeRecord;
    a.record.className = "FirstClass";
    a.record.persistentTypeID = 77;
    a.liveRecord = &first;
    // Copying the first registration gives both classes ID 77, so only the name and the live
    // record differ.
    TypeRegistrationRecord b = a;
    b.record.className = "SecondClass";
    b.liveRecord = &second;

    // The capture has to exist before the registrations, since the conflict is logged while the
    // second one runs.
    ConsoleCapture log;
    RegisterType(*registry, a);
    RegisterType(*registry, b);
    EXPECT_EQ(1, log.Count("ClassID 77 (SecondClass) conflicts with that of another class (FirstClass). Please resolve "
                           "the conflict."));
    // The ID lookup now gives the newcomer, but the first class is still found by its name. The
    // conflict replaces one mapping and does not unregister the class.
    EXPECT_EQ(&second, FindTypeByPersistentClassID(*registry, 77));
    EXPECT_EQ(&first, FindTypeByName(*registry, "FirstClass", 0));
    objects_internal::DestroyStandaloneTypeRegistry(registry);
}

TEST(TypeRegistry, SiblingsAreNumberedInByteOrderOfTheirNames)
{
    RuntimeTypeArray table;
    TypeRegistry* registry = objects_internal::CreateStandaloneTypeRegistry(table);
    // The records exist before any registration, so a child can point at its base while that base
    // is still unregistered.
    static TypeRecord root = kUnregisteredTypeRecord, lower = kUnregisteredTypeRecord, upper = kUnregisteredTypeRecord;
    auto reg = [&](TypeRecord* live, const TypeRecord* base, const char* name, int id)
    {
        TypeRegistrationRecord r = {};
        r.record = kUnregisteredTypeRecord;
        r.record.base = base;
        r.record.className = name;
        r.record.persistentTypeID = id;
        r.record.runtimeTypeIndex = kRuntimeTypeIndexUnassigned;
        r.liveRecord = live;
        RegisterType(*registry, r);
    };
    reg(&lower, &root, "alpha", 5); // registered before its base and before its sibling
    reg(&root, nullptr, "Root", 0);
    reg(&upper, &root, "Zulu", 6);
    // Numbering waits until every class is in, which is why registration order does not matter.
    // Root takes 0, then its children follow by name: 'Z' is 0x5A and 'a' is 0x61, so "Zulu" gets
    // 1 and "alpha" gets 2.
    AssignRuntimeTypeIndices(*registry);
    EXPECT_EQ(0u, root.runtimeTypeIndex);
    EXPECT_EQ(3u, root.descendantCount);
    EXPECT_EQ(1u, upper.runtimeTypeIndex); // "Zulu" < "alpha" in byte order
    EXPECT_EQ(2u, lower.runtimeTypeIndex);
    EXPECT_EQ(3u, table.count);
    EXPECT_EQ(&lower, table.types[2]);
    objects_internal::DestroyStandaloneTypeRegistry(registry);
}

TEST(TypeRegistry, PlaceholderIsOneRecordPerIDAcrossThreads)
{
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    // Sized up front, so each thread writes its own element without a lock and nothing is
    // reallocated meanwhile.
    std::vector<const TypeRecord*> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        threads.emplace_back(
            [&, i]
            {
                ready.fetch_add(1);
                // Spinning until all eight threads have arrived makes their first requests for
                // this ID overlap as closely as possible. A thread that started early would
                // otherwise create the record alone.
                while (ready.load() < kThreads)
                {
                }
                results[i] = FindOrCreatePlaceholderType(123456);
            });
    }
    // The results may be read only after every writer has been joined.
    for (auto& t : threads)
        t.join();
    for (const TypeRecord* r : results)
        EXPECT_EQ(results[0], r);
    EXPECT_STREQ("[UNREGISTERED]", results[0]->className);
    EXPECT_EQ(123456, results[0]->persistentTypeID);
    EXPECT_EQ(kRuntimeTypeIndexUnassigned, results[0]->runtimeTypeIndex);
    EXPECT_EQ(nullptr, FindTypeByPersistentClassID(123456)); // placeholders stay out of the maps
    // -1 is treated as an ID like any other: it gets its own record, and repeated calls return
    // that same one.
    EXPECT_NE(results[0], FindOrCreatePlaceholderType(-1));
    EXPECT_EQ(FindOrCreatePlaceholderType(-1), FindOrCreatePlaceholderType(-1));
}

TEST(TypeRegistry, RequirementPairsNameRegisteredClasses)
{
    const RuntimeTypePairTable& table = GetRuntimeTypePairTable();
    // Stops the test before rows 0 and 23 are read from a table of another size.
    ASSERT_EQ(24u, table.count);
    EXPECT_EQ(TypeOf<Camera>(), table.rows[0].component);
    EXPECT_EQ(TypeOf<Transform>(), table.rows[0].required);
    EXPECT_EQ(TypeOf<Canvas>(), table.rows[23].component);
    EXPECT_EQ(TypeOf<RectTransform>(), table.rows[23].required);
    for (size_t i = 0; i < table.count; ++i)
    {
        // An unassigned index would mean the row names a class that was never registered, as
        // TypeOf still returns a record for it.
        EXPECT_NE(kRuntimeTypeIndexUnassigned, table.rows[i].component->runtimeTypeIndex) << i;
        EXPECT_TRUE(table.rows[i].component->IsDerivedFrom<Component>()) << table.rows[i].component->className;
        EXPECT_TRUE(table.rows[i].required->IsDerivedFrom<Component>()) << i;
    }
}
