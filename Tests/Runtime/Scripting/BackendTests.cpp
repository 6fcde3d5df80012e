/*
 * Exercises the scripting backend through its free functions, using a few managed classes declared
 * and registered here. A global test environment starts the runtime once and registers the common
 * types in BackendTest.dll, and the tests then look those types up, create objects, invoke methods
 * and walk references. Runtime state is shared by the whole process, so the two classes needed in
 * an unregistered state are registered inside their own tests. The last test checks the UTF-8 and
 * UTF-16 converters directly.
 */
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Core/Strings/UnicodeConversion.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace BackendTest
{
// Deriving from EngineObject matters to the liveness test, which filters on that base: an Asset is
// reported, a Holder is not.
class Asset : public qv::EngineObject
{
    QV_CLASS(Asset, qv::EngineObject)
  public:
    Asset() = default;
};
class Holder : public System::Object
{
    QV_CLASS(Holder, System::Object)
  public:
    // The 3 marks an object whose constructor has run. A freshly allocated Holder reads 0 here,
    // and Scale depends on the value: 1.5 becomes 4.5.
    Holder() : single(nullptr), many(nullptr), count(3) {}
    qv::Ref<Asset> single;
    qv::Ref<qv::Array<qv::Ref<Asset>>> many;
    int32_t count;
    void Throw() { qv::ThrowInvalidOperation("thrown by managed code"); }
    double Scale(double v) { return v * count; }
};
class BadStatic : public System::Object
{
    QV_CLASS(BadStatic, System::Object)
  public:
    BadStatic() = default;
    // Throws so that creating the first object of this class fails while the class is being
    // initialised.
    static void StaticConstructor() { qv::ThrowInvalidOperation("no"); }
};
// Registered only by the test that looks it up before and after.
class Late : public System::Object
{
    QV_CLASS(Late, System::Object)
  public:
    Late() = default;
};
// Kept apart from Late because no test undoes a registration: with one shared class, the threaded
// test running first would break the other test's check that the name is still unknown.
class LateOnAnotherThread : public System::Object
{
    QV_CLASS(LateOnAnotherThread, System::Object)
  public:
    LateOnAnotherThread() = default;
};
struct Vec6
{
    QV_STRUCT(Vec6)
    float x, y, z;
};
} // namespace BackendTest
using namespace BackendTest;

QV_DEFINE_TYPE(BackendTest::Asset, "BackendTest", "Asset") {}
// The order of these calls is the order in which fields and methods are listed later. The tests
// index into those lists, with count as fields[2] and Scale as methods[1], so a new entry belongs
// at the end, and the expected sizes change with it.
QV_DEFINE_TYPE(BackendTest::Holder, "BackendTest", "Holder")
{
    t.Field("single", &Holder::single);
    t.Field("many", &Holder::many);
    t.Field("count", &Holder::count);
    t.Method<&Holder::Throw>("Throw");
    t.Method<&Holder::Scale>("Scale");
}
QV_DEFINE_TYPE(BackendTest::BadStatic, "BackendTest", "BadStatic") {}
QV_DEFINE_TYPE(BackendTest::Late, "BackendTest", "Late") {}
QV_DEFINE_TYPE(BackendTest::LateOnAnotherThread, "BackendTest", "LateOnAnotherThread") {}
// Only x is registered as a field, yet the size tests expect 12 bytes per element, which covers
// all three floats.
QV_DEFINE_STRUCT(BackendTest::Vec6, "BackendTest", "Vec6", qv::kTypeAttrPublic)
{
    t.Field("x", &Vec6::x);
}

namespace
{
class BackendEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        const char* argv[] = {"tests"};
        // A fatal failure in a global environment's SetUp makes googletest skip the tests, so they
        // do not run against a runtime that failed to start.
        ASSERT_TRUE(ScriptingBackendStart(1, argv, "/tmp/config", "/tmp/data", "QORVEX Root Domain"));
        qv::Assembly* a = qv::GetOrCreateAssembly("BackendTest.dll");
        for (qv::TypeInfo* t : {&Asset::s_Type, &Holder::s_Type, &BadStatic::s_Type, &Vec6::s_Type})
            qv::RegisterType(a, *t);
    }
};
// The initialiser does the work: it registers the environment before main runs the tests.
// Googletest takes ownership of the object, so it must not be deleted here. The variable exists
// only to give the call a place at namespace scope.
[[maybe_unused]] ::testing::Environment* const s_Env = ::testing::AddGlobalTestEnvironment(new BackendEnvironment);

