#include "Runtime/Core/Diagnostics/StackFrames.h"

#include <algorithm>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
__attribute__((noinline)) std::string TraceFromANamedTestFunction(int skip)
{
    void* frames[16];
    const int count = backtrace(frames, 16);
    std::string text = DescribeStackFrames(frames, count, skip);
    asm volatile("" ::: "memory"); // keeps the call above from becoming a tail call
    return text;
}
} // namespace

TEST(StackFrames, NameFunctionsWithTheirFileAndLineAndNoAddresses)
{
    const std::string trace = TraceFromANamedTestFunction(0);
    EXPECT_NE(std::string::npos, trace.find("TraceFromANamedTestFunction")) << trace;
    EXPECT_NE(std::string::npos, trace.find("(StackFramesTests.cpp:")) << trace;
    EXPECT_EQ(std::string::npos, trace.find("0x")) << trace;
    EXPECT_EQ(std::string::npos, trace.find('/')) << "no folders: " << trace;
    // Skipping drops leading frames: one line fewer for the same stack.
    const std::string skipped = TraceFromANamedTestFunction(1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n') - 1, std::count(skipped.begin(), skipped.end(), '\n'))
        << skipped;
    EXPECT_EQ(DescribeStackFrames(nullptr, 0, 0), "");
}

TEST(StackFrames, AStackNamedAgainReadsTheSame)
{
    void* frames[16];
    const int count = backtrace(frames, 16);
    const std::string first = DescribeStackFrames(frames, count, 0);
    // Named from the names already made, on this thread: the same text, skip included.
    EXPECT_EQ(first, DescribeStackFrames(frames, count, 0));
    EXPECT_EQ(first.substr(first.find('\n') + 1), DescribeStackFrames(frames, count, 1));
}

TEST(StackFrames, ManyThreadsAtOnceGetWholeTraces)
{
    std::vector<std::thread> threads;
    std::vector<std::string> traces(6);
    for (size_t i = 0; i < traces.size(); ++i)
        threads.emplace_back(
            [&traces, i]
            {
                for (int k = 0; k < 5; ++k)
                    traces[i] = TraceFromANamedTestFunction(0);
            });
    for (std::thread& t : threads)
        t.join();
    for (const std::string& t : traces)
        EXPECT_NE(std::string::npos, t.find("TraceFromANamedTestFunction(int) (StackFramesTests.cpp:")) << t;
}
