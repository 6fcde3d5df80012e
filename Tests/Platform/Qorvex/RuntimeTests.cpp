/*
 * Tests the managed runtime from the bottom up: memory layout, object creation and casts, strings,
 * the collector, calls across the managed boundary, and reflection. Collector tests follow one
 * pattern: an object is made on a helper thread that detaches, so no live stack holds it, and a
 * weak handle then tells whether a collection kept it. Call and cast tests turn raised exceptions
 * into values with qv::Catch and compare the exact class. Reflection tests use hand-made
 * descriptors as well as the shared types, because classes are described on first demand and the
 * order of questions matters.
 */
#include "Platform/Qorvex/Corlib.h"
#include "Platform/Qorvex/InternalCalls.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Platform/Qorvex/HeapChainSupport.h"
#include "Tests/Platform/Qorvex/QorvexTestTypes.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace QvTest;
using qv::New;
using qv::Ref;

namespace
{
// Copies the bytes out, so an offset can be read without forming a typed pointer into the object.
template <class T> int32_t ReadInt32At(T* p, size_t offset)
{
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(p) + offset, 4);
    return v;
}

// Pins the byte offsets that code reading objects directly depends on. After a 16-byte header, a
// string has its length at 16 and its characters at 20, a box has its value at 16, and an engine
// object has its native pointer at 16.
TEST(QorvexLayout, StringArrayBoxAndEngineObjectOffsets)
{
    Ref<System::String> s = System::String::FromUtf8("abc");
    EXPECT_EQ(ReadInt32At(s.get(), 16), 3);
    EXPECT_EQ(reinterpret_cast<const char*>(s->Chars()) - reinterpret_cast<const char*>(s.get()), 20);
    EXPECT_EQ(s->Chars()[3], 0); // terminated, not counted

    Ref<qv::Array<int32_t>> a = qv::Array<int32_t>::New(5);
    a->Data()[2] = 42;
    // Arrays keep their length at 24 and their elements from 32, so element 2 of an int32_t array
    // sits at 32 + 2 * 4 = 40.
    EXPECT_EQ(ReadInt32At(a.get(), 24), 5);
    EXPECT_EQ(ReadInt32At(a.get(), 32 + 2 * 4), 42);
    EXPECT_STREQ(a->GetClass()->name, "Int32[]");

    int32_t v = 1234;
    qv::Ref<System::Object> box = qv::BoxOf(v);
    EXPECT_EQ(ReadInt32At(box.get(), 16), 1234);
    EXPECT_EQ(box->GetClass(), &qv::g_Int32Type);

    // Set before New because construction takes the native pointer from the thread's state; it
    // turns up in the object's first field.
    qv::ThreadState::Get().pendingNative = reinterpret_cast<void*>(0x1234);
    Ref<Engineish> e = New<Engineish>();
    void* native;
    std::memcpy(&native, reinterpret_cast<const char*>(e.get()) + 16, 8);
    EXPECT_EQ(native, reinterpret_cast<void*>(0x1234));
    EXPECT_TRUE(bool(e));
    // From here the two null tests part: comparison with nullptr asks about the native side,
    // IsNull about the reference itself.
    e->m_NativeObjectPtr = nullptr;
    EXPECT_TRUE(e == nullptr) << "an engine object without its native side equals null";
    EXPECT_FALSE(e.IsNull()) << "but it is still a valid reference";
}

TEST(QorvexObjects, ClassIsSetBeforeDerivedConstructorsAndUninitLeavesFieldsZero)
{
    Ref<Square> sq = New<Square>();
    EXPECT_EQ(sq->GetClass(), &Square::s_Type);
    EXPECT_EQ(sq->value, 7);
    EXPECT_EQ(sq->side, 2.5);

    // NewUninit sets the class but leaves the fields cleared, so `value` reads 0 until
    // RunConstructor makes it 7.
    qv::Ref<System::Object> raw = qv::NewUninit(&Square::s_Type);
    ASSERT_NE(raw, nullptr);
    auto* uninit = static_cast<Square*>(raw.get());
    EXPECT_EQ(uninit->value, 0) << "no constructor runs";
    EXPECT_EQ(uninit->side, 0.0);
    qv::RunConstructor(raw);
    EXPECT_EQ(uninit->value, 7);
    EXPECT_EQ(uninit->GetClass(), &Square::s_Type);
}

TEST(QorvexObjects, CastsAcrossClassesAndInterfaces)
{
    Ref<Node> n = New<Square>();
    EXPECT_TRUE(qv::Is<Square>(n));
    EXPECT_TRUE(qv::Is<IShape>(n));
    // IShape is Square's second base, so calling Sides through the result shows that the cast
    // reached the right part of the object.
    Ref<IShape> shape = qv::Cast<IShape>(n);
    EXPECT_EQ(shape->Sides(), 4);
    Ref<Node> plain = New<Node>();
    // On a mismatch As answers null, where Cast raises.
    EXPECT_TRUE(qv::As<Square>(plain).IsNull());
    qv::Ref<System::Exception> e = qv::Catch([&] { qv::Cast<Square>(plain); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetClass(), &System::InvalidCastException::s_Type);
    std::string text = e->get_Message()->ToUtf8();
    EXPECT_NE(text.find("QvTest.Node"), std::string::npos);
    EXPECT_NE(text.find("QvTest.Square"), std::string::npos);
}

TEST(QorvexObjects, NullDereferenceAndBoundsRaiseManagedExceptions)
{
    Ref<Node> none;
    // A write through a null Ref must arrive as a managed exception, not as a crash of the
    // process.
    qv::Ref<System::Exception> e = qv::Catch([&] { none->value = 1; });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetClass(), &System::NullReferenceException::s_Type);

    Ref<qv::Array<int32_t>> a = qv::Array<int32_t>::New(2);
    // One below the range, the first index past a length of 2, and one far outside.
    for (int32_t index : {-1, 2, 1000})
    {
        e = qv::Catch([&] { (*a)[index] = 0; });
        ASSERT_NE(e, nullptr) << index;
        EXPECT_EQ(e->GetClass(), &System::IndexOutOfRangeException::s_Type);
    }
}