ScriptingImagePtr TestImage()
{
    return ScriptingAssemblyGetImage(ScriptingDomainOpenAssembly(GetScriptingRootDomain(), "BackendTest.dll"));
}

TEST(ScriptingBackend, AssembliesAndClassesByName)
{
    ScriptingImagePtr image = TestImage();
    ASSERT_NE(image, nullptr);
    // The extension plays no part in the match: the bare name, .dll and .exe all give the same
    // image, while the file name reported stays the one it was created with.
    EXPECT_EQ(ScriptingDomainOpenAssembly(GetScriptingRootDomain(), "BackendTest"), image);
    EXPECT_EQ(ScriptingDomainOpenAssembly(GetScriptingRootDomain(), "BackendTest.exe"), image);
    EXPECT_EQ(ScriptingDomainOpenAssembly(GetScriptingRootDomain(), "Missing.dll"), nullptr);
    EXPECT_STREQ(ScriptingImageGetFileName(image), "BackendTest.dll");
    ScriptingClassPtr holder = ScriptingClassFromName(image, "BackendTest", "Holder");
    // A class handle is the address of the type's static s_Type, so classes can be compared by
    // pointer.
    ASSERT_EQ(holder, &Holder::s_Type);
    EXPECT_EQ(ScriptingClassFromName(image, "BackendTest", "holder"), nullptr);
    EXPECT_EQ(ScriptingClassGetImage(holder), image);
    EXPECT_STREQ(ScriptingClassGetNamespace(holder), "BackendTest");
    EXPECT_EQ(ScriptingClassGetParent(&System::Object::s_Type), nullptr);
    EXPECT_STREQ(ScriptingImageGetFileName(GetScriptingCorlib()), "mscorlib.dll");
    EXPECT_NE(ScriptingClassFromName(GetScriptingCorlib(), "System", "String"), nullptr);
    EXPECT_STREQ(GetScriptingConfigDirectory(), "/tmp/config");
}

TEST(ScriptingBackend, LoadedClassNamesFollowTheRegistry)
{
    struct Case
    {
        const char* ns;
        const char* name;
        bool found;
    };
    // Each miss is close to a real name, to catch a loose comparison: other case, an empty half, a
    // prefix, an extra letter. "String" exists in System but not in BackendTest, so namespace and
    // name must match as a pair, not each on its own.
    const Case cases[] = {{"BackendTest", "Holder", true},   {"BackendTest", "holder", false},
                          {"backendtest", "Holder", false},  {"", "Holder", false},
                          {"BackendTest", "", false},        {"System", "String", true},
                          {"BackendTest", "String", false},  {"BackendTest", "Hold", false},
                          {"BackendTest", "HolderX", false}, {"BackendTestX", "Holder", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsLoadedScriptingClassName(c.ns, c.name), c.found) << c.ns << "." << c.name;
    // A class registered after a lookup is found by the next one.
    EXPECT_FALSE(IsLoadedScriptingClassName("BackendTest", "Late"));
    // The failed lookup just before this is part of the test: an answer remembered from it would
    // keep Late hidden. Holder is asked for again afterwards to show that older names survive the
    // change.
    qv::RegisterType(qv::GetOrCreateAssembly("BackendTest.dll"), Late::s_Type);
    EXPECT_TRUE(IsLoadedScriptingClassName("BackendTest", "Late"));
    EXPECT_TRUE(IsLoadedScriptingClassName("BackendTest", "Holder"));
}

// Log lines with traces ask from any thread while a class may be registered: every answer is
// right, and the class registered is found once its registration has returned.
TEST(ScriptingBackend, LoadedClassNamesFromSeveralThreadsWhileAClassIsRegistered)
{
    constexpr int kThreads = 4;
    constexpr int kLookups = 2000;
    std::atomic<bool> registered{false};
    // Worker threads only count wrong answers; the total is checked once, after they have
    // finished.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kLookups; ++i)
                {
                    // The flag must be read before the lookups. If it is already true,
                    // registration had returned and the class has to be found; if it is false,
                    // both answers are acceptable and none is checked. Read afterwards, it could
                    // turn true between a correct miss and the check, and count an error that
                    // never happened.
                    const bool after = registered.load();
                    if (!IsLoadedScriptingClassName("BackendTest", "Holder") ||
                        IsLoadedScriptingClassName("BackendTest", "Missing") ||
                        (after && !IsLoadedScriptingClassName("BackendTest", "LateOnAnotherThread")))
                        wrong.fetch_add(1);
                }
            });
    // Runs while the workers are looking names up. The flag is set only once the call has
    // returned, since that is the moment from which the class must be visible.
    qv::RegisterType(qv::GetOrCreateAssembly("BackendTest.dll"), LateOnAnotherThread::s_Type);
    registered.store(true);
    // The lambdas hold references to local variables, so every thread has to end before this
    // function returns, and before the count is final.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(IsLoadedScriptingClassName("BackendTest", "LateOnAnotherThread"));
}

