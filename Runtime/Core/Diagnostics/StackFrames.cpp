#include "Runtime/Core/Diagnostics/StackFrames.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace
{
const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// One session for the process, made on the first trace: reading the modules' line records is the
// slow part and they do not change. libdw is not thread-safe per session, hence the lock.
class Symbolizer
{
  public:
    // Every frame from the names already made, on the caller's stack; false when one is new.
    bool DescribeKnown(void* const* frames, int begin, int count, std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (int i = begin; i < count; ++i)
        {
            const auto known = m_Names.find(CallSite(frames[i]));
            if (known == m_Names.end())
                return false;
            text += known->second;
            text += '\n';
        }
        return true;
    }

    // The same code is named again and again (every report from one place): each address is
    // looked up in the modules once.
    std::string Describe(uintptr_t address)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto known = m_Names.find(address);
        if (known != m_Names.end())
            return known->second;
        return m_Names.emplace(address, Lookup(address)).first->second;
    }

    // A return address points after the call; one byte back lies inside the calling line.
    static uintptr_t CallSite(void* frame)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(frame);
        return address > 0 ? address - 1 : address;
    }

  private:
    std::string Lookup(uintptr_t address)
    {
        Dwfl* session = Session();
        Dwfl_Module* module = session != nullptr ? dwfl_addrmodule(session, address) : nullptr;
        if (module == nullptr)
            return "(unknown)";
        std::string text;
        if (const char* symbol = dwfl_module_addrname(module, address))
        {
            int status = 0;
            char* demangled = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
            text = status == 0 && demangled != nullptr ? demangled : symbol;
            std::free(demangled);
        }
        else
        {
            const char* name = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            return std::string("(in ") + BaseName(name != nullptr ? name : "?") + ")";
        }
        int line = 0;
        Dwfl_Line* record = dwfl_module_getsrc(module, address);
        const char* file =
            record != nullptr ? dwfl_lineinfo(record, nullptr, &line, nullptr, nullptr, nullptr) : nullptr;
        if (file != nullptr && line > 0)
            text += std::string(" (") + BaseName(file) + ":" + std::to_string(line) + ")";
        return text;
    }

    Dwfl* Session()
    {
        if (m_Tried)
            return m_Session;
        m_Tried = true;
        static char* debugInfoPath = nullptr;
        static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                                 &debugInfoPath};
        Dwfl* session = dwfl_begin(&callbacks);
        if (session != nullptr && dwfl_linux_proc_report(session, getpid()) == 0 &&
            dwfl_report_end(session, nullptr, nullptr) == 0)
            m_Session = session;
        else if (session != nullptr)
            dwfl_end(session);
        return m_Session;
    }

    std::mutex m_Mutex;
    std::unordered_map<uintptr_t, std::string> m_Names;
    Dwfl* m_Session = nullptr;
    bool m_Tried = false;
};

Symbolizer& GetSymbolizer()
{
    // Never destroyed: a trace may be asked for during static destruction.
    static Symbolizer* s_Symbolizer = new Symbolizer();
    return *s_Symbolizer;
}
} // namespace

std::string DescribeStackFrames(void* const* frames, int count, int skip)
{
    const int begin = skip < 0 ? 0 : skip;
    std::string text;
    if (GetSymbolizer().DescribeKnown(frames, begin, count, text))
        return text;
    // Reading line records takes far more stack than a small worker thread has (the loading
    // thread's 128 KB, say): the work runs on a thread of its own with the default stack.
    text.clear();
    std::thread worker(
        [&]
        {
            for (int i = begin; i < count; ++i)
            {
                text += GetSymbolizer().Describe(Symbolizer::CallSite(frames[i]));
                text += '\n';
            }
        });
    worker.join();
    return text;
}