TEST(QorvexObjects, GrownArrayCopiesItsPrefixAndClearsTheRest)
{
    // Unscanned blocks the collector hands out again hold their old bytes: dirty a few first.
    for (int round = 0; round < 64; ++round)
    {
        // The same length as the grown arrays below, so that the dirtied blocks are candidates for
        // reuse there.
        Ref<qv::Array<int32_t>> dirty = qv::Array<int32_t>::New(64);
        std::memset(dirty->Data(), 0xAB, 64 * sizeof(int32_t));
    }
    // Frees the dirty blocks; without it the next arrays would tend to come from fresh memory and
    // prove little.
    qv::Heap::Collect();
    Ref<qv::Array<int32_t>> small = qv::Array<int32_t>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*small)[i] = 10 + i;
    for (int round = 0; round < 64; ++round)
    {
        // Copies 3 elements into an array of 64, so elements 3 to 63 must be cleared explicitly.
        // Repeating it raises the chance of meeting a dirtied block.
        Ref<qv::Array<int32_t>> grown = qv::Array<int32_t>::NewFrom(small.get(), 3, 64);
        ASSERT_EQ(grown->Length(), 64);
        EXPECT_EQ(grown->GetClass(), small->GetClass());
        for (int32_t i = 0; i < 64; ++i)
            ASSERT_EQ((*grown)[i], i < 3 ? 10 + i : 0) << "round " << round << ", element " << i;
    }
    // A null source is accepted when nothing is to be copied.
    Ref<qv::Array<int32_t>> empty = qv::Array<int32_t>::NewFrom(nullptr, 0, 4);
    EXPECT_EQ((*empty)[3], 0);

    // Reference elements are copied and keep their targets alive.
    Ref<qv::Array<Ref<Node>>> nodes = qv::Array<Ref<Node>>::New(2);
    (*nodes)[0] = New<Node>();
    (*nodes)[0]->value = 7;
    // Element 1 is null because it was copied as null, element 4 because the tail is cleared. Once
    // `nodes` is dropped, the first node hangs on the new array.
    Ref<qv::Array<Ref<Node>>> more = qv::Array<Ref<Node>>::NewFrom(nodes.get(), 2, 5);
    nodes = nullptr;
    qv::Heap::Collect();
    EXPECT_EQ((*more)[0]->value, 7);
    EXPECT_EQ((*more)[1], nullptr);
    EXPECT_EQ((*more)[4], nullptr);

    // A count past either array raises.
    for (int32_t count : {-1, 4, 6})
    {
        // The source has 3 elements and the result 5: -1 is negative, 4 fits the result but not
        // the source, and 6 fits neither.
        qv::Ref<System::Exception> e = qv::Catch([&] { qv::Array<int32_t>::NewFrom(small.get(), count, 5); });
        ASSERT_NE(e, nullptr) << count;
        EXPECT_EQ(e->GetClass(), &System::ArgumentOutOfRangeException::s_Type) << count;
    }
}

