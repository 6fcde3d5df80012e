// The liveness walk over blocks that are not managed objects: a native block whose second word
// points at a global that is no class is walked as plain words (never read as a class), and arrays
// of arrays are known classes, so the objects behind both are still reported.
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/Heap.h"
#include "Platform/Qorvex/Liveness.h"
#include "Tests/Platform/Qorvex/QorvexTestTypes.h"

#include <gtest/gtest.h>
#include <set>

namespace QvLivenessTest
{
int32_t g_NotAClass = 5;
std::set<int32_t> g_Reported;

TEST(QorvexLiveness, NativeBlocksAreWalkedWithoutReadingTheirWordsAsClasses)
{
    using QvTest::Node;
    qv::Ref<Node> behindNative = qv::New<Node>();
    behindNative->value = 21;
    auto inner = qv::Array<qv::Ref<Node>>::New(1);
    inner->Data()[0] = qv::New<Node>();
    inner->Data()[0]->value = 22;
    auto outer = qv::Array<qv::Ref<qv::Array<qv::Ref<Node>>>>::New(1);
    outer->Data()[0] = inner;
    void** block = static_cast<void**>(qv::Heap::AllocRoot(4 * sizeof(void*)));
    block[1] = &g_NotAClass;
    block[2] = behindNative.get();
    block[3] = outer.get();
    g_Reported.clear();
    qv::LivenessState* st = qv::LivenessBegin(
        &Node::s_Type, 1000, [](System::Object* o, void*) { g_Reported.insert(static_cast<Node*>(o)->value); },
        nullptr);
    qv::LivenessFromRoot(reinterpret_cast<System::Object*>(block), st);
    qv::LivenessEnd(st);
    qv::Heap::FreeRoot(block);
    EXPECT_EQ(g_Reported, (std::set<int32_t>{21, 22}));
}
} // namespace QvLivenessTest
