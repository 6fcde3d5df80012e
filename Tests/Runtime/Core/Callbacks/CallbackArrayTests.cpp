/*
 * Checks that a callback array calls its entries in registration order, removes only exact
 * matches, accepts registrations while it is being walked and refuses entries beyond its capacity.
 * The callbacks append numbers to one shared list, and the tests compare that list with the
 * expected order after Invoke. A last test pins the layout of the global callback table.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstddef>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Shared by the callbacks in this file, so a test clears it before the calls it wants to check.
std::vector<int> g_Calls;
template <int N> void Record()
{
    g_Calls.push_back(N);
}
void RecordUserData(const void* userData)
{
    g_Calls.push_back(*static_cast<const int*>(userData));
}
void RecordArgument(int value)
{
    g_Calls.push_back(value);
}
void RecordUserDataArgument(const void* userData, int value)
{
    // Packs both inputs into one number, so a single entry proves both arrived: user data 7 and
    // argument 5 give 7005.
    g_Calls.push_back(*static_cast<const int*>(userData) * 1000 + value);
}

CallbackArray<>* g_Array = nullptr;
void RegistersAnother()
{
    g_Calls.push_back(-1);
    // Runs while g_Array is being walked, so the array gains an entry in the middle of its own
    // Invoke.
    g_Array->Register(Record<99>);
}

TEST(CallbackArray, OrderUnregisterAndUserData)
{
    g_Calls.clear();
    CallbackArray<> a;
    const int data = 7;
    a.Register(Record<1>);
    // The callback taking user data goes in the second parameter, and the plain one is left null.
    a.Register(nullptr, RecordUserData, &data);
    a.Register(Record<3>);
    a.Invoke();
    EXPECT_EQ((std::vector<int>{1, 7, 3}), g_Calls);

    a.Unregister(RecordUserData, &data);
    g_Calls.clear();
    a.Invoke();
    EXPECT_EQ((std::vector<int>{1, 3}), g_Calls);

    const int other = 8;
    a.Register(Record<4>, nullptr, &other);
    a.Unregister(Record<4>); // different user data: nothing removed
    EXPECT_EQ(3u, a.GetCount());
    // Removal matches the function and the user data together, so only this call finds the entry;
    // Record<1> and Record<3> remain.
    a.Unregister(Record<4>, &other);
    EXPECT_EQ(2u, a.GetCount());

    CallbackArray<int> withArgument;
    withArgument.Register(RecordArgument);
    withArgument.Register(RecordUserDataArgument, &data);
    g_Calls.clear();
    withArgument.Invoke(5);
    EXPECT_EQ((std::vector<int>{5, 7005}), g_Calls);
}

TEST(CallbackArray, RegistrationDuringInvokeIsCalledInTheSameWalk)
{
    g_Calls.clear();
    CallbackArray<> a;
    g_Array = &a;
    a.Register(RegistersAnother);
    a.Invoke();
    // The walk must notice the grown count: -1 comes from the first entry, 99 from the one it
    // added.
    EXPECT_EQ((std::vector<int>{-1, 99}), g_Calls);
}

TEST(CallbackArray, CapacityError)
{
    g_Calls.clear();
    CallbackArray<> a;
    {
        ConsoleCapture console;
        for (int i = 0; i < 64; ++i)
            EXPECT_TRUE(a.Register(Record<1>));
        // The 65th registration is refused, and the checks below show that the 64 earlier entries
        // are untouched.
        EXPECT_FALSE(a.Register(Record<2>));
        // One error report.
        EXPECT_THAT(console.Text(), ::testing::StartsWith("Callback registration failed. Increase kMaxCallback.\n"));
        EXPECT_EQ(1u, console.Count("(Filename:"));
    }
    EXPECT_EQ(64u, a.GetCount());
    a.Invoke();
    EXPECT_EQ(64u, g_Calls.size());
    for (int v : g_Calls)
        EXPECT_EQ(1, v);
}

TEST(GlobalCallbacks, FixedPositions)
{
    const size_t stride = sizeof(CallbackArray<>);
    // Positions can be counted in strides only if the array's size does not depend on its argument
    // types.
    EXPECT_EQ(sizeof(CallbackArray<int, int, int>), stride);
    // 55 arrays with nothing between or after them. Adding, removing or moving a member shifts the
    // offsets below.
    EXPECT_EQ(55 * stride, sizeof(GlobalCallbacks));
    EXPECT_EQ(4 * stride, offsetof(GlobalCallbacks, loadingThreadIteration));
    EXPECT_EQ(9 * stride, offsetof(GlobalCallbacks, afterSceneLoadCleanup));
    EXPECT_EQ(16 * stride, offsetof(GlobalCallbacks, shutdownBegins));
    EXPECT_EQ(26 * stride, offsetof(GlobalCallbacks, applicationPause));
    EXPECT_EQ(28 * stride, offsetof(GlobalCallbacks, lowMemory));
    EXPECT_EQ(35 * stride, offsetof(GlobalCallbacks, firstSceneAboutToLoad));
    EXPECT_EQ(39 * stride, offsetof(GlobalCallbacks, rendererTypePrepare));
    EXPECT_EQ(49 * stride, offsetof(GlobalCallbacks, logMessage));
    EXPECT_EQ(54 * stride, offsetof(GlobalCallbacks, pluginsNotifiedDuringUnloading));
    EXPECT_EQ(&GetGlobalCallbacks(), &GetGlobalCallbacks());
}
} // namespace