TEST(QorvexObjects, ArrayCovarianceStoreCheck)
{
    Ref<qv::Array<Ref<Square>>> squares = qv::Array<Ref<Square>>::New(2);
    // Seen as an array of Node, storing a plain Node must fail.
    EXPECT_TRUE(qv::IsInstanceOf(squares.get(), qv::ArrayClassOf(&Node::s_Type)));
    // Covariance runs one way: an array of Square passes as an array of Node, but not the reverse.
    EXPECT_FALSE(qv::IsInstanceOf(qv::Array<Ref<Node>>::New(1).get(), qv::ArrayClassOf(&Square::s_Type)));
    Ref<Square> sq = New<Square>();
    qv::StoreElement(squares, 0, sq.get());
    EXPECT_EQ((*squares)[0].get(), sq.get());
    // The check goes by the array's own element class when the store happens, so a plain Node is
    // refused.
    qv::Ref<System::Exception> e = qv::Catch([&] { qv::StoreElement(squares, 1, New<Node>().get()); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetClass(), &System::ArrayTypeMismatchException::s_Type);
}

TEST(QorvexBoxing, UnboxNeedsTheExactClass)
{
    qv::Ref<System::Object> b = qv::BoxOf(2.5f);
    EXPECT_EQ(qv::Unbox<float>(b), 2.5f);
    // Unboxing never converts: a boxed float is not readable as a double, although the value would
    // fit.
    qv::Ref<System::Exception> e = qv::Catch([&] { qv::Unbox<double>(b); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetClass(), &System::InvalidCastException::s_Type);
    // Null is reported as a null reference, not as a failed cast.
    e = qv::Catch([&] { qv::Unbox<int32_t>(nullptr); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetClass(), &System::NullReferenceException::s_Type);
    // NaN equals NaN and +0 equals -0 for boxed floats.
    EXPECT_TRUE(qv::BoxOf(std::nanf(""))->Equals(qv::BoxOf(std::nanf(""))));
    EXPECT_TRUE(qv::BoxOf(0.0)->Equals(qv::BoxOf(-0.0)));
    // Since +0 and -0 compare equal, their hash codes must agree too, or hashed lookups would miss
    // one of them.
    EXPECT_EQ(qv::BoxOf(0.0)->GetHashCode(), qv::BoxOf(-0.0)->GetHashCode());
    EXPECT_EQ(qv::BoxOf(int32_t(-5))->ToString()->ToUtf8(), "-5");
}

TEST(QorvexStrings, Utf8RoundTripKeepsSurrogatePairs)
{
    const char* text = "a\xC3\xA9\xF0\x9F\x98\x80z"; // a, e-acute, U+1F600, z
    Ref<System::String> s = System::String::FromUtf8(text);
    // Five UTF-16 units from eight bytes: a, é and z take one each, and the emoji takes two.
    ASSERT_EQ(s->Length(), 5);
    EXPECT_EQ(s->Chars()[1], 0x00E9);
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00.
    EXPECT_EQ(s->Chars()[2], 0xD83D);
    EXPECT_EQ(s->Chars()[3], 0xDE00);
    EXPECT_EQ(s->ToUtf8(), text);
    EXPECT_EQ(System::String::FromUtf8("\x80")->Length(), 0) << "an illegal sequence gives the empty string";
    char16_t lone = 0xD800;
    EXPECT_EQ(System::String::FromUtf16(&lone, 1)->ToUtf8().size(), 3u) << "a lone surrogate becomes 3 bytes";
}

TEST(QorvexStrings, LiteralsAreInternedAndEqualityIsOrdinal)
{
    qv::Ref<System::String> a = QV_STR(u"hello");
    qv::Ref<System::String> b = QV_STR(u"hello");
    // Compares references: both literals are the same interned object.
    EXPECT_EQ(a, b);
    Ref<System::String> c = System::String::FromUtf8("hello");
    // FromUtf8 makes an object of its own even when a literal has the same text, so text must be
    // compared with StringEquals or Equals.
    EXPECT_NE(a, c.get());
    EXPECT_TRUE(qv::StringEquals(a, c));
    EXPECT_TRUE(a->Equals(c.get()));
    EXPECT_EQ(a->GetHashCode(), c->GetHashCode());
    // StringEquals takes null on either side; null equals null and nothing else.
    EXPECT_FALSE(qv::StringEquals(a, nullptr));
    EXPECT_TRUE(qv::StringEquals(nullptr, nullptr));
}

// ---- GC --------------------------------------------------------------------------------------
TEST(QorvexGC, StrongHandleKeepsObjectAtItsAddress)
{
    int64_t handle;
    uintptr_t address;
    {
        Ref<Node> n = New<Node>();
        n->value = 99;
        address = reinterpret_cast<uintptr_t>(n.get()) ^ 0x5a5a; // hide from the stack scan
        handle = qv::NewHandle(n.get(), qv::HandleKind::Strong);
    }
    // Allocating between collections gives a wrongly freed block the chance to be handed out
    // again, which would change the 99 checked below.
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 200; ++j)
            New<Node>();
        qv::Heap::Collect();
    }
    auto* target = static_cast<Node*>(qv::HandleTarget(handle).get());
    // The address is unchanged as well, so a strong handle's target did not move.
    ASSERT_EQ(reinterpret_cast<uintptr_t>(target), address ^ 0x5a5a);
    EXPECT_EQ(target->value, 99);
    qv::FreeHandle(handle);
    // A freed handle reads as null.
    EXPECT_EQ(qv::HandleTarget(handle), nullptr);
}

TEST(QorvexGC, WeakTargetReadsNullAfterLastReferenceGoes)
{
    // The object lives only on a helper thread's stack; once that thread has detached, nothing
    // references it.
    int64_t weak = qv::kInvalidHandle;
    int64_t weakKept = qv::kInvalidHandle;
    int64_t strong = qv::kInvalidHandle;
    std::thread(
        [&]
        {
            // Attaching comes before the first allocation, so that the collector knows this stack;
            // detaching takes it out of the roots again.
            qv::AttachCurrentThread();
            Ref<Node> gone = New<Node>();
            Ref<Node> kept = New<Node>();
            weak = qv::NewHandle(gone.get(), qv::HandleKind::Weak);
            weakKept = qv::NewHandle(kept.get(), qv::HandleKind::Weak);
            // The one difference between the two nodes: `kept` also has a strong handle, and that
            // decides which weak handle still has a target.
            strong = qv::NewHandle(kept.get(), qv::HandleKind::Strong);
            EXPECT_EQ(qv::HandleTarget(weak), gone.get());
            qv::DetachCurrentThread();
        })
        .join();
    qv::Heap::Collect();
    qv::Heap::Collect();
    EXPECT_EQ(qv::HandleTarget(weak), nullptr);
    EXPECT_NE(qv::HandleTarget(weakKept), nullptr) << "a strongly held object keeps its weak handles";
    EXPECT_EQ(qv::HandleTarget(weakKept), qv::HandleTarget(strong));
    qv::FreeHandle(weak);
    qv::FreeHandle(weakKept);
    qv::FreeHandle(strong);
}

TEST(QorvexGC, AttachedThreadStackIsARoot)
{
    std::atomic<int> phase{0};
    int64_t weak = qv::kInvalidHandle;
    bool intact = false;
    std::thread worker(
        [&]
        {
            qv::AttachCurrentThread();
            Ref<Node> mine = New<Node>();
            // Reachable only through the node, so its survival shows that marking goes on from the
            // stack into the object's fields.
            mine->name = System::String::FromUtf8("kept by the stack");
            weak = qv::NewHandle(mine.get(), qv::HandleKind::Weak);
            phase = 1;
            // `mine` is used after this loop, so it stays live on this stack while the main thread
            // collects.
            while (phase.load() != 2)
                std::this_thread::yield();
            intact = mine->name->ToUtf8() == "kept by the stack" && mine->value == 7;
            qv::DetachCurrentThread();
        });
    // `weak` is a plain variable; reading it is ordered by the atomic `phase`, which the worker
    // sets after writing it.
    while (phase.load() != 1)
        std::this_thread::yield();
    qv::Heap::Collect();
    EXPECT_NE(qv::HandleTarget(weak), nullptr);
    phase = 2;
    worker.join();
    EXPECT_TRUE(intact);
    qv::FreeHandle(weak);
}

// Program globals stay roots however the sanitizer's own records around them are left out: one in
// initialised data, one zero-initialised. A reference the collector cannot see (a masked pointer)
// is collected, which is what the collect-on-every-allocation runs rely on to find hidden ones.
struct DataHolder
{
    int tag = 1; // non-zero: the holder lives in initialised data
    Node* node = nullptr;
};
// The non-zero `tag` places the holder in initialised data, while the pointer below starts as
// zero, so both kinds of global storage are covered.
DataHolder g_InData;
Node* g_InZeroData = nullptr;
uintptr_t g_Masked = 0;

TEST(QorvexGC, ProgramGlobalsAreRootsAndMaskedReferencesAreNot)
{
    constexpr uintptr_t kMask = 0x5a5a5a5a5a5a5a5a;
    int64_t weak[3];
    // Made on a thread that ends, so that no copy of the three pointers lingers on a live stack
    // and keeps the hidden node by accident.
    std::thread(
        [&]
        {
            qv::AttachCurrentThread();
            g_InData.node = New<Node>().get();
            g_InZeroData = New<Node>().get();
            Node* hidden = New<Node>().get();
            // The XOR changes every byte of the address, so the stored word no longer looks like a
            // pointer to the node.
            g_Masked = reinterpret_cast<uintptr_t>(hidden) ^ kMask;
            weak[0] = qv::NewHandle(g_InData.node, qv::HandleKind::Weak);
            weak[1] = qv::NewHandle(g_InZeroData, qv::HandleKind::Weak);
            weak[2] = qv::NewHandle(hidden, qv::HandleKind::Weak);
            qv::DetachCurrentThread();
        })
        .join();
    qv::Heap::Collect();
    qv::Heap::Collect();
    EXPECT_EQ(qv::HandleTarget(weak[0]), g_InData.node);
    EXPECT_EQ(qv::HandleTarget(weak[1]), g_InZeroData);
    EXPECT_EQ(qv::HandleTarget(weak[2]), nullptr);
    // Dropped before the handles go, so the nodes do not stay alive through later tests.
    g_InData.node = nullptr;
    g_InZeroData = nullptr;
    for (int64_t h : weak)
        qv::FreeHandle(h);
}

// Stores into `slot` a node made on a thread that then detaches (so that no stack holds it) and
// answers a weak handle to it.
int64_t HoldOnlyIn(Node*& slot)
{
    int64_t weak = qv::kInvalidHandle;
    std::thread(
        [&]
        {
            qv::AttachCurrentThread();
            // Written straight into the caller's slot; the join below then ends this thread,
            // leaving the slot as the node's one strong holder.
            slot = New<Node>().get();
            weak = qv::NewHandle(slot, qv::HandleKind::Weak);
            qv::DetachCurrentThread();
        })
        .join();
    return weak;
}

// The program's data is read four words at a time, a range's last group masked: a reference at
// every word of globals of one to nine words (a group, a group and a part, two groups and one) is
// found, the first and last word of each among them.
Node* g_Words1[1];
// The lengths are chosen around groups of four: 3 is a part, 4 a full group, 5 a group and one
// word, 9 two groups and one word.
Node* g_Words3[3];
Node* g_Words4[4];
Node* g_Words5[5];
Node* g_Words9[9];

// Tries 1 + 3 + 4 + 5 + 9 = 22 positions one at a time. The other words are null meanwhile, so the
// node is found only if that very word is read.
TEST(QorvexGC, AReferenceAtAnyWordOfAGlobalIsARoot)
{
    struct Global
    {
        Node** words;
        int count;
    };
    const Global globals[] = {{g_Words1, 1}, {g_Words3, 3}, {g_Words4, 4}, {g_Words5, 5}, {g_Words9, 9}};
    for (const Global& global : globals)
        for (int at = 0; at < global.count; ++at)
        {
            const int64_t weak = HoldOnlyIn(global.words[at]);
            qv::Heap::Collect();
            qv::Heap::Collect();
            EXPECT_EQ(qv::HandleTarget(weak), global.words[at]) << "word " << at << " of " << global.count;
            // Cleared before the next position, or this word would still hold a node while another
            // one is tested.
            global.words[at] = nullptr;
            qv::FreeHandle(weak);
        }
}

// Each static's initialisation guard is left out of the roots (it holds state bits only); the
// statics it guards stay roots: a function's own statics with dynamic initialisers (so each has a
// guard beside it), a reference in a struct and a reference alone.
struct GuardedHolder
{
    Node* node;
    int tag;
};
GuardedHolder& HolderStatic()
{
    // std::atoi keeps the initialiser from being a constant, so the static is set at run time and
    // needs its guard.
    static GuardedHolder holder{nullptr, std::atoi("1")};
    return holder;
}
Node*& ReferenceStatic()
{
    // The condition holds, so the static starts as null; the New branch exists to make the
    // initialiser dynamic and never runs.
    static Node* node = std::atoi("0") == 0 ? nullptr : &*New<Node>();
    return node;
}

TEST(QorvexGC, StaticsInitialisedOnFirstUseStayRootsBesideTheirGuards)
{
    // Taking the addresses runs both initialisers first, so HoldOnlyIn then writes into statics
    // whose guards are already set.
    Node** const slots[] = {&HolderStatic().node, &ReferenceStatic()};
    for (Node** slot : slots)
    {
        // Three rounds of 200 allocations and a collection follow, so that a block freed in error
        // is likely to be reused.
        const int64_t weak = HoldOnlyIn(*slot);
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 200; ++j)
                New<Node>();
            qv::Heap::Collect();
        }
        EXPECT_NE(qv::HandleTarget(weak), nullptr) << (slot == slots[0] ? "in a struct" : "alone");
        EXPECT_EQ(qv::HandleTarget(weak), *slot);
        *slot = nullptr;
        qv::FreeHandle(weak);
    }
}

