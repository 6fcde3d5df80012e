#include "Runtime/Core/Diagnostics/StackFrames.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{
const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// A module's symbols by address, read once. libdw names an address by a walk over the module's
// whole symbol table (the player's 130,000 symbols: milliseconds per address, and a hundred new
// addresses at start-up); the index answers where that walk's choice cannot differ (every sized
// symbol holding the address has one name) and leaves every other address to libdw, so the names
// stay libdw's.
class SymbolIndex
{
  public:
    explicit SymbolIndex(Dwfl_Module* module)
    {
        const int count = dwfl_module_getsymtab(module);
        m_Sized.reserve(count > 0 ? static_cast<size_t>(count) : 0);
        for (int i = 1; i < count; ++i)
        {
            GElf_Sym symbol;
            GElf_Addr start = 0;
            GElf_Word section = 0;
            Elf* elf = nullptr;
            Dwarf_Addr bias = 0;
            const char* name = dwfl_module_getsym_info(module, i, &symbol, &start, &section, &elf, &bias);
            // The symbols libdw's search considers.
            const int type = GELF_ST_TYPE(symbol.st_info);
            if (name == nullptr || name[0] == '\0' || symbol.st_shndx == SHN_UNDEF || type == STT_SECTION ||
                type == STT_FILE || type == STT_TLS)
                continue;
            if (symbol.st_size == 0)
                m_Sizeless.push_back(start);
            else
                m_Sized.push_back({start, start + symbol.st_size, name});
        }
        // Over plain pointers: the unoptimised builds make a call of every iterator step, and the
        // player's table is sorted on the first trace of every launch.
        Entry* const sized = m_Sized.data();
        std::sort(sized, sized + m_Sized.size(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
        GElf_Addr* const sizeless = m_Sizeless.data();
        std::sort(sizeless, sizeless + m_Sizeless.size());
        m_EndsSoFar.resize(m_Sized.size());
        GElf_Addr endSoFar = 0;
        for (size_t k = 0; k < m_Sized.size(); ++k)
            m_EndsSoFar[k] = endSoFar = std::max(endSoFar, sized[k].end);
    }

    // The name libdw gives the address, or null when only libdw can tell.
    const char* NameOf(GElf_Addr address) const
    {
        // A label without size at the address itself may be libdw's choice.
        if (std::binary_search(m_Sizeless.begin(), m_Sizeless.end(), address))
            return nullptr;
        const char* name = nullptr;
        auto i = std::upper_bound(m_Sized.begin(), m_Sized.end(), address,
                                  [](GElf_Addr a, const Entry& e) { return a < e.start; });
        for (size_t k = static_cast<size_t>(i - m_Sized.begin()); k-- > 0 && m_EndsSoFar[k] > address;)
        {
            if (address >= m_Sized[k].end)
                continue;
            if (name != nullptr && std::strcmp(name, m_Sized[k].name) != 0)
                return nullptr; // symbols of two names hold it: libdw's order of preference decides
            name = m_Sized[k].name;
        }
        return name;
    }

  private:
    struct Entry
    {
        GElf_Addr start;
        GElf_Addr end;
        const char* name; // libdw's, alive as long as the session
    };
    std::vector<Entry> m_Sized;
    std::vector<GElf_Addr> m_EndsSoFar; // the largest end among the entries up to each one
    std::vector<GElf_Addr> m_Sizeless;
};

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
        std::unique_ptr<SymbolIndex>& index = m_Indexes[module];
        if (index == nullptr)
            index = std::make_unique<SymbolIndex>(module);
        const char* symbol = index->NameOf(address);
        if (symbol == nullptr)
            symbol = dwfl_module_addrname(module, address);
        std::string text;
        if (symbol != nullptr)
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

  public:
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Indexes.clear();
        if (m_Session != nullptr)
            dwfl_end(m_Session);
        m_Session = nullptr;
        m_Tried = false;
    }

  private:
    std::mutex m_Mutex;
    std::unordered_map<uintptr_t, std::string> m_Names;
    std::unordered_map<Dwfl_Module*, std::unique_ptr<SymbolIndex>> m_Indexes;
    Dwfl* m_Session = nullptr;
    bool m_Tried = false;
};

Symbolizer& GetSymbolizer()
{
    // Never destroyed: a trace may be asked for during static destruction. The session's records
    // are let go at exit: the leak check would read their megabytes, and a later trace opens a
    // new session.
    static Symbolizer* s_Symbolizer = []
    {
        std::atexit(&ReleaseStackFrameSymbols);
        return new Symbolizer();
    }();
    return *s_Symbolizer;
}
} // namespace

void ReleaseStackFrameSymbols()
{
    GetSymbolizer().Release();
}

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