TEST(ScriptingBackend, ElementSizesAndKinds)
{
    EXPECT_EQ(ScriptingClassGetArrayElementSize(&qv::g_BooleanType), 1);
    EXPECT_EQ(ScriptingClassGetArrayElementSize(&qv::g_SingleType), 4);
    // Elements of a class type are stored as references, so the size is that of a pointer, 8,
    // however large the object is.
    EXPECT_EQ(ScriptingClassGetArrayElementSize(&Holder::s_Type), 8);
    // The instance size includes the 16-byte object header of a boxed value, which array elements
    // do not have: 28 - 16 = 12, three floats of 4 bytes.
    ASSERT_EQ(ScriptingClassGetInstanceSize(&Vec6::s_Type), 28);
    EXPECT_EQ(ScriptingClassGetArrayElementSize(&Vec6::s_Type), 12);
    ScriptingClassPtr floatArray = ScriptingArrayClassGet(&qv::g_SingleType, 1);
    EXPECT_EQ(ScriptingArrayClassGetElementSize(floatArray), 4);
    // Array, string, ordinary class, struct and System.Object each give a kind of their own, so
    // String and Object must not fall into the general class case.
    EXPECT_EQ(ScriptingTypeGetKind(floatArray), 0x1d);
    EXPECT_EQ(ScriptingTypeGetClassOrElementClass(floatArray), &qv::g_SingleType);
    EXPECT_EQ(ScriptingTypeGetKind(&System::String::s_Type), 0x0e);
    EXPECT_EQ(ScriptingTypeGetKind(&Holder::s_Type), 0x12);
    EXPECT_EQ(ScriptingTypeGetKind(&Vec6::s_Type), 0x11);
    EXPECT_EQ(ScriptingTypeGetKind(&System::Object::s_Type), 0x1c);
    // The caller owns the returned name and has to release it with ScriptingFree.
    char* name = ScriptingTypeGetName(floatArray);
    EXPECT_STREQ(name, "System.Single[]");
    ScriptingFree(name);
}