// Class descriptors are left out of the roots, so the type object each caches must be kept by
// itself: made on a thread that then detaches, it is held by nothing but its descriptor. A class's,
// a struct's and an array class's (a descriptor made at run time).
TEST(QorvexGC, ATypeObjectHeldOnlyByItsDescriptorOutlivesCollections)
{
    // The array class is included because its descriptor is made at run time, not laid out as a
    // program global.
    const qv::TypeInfo* const classes[] = {&Node::s_Type, &Pair::s_Type, qv::ArrayClassOf(&Square::s_Type)};
    for (const qv::TypeInfo* type : classes)
    {
        int64_t weak = qv::kInvalidHandle;
        std::thread(
            [&]
            {
                qv::AttachCurrentThread();
                // The type object is created here on demand, and just a weak handle leaves the
                // thread.
                weak = qv::NewHandle(qv::GetTypeObject(type).get(), qv::HandleKind::Weak);
                qv::DetachCurrentThread();
            })
            .join();
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 200; ++j)
                New<Node>();
            qv::Heap::Collect();
        }
        const Ref<System::Object> kept = qv::HandleTarget(weak);
        EXPECT_NE(kept, nullptr) << qv::FullNameOf(type);
        // Asking again must return the same object; a new one would mean that the cached type
        // object had been lost.
        EXPECT_EQ(kept, qv::GetTypeObject(type)) << qv::FullNameOf(type);
        EXPECT_EQ(qv::ClassFromTypeObject(kept), type) << qv::FullNameOf(type);
        qv::FreeHandle(weak);
    }
}

// Object memory comes cleared whichever way it is handed out: off the thread's lists (whose link
// word is the first 8 bytes), from the collector past the small sizes, unscanned, and with a
// collection before allocations. Each block is dirtied once checked, so that a block handed out
// again after a collection without its clearing shows.
TEST(QorvexGC, ObjectMemoryComesClearedOnEveryPath)
{
    struct Case
    {
        size_t size;
        bool hasRefs;
        int torture;
    };
    // The sizes run from a lone header to 257 bytes, one unscanned case stands among the scanned
    // ones, and the last two repeat small sizes with forced collections.
    const Case cases[] = {{16, true, 0},  {24, true, 0},  {100, true, 0}, {256, true, 0},
                          {257, true, 0}, {48, false, 0}, {16, true, 5},  {256, true, 5}};
    for (const Case& c : cases)
    {
        // The last argument is read before the setter runs, so the earlier interval is known when
        // the scope ends.
        ScopedGlobal<int> torture(&qv::Heap::SetTortureInterval, c.torture, qv::Heap::TortureInterval());
        size_t dirtyBlocks = 0;
        // Blocks dirtied in one round can come back in the next after the collection, so the later
        // rounds are the ones that test clearing.
        for (int round = 0; round < 3; ++round)
        {
            for (int i = 0; i < 700; ++i) // more than a collector block's worth of each size
            {
                auto* bytes = static_cast<unsigned char*>(qv::Heap::AllocObject(c.size, c.hasRefs));
                bool clear = true;
                for (size_t b = 0; b < c.size; ++b)
                    clear = clear && bytes[b] == 0;
                // Counted instead of asserted per byte, so a failing case gives one message and
                // not thousands.
                dirtyBlocks += clear ? 0 : 1;
                // Overwrites the first 8 bytes too, the part that serves as the link word while a
                // block is on a list.
                std::memset(bytes, 0xa5, c.size);
            }
            qv::Heap::Collect();
        }
        EXPECT_EQ(dirtyBlocks, 0u) << "size " << c.size << (c.hasRefs ? " scanned" : " unscanned") << ", torture "
                                   << c.torture;
    }
}

// The thread's lists give the block the collector's own allocation would (one byte past the
// object kept), except a lone header, which nothing points past: 16 bytes, not 32. Both ways of
// handing memory out (the inline list, and the collector after a collection) agree.
TEST(QorvexGC, SmallObjectBlocksKeepAByteBeyondTheObjectExceptAHeaderAlone)
{
    struct Case
    {
        size_t size;
        size_t block;
    };
    // The block is size + 1 rounded up to a multiple of 16: 31 gives 32, 32 gives 48, 255 gives
    // 256 and 256 gives 272. The 16-byte header is the exception and keeps a block of 16.
    const Case cases[] = {{16, 16}, {17, 32}, {24, 32}, {31, 32}, {32, 48}, {100, 112}, {255, 256}, {256, 272}};
    // Interval 0 takes the inline list and 1 the collector's path; both must give the same block
    // size.
    for (int torture : {0, 1})
    {
        ScopedGlobal<int> interval(&qv::Heap::SetTortureInterval, torture, qv::Heap::TortureInterval());
        for (const Case& c : cases)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(qv::Heap::BlockSize(qv::Heap::AllocObject(c.size, true)), c.block)
                    << "size " << c.size << ", torture " << torture;
    }
}

