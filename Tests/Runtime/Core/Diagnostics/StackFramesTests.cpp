#include "Runtime/Core/Diagnostics/StackFrames.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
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

// A frame's line as libdw alone names it: the symbol libdw picks, demangled, and its source line.
std::string LibdwLine(Dwfl* session, Dwarf_Addr address)
{
    Dwfl_Module* module = dwfl_addrmodule(session, address);
    if (module == nullptr)
        return "(unknown)\n";
    const char* symbol = dwfl_module_addrname(module, address);
    if (symbol == nullptr)
    {
        const char* path = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        const char* slash = path != nullptr ? std::strrchr(path, '/') : nullptr;
        return std::string("(in ") + (slash != nullptr ? slash + 1 : path != nullptr ? path : "?") + ")\n";
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    std::string text = status == 0 && demangled != nullptr ? demangled : symbol;
    std::free(demangled);
    int line = 0;
    Dwfl_Line* record = dwfl_module_getsrc(module, address);
    const char* file = record != nullptr ? dwfl_lineinfo(record, nullptr, &line, nullptr, nullptr, nullptr) : nullptr;
    if (file != nullptr && line > 0)
        text += std::string(" (") + (std::strrchr(file, '/') != nullptr ? std::strrchr(file, '/') + 1 : file) + ":" +
                std::to_string(line) + ")";
    return text + "\n";
}

// Addresses around symbols of every module of the process: starts, middles, last bytes, the byte
// after the end (a gap or the next symbol) and labels without size.
int CollectAddresses(Dwfl_Module* module, void**, const char*, Dwarf_Addr, void* arg)
{
    auto& out = *static_cast<std::vector<Dwarf_Addr>*>(arg);
    const int count = dwfl_module_getsymtab(module);
    // About 40 symbols of each module, spread over its table (locals first, then globals).
    const int step = std::max(1, count / 40);
    for (int i = 1; i < count; i += step)
    {
        GElf_Sym symbol;
        GElf_Addr start = 0;
        if (dwfl_module_getsym_info(module, i, &symbol, &start, nullptr, nullptr, nullptr) == nullptr ||
            symbol.st_shndx == SHN_UNDEF || start == 0)
            continue;
        for (GElf_Addr at :
             {start, start + symbol.st_size / 2, start + symbol.st_size - 1, start + symbol.st_size, start + 1})
            out.push_back(at);
    }
    return DWARF_CB_OK;
}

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

TEST(StackFrames, EveryAddressIsNamedAsLibdwNamesIt)
{
    static char* debugInfoPath = nullptr;
    static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                             &debugInfoPath};
    Dwfl* session = dwfl_begin(&callbacks);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(dwfl_linux_proc_report(session, getpid()), 0);
    ASSERT_EQ(dwfl_report_end(session, nullptr, nullptr), 0);
    std::vector<Dwarf_Addr> addresses;
    ASSERT_EQ(dwfl_getmodules(session, &CollectAddresses, &addresses, 0), 0);
    ASSERT_GT(addresses.size(), 300u);
    size_t named = 0;
    for (const Dwarf_Addr address : addresses)
    {
        // A return address names the byte before it.
        void* frame = reinterpret_cast<void*>(address + 1);
        const std::string line = DescribeStackFrames(&frame, 1, 0);
        // The traces' session was made by an earlier trace and may place fewer addresses in a
        // module; the names are what is compared.
        if (line == "(unknown)\n")
            continue;
        ++named;
        EXPECT_EQ(line, LibdwLine(session, address)) << std::hex << address;
    }
    EXPECT_GT(named, 300u);
    dwfl_end(session);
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

// Symbols let go while other threads name addresses: new addresses open a new session, the names
// already made read the same, and no thread sees a half-closed session.
TEST(StackFrames, SymbolsLetGoWhileThreadsNameNewAddresses)
{
    const std::string name = "(anonymous namespace)::TraceFromANamedTestFunction(int) (StackFramesTests.cpp:";
    char* const code = reinterpret_cast<char*>(&TraceFromANamedTestFunction);
    void* known = code + 1;
    const std::string before = DescribeStackFrames(&known, 1, 0);
    ASSERT_EQ(0u, before.find(name)) << before;
    ReleaseStackFrameSymbols();
    EXPECT_EQ(before, DescribeStackFrames(&known, 1, 0));
    void* fresh = code + 2;
    EXPECT_EQ(0u, DescribeStackFrames(&fresh, 1, 0).find(name));

    constexpr int kThreads = 4;
    constexpr int kAddresses = 12;
    std::atomic<bool> done{false};
    std::thread releaser(
        [&done]
        {
            while (!done.load())
                ReleaseStackFrameSymbols();
        });
    std::vector<std::thread> threads;
    std::vector<std::vector<std::string>> lines(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&lines, code, t]
            {
                for (int i = 0; i < kAddresses; ++i)
                {
                    // Return addresses within the function, each one new to the names made.
                    void* frame = code + 3 + t * kAddresses + i;
                    lines[t].push_back(DescribeStackFrames(&frame, 1, 0));
                }
            });
    for (std::thread& t : threads)
        t.join();
    done = true;
    releaser.join();
    for (const std::vector<std::string>& each : lines)
        for (const std::string& line : each)
            EXPECT_EQ(0u, line.find(name)) << line;
}
} // namespace