TEST(ScriptingBackend, FieldsMethodsAndTypeObjects)
{
    ScriptingList<ScriptingFieldPtr> fields;
    ScriptingClassGetFields(&Holder::s_Type, fields);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_STREQ(ScriptingFieldGetName(fields[0]), "single");
    // The first field starts right after the 16-byte object header, so offsets count from the
    // start of the object, not from its first field.
    EXPECT_EQ(ScriptingFieldGetOffset(fields[0]), 16);
    // Compared by pointer, so asking for the array class of the same element type must give the
    // same class again.
    EXPECT_EQ(ScriptingFieldGetType(fields[1]), qv::ArrayClassOf(&Asset::s_Type));
    EXPECT_EQ(ScriptingClassGetFieldFromName(&Holder::s_Type, "count"), fields[2]);
    ScriptingList<ScriptingMethodPtr> methods;
    ScriptingClassGetMethods(&Holder::s_Type, methods);
    ASSERT_EQ(methods.size(), 2u);
    EXPECT_STREQ(ScriptingMethodGetName(methods[1]), "Scale");
    EXPECT_EQ(ScriptingMethodGetParameterType(methods[1], 0), &qv::g_DoubleType);
    // Scale has one parameter, so index 1 is past the end and gives null.
    EXPECT_EQ(ScriptingMethodGetParameterType(methods[1], 1), nullptr);
    EXPECT_EQ(ScriptingMethodGetReturnType(methods[1]), &qv::g_DoubleType);
    EXPECT_TRUE(ScriptingMethodIsInstance(methods[1]));

    // A class has a single type object, and it must still be the same one after a collection,
    // because callers compare type objects by address.
    ScriptingObjectPtr t1 = ScriptingClassGetTypeObject(&Holder::s_Type);
    CollectScriptingGarbage();
    EXPECT_EQ(ScriptingClassGetTypeObject(&Holder::s_Type), t1);
    EXPECT_EQ(GetScriptingClassFromSystemType(t1), &Holder::s_Type);
    EXPECT_EQ(GetScriptingClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassGetTypeObject(nullptr), nullptr);
}

TEST(ScriptingBackend, InvokeReturnsExceptionsAndBoxesResults)
{
    qv::Ref<System::Object> h = CreateScriptingObject(&Holder::s_Type);
    ASSERT_NE(h.get(), nullptr);
    // Creation only allocates zeroed memory; the constructor is a separate call. Code that needs
    // initialised fields has to make both calls, in this order.
    EXPECT_EQ(static_cast<Holder*>(h.get())->count, 0) << "no constructor runs";
    // Null here means that the constructor finished without an exception.
    EXPECT_EQ(RunScriptingConstructorReturningException(h.get()), nullptr);
    EXPECT_EQ(static_cast<Holder*>(h.get())->count, 3);

    ScriptingExceptionPtr exc = nullptr;
    ScriptingMethodPtr thrower = qv::FindMethod(&Holder::s_Type, "Throw", 0);
    // The managed exception does not unwind into the caller: it arrives through exc, and the
    // result is null. A null result alone is no proof of failure, so callers have to look at exc.
    EXPECT_EQ(InvokeScriptingMethod(thrower, h.get(), nullptr, &exc), nullptr);
    ASSERT_NE(exc, nullptr);
    EXPECT_STREQ(ScriptingExceptionGetClassName(exc), "InvalidOperationException");

    double v = 1.5;
    // Arguments are passed as an array of pointers to the values, not as the values themselves.
    void* args[] = {&v};
    ScriptingObjectPtr r = InvokeScriptingMethod(qv::FindMethod(&Holder::s_Type, "Scale", 1), h.get(), args, &exc);
    // exc still held the exception from Throw, so this also shows that a successful call resets it
    // to null.
    EXPECT_EQ(exc, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(r), &qv::g_DoubleType);
    // The double comes back boxed, and unboxing gives a pointer to the value inside the object:
    // 1.5 * 3 = 4.5, with the 3 set by the constructor run above.
    EXPECT_EQ(*static_cast<double*>(ScriptingObjectUnbox(r)), 4.5);

    EXPECT_EQ(CreateScriptingObject(&BadStatic::s_Type), nullptr) << "a throwing static constructor gives null";
    EXPECT_EQ(CreateScriptingObjectFromNullableClass(nullptr), nullptr);
}

TEST(ScriptingBackend, ExceptionsByNameAndRaiseReachTheManagedCaller)
{
    ScriptingExceptionPtr e =
        ScriptingCreateException(GetScriptingCorlib(), "System", "ArgumentException", "bad value");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->get_Message()->ToUtf8(), "bad value");
    ScriptingExceptionPtr n = ScriptingCreateArgumentNullException("target");
    EXPECT_STREQ(ScriptingExceptionGetClassName(n), "ArgumentNullException");
    // Raising throws the very object it was given, without wrapping or copying it, so the caught
    // pointer equals e.
    System::Exception* caught = qv::Catch([&] { ScriptingRaiseException(e); }).get();
    EXPECT_EQ(caught, e);
}