// Threads allocating every small size at once, this thread collecting between their rounds
// while their lists are part used: each object is linked from the next one only (through its
// first word) and carries its owner and index, so a block handed to two threads, or one collected
// while its chain still reaches it, breaks a chain. The threads wait for collections blocked
// (ThreadSanitizer defers the collector's stop signal while a thread runs instrumented code).
TEST(QorvexGC, SmallObjectListsStayEachThreadsOwnAcrossCollections)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 6;
    // Fewer objects when collections are forced, since each forced collection makes allocation
    // much slower.
    const uint64_t kPerRound = qv::Heap::TortureInterval() > 0 ? 50 : 700;
    std::mutex lock;
    std::condition_variable changed;
    int waiting = 0;
    int round = 0;
    std::atomic<int> broken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                qv::AttachCurrentThread();
                QorvexTest::HeapBlockChain chain{uint64_t(t)};
                for (int r = 0; r < kRounds; ++r)
                {
                    // Sizes go 16, 24, up to 248, then start again at 16 with n = 30, so a round
                    // walks through 30 sizes several times.
                    chain.Grow(kPerRound, [](uint64_t n) { return size_t(16 + (n * 8) % 240); });
                    std::unique_lock<std::mutex> held(lock);
                    ++waiting;
                    changed.notify_all();
                    // The predicate compares the round number, so a spurious wake-up or a
                    // notification sent early cannot let a thread run ahead.
                    changed.wait(held, [&] { return round > r; });
                }
                // Walks from the newest block to the oldest, so it covers the blocks of earlier
                // rounds, each of which lived through later collections.
                if (!chain.Intact())
                    broken.fetch_add(1);
                qv::DetachCurrentThread();
            });
    for (int r = 0; r < kRounds; ++r)
    {
        std::unique_lock<std::mutex> held(lock);
        // Collects only once all the threads are parked, with their chains on their stacks and
        // their lists part used.
        changed.wait(held, [&] { return waiting == kThreads; });
        qv::Heap::Collect();
        // Reset before the lock is released; otherwise a thread could finish its next round and be
        // counted together with the old one.
        waiting = 0;
        ++round;
        changed.notify_all();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(broken.load(), 0);
}

TEST(QorvexGC, ThreadEndingWhileAttachedIsDetached)
{
    int64_t weak = qv::kInvalidHandle;
    std::thread(
        [&]
        {
            qv::AttachCurrentThread();
            // Without a detach, the end of the thread itself must take its stack out of the roots,
            // or the node could still be found there.
            weak = qv::NewHandle(New<Node>().get(), qv::HandleKind::Weak);
        })
        .join(); // no explicit detach
    qv::Heap::Collect();
    EXPECT_EQ(qv::HandleTarget(weak), nullptr);
    qv::FreeHandle(weak);
}

TEST(QorvexGC, FinalizersRunOnlyWhenInvoked)
{
    // The counter is shared by the whole process, so it starts from zero here.
    Finalized::s_Finalized = 0;
    int64_t weak[4];
    std::thread(
        [&]
        {
            qv::AttachCurrentThread();
            for (int i = 0; i < 4; ++i)
                weak[i] = qv::NewHandle(New<Finalized>().get(), qv::HandleKind::Weak);
            qv::DetachCurrentThread();
        })
        .join();
    qv::Heap::Collect();
    qv::Heap::Collect();
    // A collection finds the dead objects but runs no finalizer.
    EXPECT_EQ(Finalized::s_Finalized, 0);
    int collected = 0;
    for (int64_t h : weak)
    {
        // A stray word may still keep one of the four alive, so the test counts what was collected
        // and later expects exactly that many finalizer calls.
        collected += qv::HandleTarget(h) == nullptr;
        qv::FreeHandle(h);
    }
    EXPECT_GE(collected, 1);
    qv::Heap::InvokeFinalizers();
    EXPECT_EQ(Finalized::s_Finalized, collected);
}

TEST(QorvexGC, ExceptionSurvivesCollectionWhileUnwinding)
{
    struct Collector
    {
        // Runs while the exception is on its way out, when no local Ref in the test holds it; the
        // runtime must keep it alive by itself.
        ~Collector() { qv::Heap::Collect(); }
    };
    qv::Ref<System::Exception> e = qv::Catch(
        []
        {
            Collector c;
            qv::Raise(New<System::InvalidOperationException>(System::String::FromUtf8("kept alive")));
        });
    ASSERT_NE(e, nullptr);
    // Allocations that would overwrite the exception or its message if the collection had freed
    // them.
    for (int i = 0; i < 100; ++i)
        System::String::FromUtf8("filler filler filler");
    EXPECT_EQ(e->get_Message()->ToUtf8(), "kept alive");
}

// ---- calls and exceptions ----------------------------------------------------------------------
TEST(QorvexCalls, InvokeBoxesResultsAndReturnsExceptions)
{
    Ref<Node> n = New<Node>();
    // Methods are looked up by name and number of parameters.
    const qv::MethodInfo* add = qv::FindMethod(&Node::s_Type, "Add", 2);
    ASSERT_NE(add, nullptr);
    int32_t a = 2, b = 3;
    // Each entry points at the argument's value, so `a` and `b` must outlive the call.
    void* args[] = {&a, &b};
    System::Exception* exc = nullptr; // the engine boundary's out parameter
    qv::Ref<System::Object> r = qv::Invoke(add, n.get(), args, &exc);
    EXPECT_EQ(exc, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetClass(), &qv::g_Int32Type);
    // 2 + 3 plus the node's own 7.
    EXPECT_EQ(qv::Unbox<int32_t>(r), 12);

    const qv::MethodInfo* fail = qv::FindMethod(&Node::s_Type, "Fail", 0);
    r = qv::Invoke(fail, n.get(), nullptr, &exc);
    // After an exception the result is null and the exception is in `exc`, so callers must check
    // `exc`: a null result alone is ambiguous.
    EXPECT_EQ(r, nullptr);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(exc->GetClass(), &System::InvalidOperationException::s_Type);
    EXPECT_EQ(exc->get_Message()->ToUtf8(), "boom");

    Ref<System::String> out;
    // For a by-reference parameter the entry points at the caller's Ref itself, and the callee
    // writes through it.
    void* outArgs[] = {&out};
    qv::Invoke(qv::FindMethod(&Node::s_Type, "SetOut", 1), n.get(), outArgs, &exc);
    EXPECT_TRUE(qv::StringEquals(out, QV_STR(u"out")));

    float x = 3;
    void* halfArgs[] = {&x};
    // Half is static, so a null target is right here, while the same null for Add raises below.
    r = qv::Invoke(qv::FindMethod(&Node::s_Type, "Half", 1), nullptr, halfArgs, &exc);
    EXPECT_EQ(qv::Unbox<float>(r), 1.5f);

    r = qv::Invoke(add, nullptr, args, &exc);
    ASSERT_NE(exc, nullptr) << "an instance method without a target raises";
    EXPECT_EQ(exc->GetClass(), &System::NullReferenceException::s_Type);
}

// Instance methods without arguments or result also get a direct form, with Invoke's boundary:
// a managed exception, or a C++ fault as ExecutionEngineException, comes back, never unwinds.
TEST(QorvexCalls, DirectFormOnlyForArgumentlessVoidInstanceMethodsAndItCatches)
{
    struct Shape
    {
        const char* name;
        int params;
        bool direct;
    };
    // Fail and Fault qualify; Describe returns a value, Add and SetOut take arguments, and Half is
    // static as well as taking one.
    for (const Shape& m : {Shape{"Fail", 0, true}, Shape{"Fault", 0, true}, Shape{"Describe", 0, false},
                           Shape{"Add", 2, false}, Shape{"SetOut", 1, false}, Shape{"Half", 1, false}})
    {
        const qv::MethodInfo* info = qv::FindMethod(&Node::s_Type, m.name, m.params);
        ASSERT_NE(info, nullptr) << m.name;
        EXPECT_EQ(info->directCall != nullptr, m.direct) << m.name;
    }
    Ref<Node> n = New<Node>();
    void* fault = nullptr;
    qv::FindMethod(&Node::s_Type, "Fail", 0)->directCall(static_cast<System::Object*>(n.get()), &fault);
    ASSERT_NE(fault, nullptr);
    auto* exc = static_cast<System::Exception*>(fault);
    EXPECT_EQ(exc->GetClass(), &System::InvalidOperationException::s_Type);
    // Cleared so that the exception left by Fail cannot satisfy the next check.
    fault = nullptr;
    qv::FindMethod(&Node::s_Type, "Fault", 0)->directCall(static_cast<System::Object*>(n.get()), &fault);
    ASSERT_NE(fault, nullptr);
    exc = static_cast<System::Exception*>(fault);
    // The std::runtime_error comes back as a managed exception that keeps the native message.
    EXPECT_EQ(exc->GetClass(), &System::ExecutionEngineException::s_Type);
    EXPECT_EQ(exc->get_Message()->ToUtf8(), "native fault");
}

int32_t RaisingInternalCall(int32_t v)
{
    if (v < 0)
        qv::ThrowArgument("negative");
    return v * 2;
}

TEST(QorvexCalls, InternalCallExceptionIsCaughtByItsManagedCaller)
{
    // The text is the lookup key, signature included, so it must match the string used to resolve
    // the call.
    qv::RegisterInternalCall("QvTest.Calls::Double(System.Int32)", reinterpret_cast<const void*>(&RaisingInternalCall));
    // Static so that the captureless lambda can use it; both calls below go through this one slot.
    static const void* slot = nullptr;
    auto call = [](int32_t v)
    { return qv::ResolveInternalCallOrThrow<int32_t (*)(int32_t)>(slot, "QvTest.Calls::Double(System.Int32)")(v); };
    EXPECT_EQ(call(4), 8);
    bool caught = false;
    try
    {
        // Managed exceptions are thrown as pointers, so a typed catch clause names
        // ArgumentException* and not a reference.
        call(-1);
    }
    catch (System::ArgumentException* e)
    {
        caught = e->get_Message()->ToUtf8() == "negative";
    }
    EXPECT_TRUE(caught);

    static const void* missing = nullptr;
    // An unregistered name raises when it is resolved, before any call, and the message is the
    // requested name.
    qv::Ref<System::Exception> e =
        qv::Catch([] { qv::ResolveInternalCallOrThrow<void (*)()>(missing, "QvTest.Calls::Nothing()"); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetClass(), &System::MissingMethodException::s_Type);
    EXPECT_EQ(e->get_Message()->ToUtf8(), "QvTest.Calls::Nothing()");
}

TEST(QorvexCalls, StaticConstructorFailureRetriesAndCreatesNothing)
{
    int before = Faulty::s_Attempts;
    qv::Ref<System::Exception> e = qv::Catch([] { qv::NewUninit(&Faulty::s_Type); });
    ASSERT_NE(e, nullptr);
    e = qv::Catch([] { New<Faulty>(); });
    ASSERT_NE(e, nullptr);
    // Both ways of creating an object ran the static constructor, so a failure is not remembered
    // and the next use tries again.
    EXPECT_EQ(Faulty::s_Attempts, before + 2);
}

// ---- reflection ----------------------------------------------------------------------------------
TEST(QorvexReflection, FieldsInDeclarationOrderWithHeaderInclusiveOffsets)
{
    // Field lists are filled on demand, so this must come before `fields` is read directly.
    qv::EnsureDescribed(&Node::s_Type);
    const auto& f = Node::s_Type.fields;
    ASSERT_EQ(f.size(), 4u);
    const char* names[] = {"value", "next", "name", "flag"};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(f[i].name, names[i]);
    EXPECT_EQ(f[0].offset, 16u);
    // `value` ends at 20, and the 8-byte reference after it is aligned up to 24.
    EXPECT_EQ(f[1].offset, 24u);
    Ref<Node> n = New<Node>();
    // The offset counts from the start of the object, header included, so it applies to the object
    // pointer as it is.
    EXPECT_EQ(ReadInt32At(n.get(), f[0].offset), 7);
    EXPECT_EQ(f[0].type, &qv::g_Int32Type);
    EXPECT_EQ(f[1].type, &Node::s_Type);
    EXPECT_EQ(f[2].type, &System::String::s_Type);
    EXPECT_EQ(f[2].flags & qv::kFieldAttrAccessMask, uint32_t(qv::kFieldAttrPrivate));
    EXPECT_TRUE(f[2].HasAttribute(&System::Object::s_Type));
    EXPECT_FALSE(f[0].HasAttribute(&System::Object::s_Type));
    // Value types report offsets as inside their box.
    qv::EnsureDescribed(&Pair::s_Type);
    EXPECT_EQ(Pair::s_Type.fields[0].offset, 16u);
    // `c` is 8 bytes into the struct, plus 16 for the box header.
    EXPECT_EQ(Pair::s_Type.fields[2].offset, 24u);
    EXPECT_EQ(Node::s_Type.FindField("value"), &f[0]);
    EXPECT_NE(Square::s_Type.FindField("flag"), nullptr) << "field lookup searches the bases";
}

TEST(QorvexReflection, EveryRegisteredClassPassesTheFieldValidator)
{
    std::string problems;
    int checked = 0;
    // The callback is a plain function pointer, so both results travel through its one user
    // pointer.
    std::pair<std::string*, int*> state(&problems, &checked);
    qv::ForEachRegisteredClass(
        [](const qv::TypeInfo* t, void* user)
        {
            auto* p = static_cast<std::pair<std::string*, int*>*>(user);
            qv::ValidateFields(t, p->first);
            (*p->second)++;
        },
        &state);
    // Guards against a walk that visits few or no classes, which would leave `problems` empty and
    // pass.
    EXPECT_GT(checked, 40);
    EXPECT_EQ(problems, "");
}

namespace
{
class Misordered : public System::Object
{
    QV_CLASS(Misordered, System::Object)
  public:
    int32_t a;
    int32_t b;
};
} // namespace
QV_DEFINE_TYPE(Misordered, "QvTest", "Misordered")
{
    // Listed against the declaration order on purpose. The class is not passed to RegisterType, so
    // the test over registered classes does not meet it.
    t.Field("b", &Misordered::b);
    t.Field("a", &Misordered::a);
}

TEST(QorvexReflection, ValidatorCatchesFieldsOutOfOrder)
{
    std::string problems;
    EXPECT_FALSE(qv::ValidateFields(&Misordered::s_Type, &problems));
    // The complaint names `a`, the field whose offset falls back below the one listed before it.
    EXPECT_NE(problems.find("Misordered.a"), std::string::npos);
}

namespace
{
struct Wrong
{
    // Claims to hold no references although `name` is one, to see the validator object.
    QV_POINTER_FREE_STRUCT(Wrong)
    Plain inner;
    qv::Ref<System::String> name;
    QvTest::Pair pair;
};
} // namespace
QV_DEFINE_STRUCT(Wrong, "QvTest", "Wrong", qv::kTypeAttrPublic)
{
    t.Field("inner", &Wrong::inner);
    t.Field("name", &Wrong::name);
    t.Field("pair", &Wrong::pair);
}

TEST(QorvexReflection, PointerFreeStructsGiveUnscannedArraysAndTheValidatorHoldsThemToIt)
{
    EXPECT_NE(Plain::s_Type.flags & qv::kTypeAtomic, 0u);
    EXPECT_EQ(QvTest::Pair::s_Type.flags & qv::kTypeAtomic, 0u) << "undeclared structs stay scanned";
    // The array class takes the flag over from its element class.
    EXPECT_NE(qv::ArrayClassOf(&Plain::s_Type)->flags & qv::kTypeAtomic, 0u);
    Ref<qv::Array<Plain>> values = qv::Array<Plain>::New(3);
    EXPECT_EQ(values->GetClass(), qv::ArrayClassOf(&Plain::s_Type));
    (*values)[2] = Plain{1.5f, 4};
    qv::Heap::Collect();
    EXPECT_EQ((*values)[2].n, 4);
    // Memory that is not scanned must still arrive cleared.
    EXPECT_EQ((*values)[0].n, 0);

    std::string problems;
    EXPECT_TRUE(qv::ValidateFields(&Plain::s_Type, &problems)) << problems;
    EXPECT_FALSE(qv::ValidateFields(&Wrong::s_Type, &problems));
    EXPECT_NE(problems.find("Wrong.name: may hold a managed reference"), std::string::npos) << problems;
    // Pair holds no reference, but it never declares that, so the validator counts it as one that
    // may. Plain does declare it, so `inner` is not reported.
    EXPECT_NE(problems.find("Wrong.pair: may hold a managed reference"), std::string::npos) << problems;
    EXPECT_EQ(problems.find("Wrong.inner"), std::string::npos) << problems;
}

TEST(QorvexReflection, InterfacesAnswerIsSubclassOfButNotHasParent)
{
    EXPECT_TRUE(Square::s_Type.IsSubclassOf(&IShape::s_Type));
    // HasParent follows the chain of base classes alone and counts the class itself; IsSubclassOf
    // looks at interfaces as well.
    EXPECT_FALSE(Square::s_Type.HasParent(&IShape::s_Type));
    EXPECT_TRUE(Square::s_Type.HasParent(&Node::s_Type));
    EXPECT_TRUE(Square::s_Type.HasParent(&Square::s_Type));
    EXPECT_FALSE(Node::s_Type.IsSubclassOf(&IShape::s_Type));
    EXPECT_TRUE(IShape::s_Type.IsInterface());
}

// Descriptors made by hand, described only when first asked, so each case sees classes described
// late, in the order its questions come.
namespace LateTypes
{
constexpr uint32_t kInterfaceAttrs = qv::kTypeAttrPublic | qv::kTypeAttrInterface | qv::kTypeAttrAbstract;
qv::TypeInfo MakeInterface(const char* name, qv::TypeDescriber describe)
{
    return qv::TypeInfo(name, "Late", nullptr, 0, qv::kTypeInterface, kInterfaceAttrs, qv::kElemClass, nullptr, nullptr,
                        describe, nullptr, nullptr, nullptr);
}
qv::TypeInfo MakeClass(const char* name, const qv::TypeInfo* parent, qv::TypeDescriber describe)
{
    // An instance size of 16 is the header alone: these classes have no fields.
    return qv::TypeInfo(name, "Late", parent, 16, 0, qv::kTypeAttrPublic, qv::kElemClass, nullptr, nullptr, describe,
                        nullptr, nullptr, nullptr);
}
void Implements(qv::TypeInfo& t, const qv::TypeInfo& i)
{
    qv::AppendMeta(t.interfaces, qv::InterfaceImpl{&i});
}

// Declared ahead because Parent's describer names Child, which is defined after it. The describers
// run later, on the first question, so the definitions only need each other's addresses.
extern qv::TypeInfo IBase, IDerived, IOther, A, B, C, D, Parent, Child;
qv::TypeInfo IBase = MakeInterface("IBase", nullptr);
qv::TypeInfo IDerived = MakeInterface("IDerived", [](qv::TypeInfo& t) { Implements(t, IBase); });
qv::TypeInfo IOther = MakeInterface("IOther", nullptr);
qv::TypeInfo A = MakeClass("A", &System::Object::s_Type, [](qv::TypeInfo& t) { Implements(t, IDerived); });
qv::TypeInfo B = MakeClass("B", &A, [](qv::TypeInfo& t) { Implements(t, IOther); });
qv::TypeInfo C = MakeClass("C", &B, nullptr);
// Asks about itself while being described: the walk over what is known, no list made yet.
bool g_DSawBase = false, g_DSawOther = true;
qv::TypeInfo D = MakeClass("D", &System::Object::s_Type,
                           [](qv::TypeInfo& t)
                           {
                               // The interface is added before the questions, so the answers are
                               // true for IBase and false for IOther. Both flags start at the
                               // opposite value, so a describer that never ran also fails the
                               // test.
                               Implements(t, IBase);
                               g_DSawBase = t.IsSubclassOf(&IBase);
                               g_DSawOther = t.IsSubclassOf(&IOther);
                           });
// Asks about a subclass while being described (asked first itself): the subclass's list must not
// be made without the parent's interfaces.
bool g_ChildSawDerived = false;
qv::TypeInfo Parent = MakeClass("Parent", &System::Object::s_Type,
                                [](qv::TypeInfo& t)
                                {
                                    // Asked before IOther is added below. If Child's list were
                                    // fixed at this moment it would lack IOther, which the table
                                    // later expects of Child.
                                    g_ChildSawDerived = Child.IsSubclassOf(&IDerived);
                                    Implements(t, IOther);
                                });
qv::TypeInfo Child = MakeClass("Child", &Parent, [](qv::TypeInfo& t) { Implements(t, IDerived); });
} // namespace LateTypes

TEST(QorvexReflection, InterfaceTestsOverLateDescribedClasses)
{
    using namespace LateTypes;
    // The order of the rows is part of the test: C comes before its bases, and Parent before
    // Child.
    struct Case
    {
        const qv::TypeInfo* type;
        const qv::TypeInfo* base;
        bool expected;
    } cases[] = {
        // The deepest class first: its bases and their interfaces are described on the way.
        {&C, &IBase, true},
        {&C, &IDerived, true},
        {&C, &IOther, true},
        {&C, &A, true},
        {&C, &C, true},
        {&B, &IOther, true},
        {&A, &IOther, false},
        {&A, &IBase, true},
        {&A, &B, false},
        {&IDerived, &IBase, true},
        {&IBase, &IDerived, false},
        {&IBase, &IBase, true},
        {&D, &IBase, true},
        {&D, &IOther, false},
        {&Parent, &IDerived, false},
        {&Child, &IOther, true},
        {&Child, &IBase, true},
        {&C, nullptr, false},
        {&System::Object::s_Type, &IBase, false},
    };
    for (int round = 0; round < 2; ++round) // the second round answers from the lists made
        for (const Case& c : cases)
            EXPECT_EQ(c.type->IsSubclassOf(c.base), c.expected)
                << c.type->name << " / " << (c.base ? c.base->name : "null") << ", round " << round;
    EXPECT_TRUE(g_DSawBase);
    EXPECT_FALSE(g_DSawOther);
    EXPECT_TRUE(g_ChildSawDerived);
    // Each interface once, whatever number of ways it is reached.
    ASSERT_TRUE(C.interfacesFlat.load());
    // IOther, IDerived and IBase; IBase is reached through IDerived and counted once.
    EXPECT_EQ(C.allInterfaceCount, 3u);
    // An interface does not count itself.
    EXPECT_EQ(IBase.allInterfaceCount, 0u);
}

// Threads asking interface tests of classes nobody asked about yet race to describe them and make
// their lists: every answer agrees with the hierarchy.
TEST(QorvexReflection, FirstInterfaceTestsOnManyThreadsAgree)
{
    using namespace LateTypes;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20;
    constexpr int kDepth = 16;
    constexpr int kInterfaces = 4;
    std::atomic<int> wrong{0};
    // Every round builds new descriptors, so the threads meet classes nobody has asked about
    // before.
    for (int round = 0; round < kRounds; ++round)
    {
        // Interfaces 1 and 3 extend 0 and 2; every third class implements interface (k % 4).
        std::vector<std::unique_ptr<qv::TypeInfo>> interfaces, classes;
        // Held by unique_ptr because the descriptors point at one another, and growing a vector of
        // values would move them.
        for (int i = 0; i < kInterfaces; ++i)
        {
            interfaces.emplace_back(new qv::TypeInfo(MakeInterface("I", nullptr)));
            // Added by hand before any thread starts, since these descriptors have no describer.
            if (i % 2 == 1)
                Implements(*interfaces.back(), *interfaces[size_t(i - 1)]);
        }
        for (int k = 0; k < kDepth; ++k)
        {
            const qv::TypeInfo* parent = k == 0 ? &System::Object::s_Type : classes.back().get();
            classes.emplace_back(new qv::TypeInfo(MakeClass("K", parent, nullptr)));
            if (k % 3 == 0)
                Implements(*classes.back(), *interfaces[size_t(k % kInterfaces)]);
        }
        // Works the answer out without the runtime: it visits the implementing classes 0, 3, 6 and
        // so on up to k, and an even interface also counts when the odd one extending it is
        // implemented. For k = 3, class 3 implements interface 3, so both 3 and 2 hold.
        auto expected = [&](int k, int i)
        {
            for (int j = 0; j <= k; j += 3)
                if (j % kInterfaces == i || (i % 2 == 0 && j % kInterfaces == i + 1))
                    return true;
            return false;
        };
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&, t]
                {
                    // A start gate: the threads wait for one another, so their first questions
                    // overlap.
                    ready.fetch_add(1);
                    while (ready.load() < kThreads)
                        std::this_thread::yield();
                    // With 16 classes the four threads begin at 15, 10, 5 and 0 and wrap round, so
                    // each asks about every class but meets them in another order.
                    for (int step = 0; step < kDepth; ++step)
                    {
                        // Each thread starts from another class, deepest first.
                        const int k = kDepth - 1 - (step + t * 5) % kDepth;
                        for (int i = 0; i < kInterfaces; ++i)
                            if (classes[size_t(k)]->IsSubclassOf(interfaces[size_t(i)].get()) != expected(k, i))
                                wrong.fetch_add(1);
                    }
                });
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(QorvexReflection, ArrayElementSizes)
{
    struct Case
    {
        const qv::TypeInfo* type;
        int32_t size;
    } cases[] = {
        {&qv::g_BooleanType, 1}, {&qv::g_ByteType, 1},         {&qv::g_CharType, 2},   {&qv::g_Int16Type, 2},
        {&qv::g_Int32Type, 4},   {&qv::g_SingleType, 4},       {&qv::g_DoubleType, 8}, {&qv::g_Int64Type, 8},
        {&Node::s_Type, 8},      {&System::String::s_Type, 8}, {&qv::g_VoidType, 0},   {&Pair::s_Type, 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type->ArrayElementSize(), c.size) << c.type->name;
    // The 24 bytes an array element takes plus the 16-byte header of its box.
    EXPECT_EQ(Pair::s_Type.instanceSize, 40u);
}

TEST(QorvexReflection, VirtualLookupFindsOverridesAndInterfaceImplementations)
{
    const qv::MethodInfo* baseDescribe = qv::FindMethod(&Node::s_Type, "Describe", 0);
    // Starts from the base's method and finds Square's override; for Node itself the same lookup
    // returns the method it was given.
    const qv::MethodInfo* found = qv::FindVirtualMethod(&Square::s_Type, baseDescribe);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->declaring, &Square::s_Type);
    EXPECT_EQ(qv::FindVirtualMethod(&Node::s_Type, baseDescribe), baseDescribe);
    const qv::MethodInfo* sides = qv::FindMethod(&IShape::s_Type, "Sides", 0);
    EXPECT_EQ(qv::FindVirtualMethod(&Square::s_Type, sides)->declaring, &Square::s_Type);

    const qv::MethodInfo* moveNext = qv::FindMethod(&System::Collections::IEnumerator::s_Type, "MoveNext", 0);
    // The iterator class lists the method under its full interface name, so a search for plain
    // "MoveNext" alone would miss it.
    const qv::MethodInfo* impl = qv::FindVirtualMethod(&qv::IteratorEnumerator::s_Type, moveNext);
    EXPECT_STREQ(impl->name, "System.Collections.IEnumerator.MoveNext") << "explicit names are found";
}

TEST(QorvexReflection, TypeObjectsAreStableAndLookupsByName)
{
    qv::Ref<System::Type> t1 = qv::GetTypeObject(&Square::s_Type);
    qv::Heap::Collect();
    EXPECT_EQ(qv::GetTypeObject(&Square::s_Type), t1);
    EXPECT_EQ(qv::ClassFromTypeObject(t1), &Square::s_Type);
    EXPECT_EQ(qv::ClassFromTypeObject(nullptr), nullptr);
    EXPECT_EQ(t1->get_FullName()->ToUtf8(), "QvTest.Square");
    const qv::TypeInfo* arr = qv::ArrayClassOf(&Square::s_Type);
    // Asking twice for the array class leads to the same type object, so the descriptor is not
    // made anew each time.
    EXPECT_EQ(qv::GetTypeObject(arr), qv::GetTypeObject(qv::ArrayClassOf(&Square::s_Type)));

    const qv::Assembly* a = qv::FindAssembly("QvTest");
    ASSERT_NE(a, nullptr);
    // The file extension plays no part in the lookup: the assembly was registered with .dll.
    EXPECT_EQ(qv::FindAssembly("QvTest.exe"), a);
    EXPECT_EQ(qv::FindClass(a, "QvTest", "Square"), &Square::s_Type);
    // Names are matched with case.
    EXPECT_EQ(qv::FindClass(a, "qvtest", "Square"), nullptr);
    EXPECT_EQ(qv::FindClass(qv::Corlib(), "System", "Int32"), &qv::g_Int32Type);
    EXPECT_EQ(qv::FindClass(a, "QvTest", "Inner"), nullptr) << "nested classes are not found by plain name";
    // Lookup paths separate nested classes with a slash, while the full name is written with a
    // plus sign.
    EXPECT_EQ(qv::FindClassByPath(a, "QvTest", "Outer/Inner"), &Outer::Inner::s_Type);
    EXPECT_EQ(qv::FullNameOf(&Outer::Inner::s_Type), "QvTest.Outer+Inner");
    ASSERT_EQ(Outer::s_Type.nested.size(), 1u);
    EXPECT_EQ(Outer::s_Type.nested[0], &Outer::Inner::s_Type);
    EXPECT_EQ(qv::FindClass(qv::Corlib(), "System.Collections", "IEnumerator"),
              &System::Collections::IEnumerator::s_Type);
}
} // namespace