TEST(ScriptingBackend, StringsArraysAndTheStackBufferRule)
{
    EXPECT_EQ(GetScriptingArrayLength(nullptr), 0);
    // The conversion takes the address of a string pointer, and that pointer may be null: the
    // result is then an empty string that still carries the kMemString label.
    ScriptingStringPtr none = nullptr;
    core::string empty = ScriptingStringToCoreString(&none);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.get_memory_label(), kMemString);

    // The length decides how much of the source is used: 3 of the 6 characters, so "def" is left
    // out.
    ScriptingStringPtr s = CreateScriptingStringWithLength("abcdef", 3);
    EXPECT_EQ(ScriptingStringGetLength(s), 3);
    EXPECT_EQ(ScriptingStringGetChars(s)[2], 'c');
    EXPECT_EQ(std::string(ScriptingStringObjectToCoreString(s).c_str()), "abc");

    // The counter keeps running across conversions, so only its change from this point means
    // anything. The two lengths sit on either side of the limit: 499 must leave it alone and 500
    // must raise it by exactly one.
    uint64_t before = GetScriptingStringTempBufferCount();
    std::string text499(499, 'x');
    EXPECT_EQ(ScriptingStringObjectToCoreString(CreateScriptingString(text499.c_str())).size(), 499u);
    EXPECT_EQ(GetScriptingStringTempBufferCount(), before) << "499 units convert on the stack";
    std::string text500(500, 'y');
    EXPECT_EQ(ScriptingStringObjectToCoreString(CreateScriptingString(text500.c_str())).size(), 500u);
    EXPECT_EQ(GetScriptingStringTempBufferCount(), before + 1) << "500 units take the temporary allocator";

    ScriptingArrayPtr floats = CreateScriptingArray(&qv::g_SingleType, 4, 3);
    EXPECT_EQ(GetScriptingArrayLength(floats), 3);
    // New arrays are zero-filled. The address is worked out from the index and the element size,
    // here 2 * 4 = 8 bytes into the data, so the size passed has to match the one used at
    // creation.
    EXPECT_EQ(*static_cast<float*>(GetScriptingArrayElementAddress(floats, 2, 4)), 0.0f);
    ScriptingArrayPtr refs = CreateScriptingArray(&Holder::s_Type, 8, 2);
    ScriptingObjectPtr h = CreateScriptingObject(&Holder::s_Type);
    SetScriptingArrayElementRef(refs, 1, h);
    EXPECT_EQ(GetScriptingArrayElementRef(refs, 1), h);
    // Storing into slot 1 leaves its neighbour at null, the starting value of a reference element.
    EXPECT_EQ(GetScriptingArrayElementRef(refs, 0), nullptr);
}

TEST(ScriptingBackend, HandlesThroughTheInterface)
{
    // The new object is handed straight to the handle and kept in no variable, so the handle is
    // what has to carry it through the collection.
    int64_t strong = ScriptingGCHandleNew(CreateScriptingObject(&Holder::s_Type), kScriptingGCHandleStrong);
    CollectScriptingGarbage();
    EXPECT_NE(ScriptingGCHandleGetTarget(strong), nullptr);
    // A strong handle keeps its target alive until it is freed, so each one needs a matching free.
    ScriptingGCHandleFree(strong);
    EXPECT_EQ(ScriptingGCHandleGetTarget(-1), nullptr);
}

// OnLive is passed as a plain function pointer and captures nothing, so it finds its list through
// this pointer. It has to be set before a walk starts.
std::vector<ScriptingObjectPtr>* s_Found;
void OnLive(ScriptingObjectPtr o, void*)
{
    s_Found->push_back(o);
}

TEST(ScriptingBackend, LivenessWalkReportsReachableObjectsOfTheFilterClass)
{
    qv::Ref<Holder> root = qv::New<Holder>();
    qv::Ref<Asset> direct = qv::New<Asset>();
    qv::Ref<Asset> inArray = qv::New<Asset>();
    // No field or array element refers to this one. The local Ref does not count, because the walk
    // follows references from the given root only.
    qv::Ref<Asset> unreachable = qv::New<Asset>();
    root->single = direct.get();
    // Slot 0 stays null on purpose, so the walk has to step over an empty element to reach the one
    // in slot 1.
    root->many = qv::Array<qv::Ref<Asset>>::New(2);
    (*root->many)[1] = inArray;
    std::vector<ScriptingObjectPtr> found;
    s_Found = &found;
    // Static because the two lambdas below become plain function pointers and so cannot capture
    // locals. Statics keep their values between runs, hence the explicit reset.
    static int stops, starts;
    stops = starts = 0;
    ScriptingLivenessState st = ScriptingLivenessCalculationBegin(
        &qv::EngineObject::s_Type, 100, &OnLive, nullptr, [] { stops++; }, [] { starts++; });
    ScriptingLivenessCalculationFromRoot(root.get(), st);
    ScriptingLivenessCalculationEnd(st);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(starts, 1);
    auto has = [&](void* p) { return std::find(found.begin(), found.end(), p) != found.end(); };
    EXPECT_TRUE(has(direct.get()));
    EXPECT_TRUE(has(inArray.get()));
    EXPECT_FALSE(has(unreachable.get()));
    // Exactly the two assets: the root Holder and the array are passed through but are not of the
    // filter class, and neither asset is reported twice.
    EXPECT_EQ(found.size(), 2u);
}

TEST(ScriptingBackend, ThreadsAttachAndDetach)
{
    EXPECT_TRUE(IsCurrentThreadAttachedToScripting());
    // Each flag starts with the opposite of the expected value, so a thread body that did not run
    // would fail all three checks.
    bool before = true, during = false, after = true;
    std::thread(
        [&]
        {
            // A thread made outside the runtime starts unattached and has no scripting thread
            // object; it has to attach before it counts as a scripting thread, and detach again
            // before it ends.
            before = IsCurrentThreadAttachedToScripting() || ScriptingThreadCurrent() != nullptr;
            ScriptingThreadPtr t = ScriptingThreadAttach(GetScriptingRootDomain());
            during = IsCurrentThreadAttachedToScripting() && ScriptingThreadCurrent() == t;
            ScriptingThreadDetach(t);
            after = IsCurrentThreadAttachedToScripting();
        })
        .join();
    EXPECT_FALSE(before);
    EXPECT_TRUE(during);
    EXPECT_FALSE(after);
}

// The engine's converters as this layer relies on them (surrogate pairs kept both ways).
TEST(ScriptingUtf, ConversionTable)
{
    // The emoji is U+1F600. Less 0x10000 that leaves 0xF600, whose upper ten bits 0x3D give 0xD83D
    // and whose lower ten bits 0x200 give 0xDE00. A stray continuation byte fails, but a sequence
    // cut off by the end of the input counts as success and yields the units before it.
    struct Case
    {
        const char* utf8;
        size_t bytes;
        bool ok;
        std::vector<uint16_t> units;
    } cases[] = {
        {"\xC3\xA9", 2, true, {0x00E9}},
        {"\xF0\x9F\x98\x80", 4, true, {0xD83D, 0xDE00}}, // emoji: a surrogate pair, not U+FFFD
        {"\x80", 1, false, {}},
        {"a\xE2\x82", 3, true, {'a'}}, // cut off at the end: what came before
    };
    for (const Case& c : cases)
    {
        uint16_t out[8];
        // Starts at a value no case expects, so a failed conversion that left it unset would show.
        // For the lone 0x80 it has to come back as 0.
        size_t n = 99;
        EXPECT_EQ(ConvertUTF8toUTF16(c.utf8, c.bytes, out, 8, n), c.ok) << c.bytes;
        EXPECT_EQ(std::vector<uint16_t>(out, out + n), c.units);
    }
    uint16_t pair[] = {0xD83D, 0xDE00};
    char buf[16];
    size_t written = 0;
    ConvertUTF16toUTF8(pair, 2, buf, sizeof buf, written);
    EXPECT_EQ(written, 4u);
    // The count of 1 cuts the pair in half. Only the number of bytes written is checked, not which
    // bytes they are.
    ConvertUTF16toUTF8(pair, 1, buf, sizeof buf, written);
    EXPECT_EQ(written, 3u) << "a lone high surrogate takes three bytes";
}
} // namespace
