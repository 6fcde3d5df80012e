#define GC_THREADS 1
#define GC_NO_THREAD_REDIRECTS 1
#include "Platform/Qorvex/Heap.h"

#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/TypeInfo.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/NativeStaticRanges.h"
#include "Runtime/Core/Threads/ProcessorCount.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <exception>
#include <fcntl.h>
#include <gc/gc.h>
#include <gc/gc_mark.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <iterator>
#include <link.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's "stack use after return" mode moves locals into heap-allocated fake frames
// the collector does not scan, which would free objects held only by locals. Programs that link
// the runtime default to the mode being off (ASAN_OPTIONS still decides; Start warns).
// The sanitizer's own record of dynamic TLS blocks (taken in __tls_get_addr) can hold a bogus range
// with this C library, and the leak check's tracer then crashes at exit; the blocks are heap chunks
// reachable from each thread's TLS vector, so the leak check sees them without the record.
extern "C" __attribute__((weak, visibility("default"))) const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0:intercept_tls_get_addr=0";
}
extern "C" void* __asan_get_current_fake_stack();

// Every instrumented translation unit hands the sanitizer an array of descriptors of its globals.
// The arrays, and the globals UndefinedBehaviorSanitizer makes for each check (source locations and
// type records, each padded by AddressSanitizer), are most of a test program's writable data (60 of
// 70 MB) and hold no managed reference; the collector scanned them on every collection, four
// fifths of a collect-on-every-allocation run. The arrays are noted on their way to the sanitizer
// and left out of the roots at start (AddSanitizerRecords).
namespace
{
struct AsanGlobal // the sanitizer's descriptor of one global
{
    const char* begin;
    size_t size;
    size_t sizeWithRedzone;
    const char* name;
    const char* module;
    size_t hasDynamicInit;
    const void* location;
    size_t odrIndicator;
};
struct SourceLocation // where a described global is declared
{
    const char* file;
    int line;
    int column;
};
struct DescriptorArray
{
    const AsanGlobal* first;
    size_t count;
};
constexpr size_t kMaxDescriptorArrays = 8192;
constinit DescriptorArray s_DescriptorArrays[kMaxDescriptorArrays] = {};
constinit size_t s_DescriptorArrayCount = 0;
} // namespace

extern "C" void __asan_register_globals(void* globals, size_t count)
{
    using Register = void (*)(void*, size_t);
    static const auto next = reinterpret_cast<Register>(dlsym(RTLD_NEXT, "__asan_register_globals"));
    if (s_DescriptorArrayCount < kMaxDescriptorArrays && count > 0)
        s_DescriptorArrays[s_DescriptorArrayCount++] = {static_cast<const AsanGlobal*>(globals), count};
    if (next != nullptr)
        next(globals, count);
}
#endif

namespace qv
{
namespace detail
{
constinit thread_local ThreadState* t_State = nullptr;
std::atomic<int> g_TortureInterval{0};
} // namespace detail

namespace
{
using detail::t_State;
std::atomic<bool> s_Started{false};
std::atomic<int>& s_TortureInterval = detail::g_TortureInterval;
std::atomic<uint32_t> s_TortureCounter{0};

// A thread that ends while attached is detached on its way out: the collector must never scan a
// stack that no longer exists.
struct DetachAtThreadExit
{
    bool armed = false;
    ~DetachAtThreadExit()
    {
        if (armed)
            DetachCurrentThread();
    }
};
thread_local DetachAtThreadExit t_DetachGuard;

void Finalize(void* obj, void*)
{
    auto* o = static_cast<System::Object*>(obj);
    try
    {
        o->Finalize();
    }
    catch (System::Exception* e)
    {
        LogMessage("Exception in a finalizer", 0, "", __LINE__, kLogModeError, 0);
        (void)e;
    }
}

// The collector's data is noted at start and registered for good: walking every library again at
// each collection (what the collector does while it registers libraries) found nothing new
// (RegisterCollectorDataOnce).
struct CollectorData
{
    void* start;
    size_t size;
};
constinit CollectorData s_CollectorData[16] = {};
constinit int s_CollectorDataCount = 0;
constinit bool s_CollectorDataComplete = true;

// Shared libraries never hold managed references (engine code links statically; the collector's
// own library keeps its tables there), yet the collector scanned every library's writable data as
// roots on every collection: the sanitizer runtimes' (about 12 MB) were most of a
// collect-on-every-allocation run, and the system libraries' 2.3 MB were most of a player
// collection, twice the program's own data. Only the collector's data stays its own root; the
// program's is pushed from our root hook (PushProgramData).
int KeepCollectorRoots(const char* name, void* start, size_t size)
{
    if (name == nullptr || name[0] == '\0')
        return 0; // the program itself: ProgramDataRoots
    const char* base = std::strrchr(name, '/');
    base = base != nullptr ? base + 1 : name;
    if (std::strncmp(base, "libgc.", 6) != 0)
        return 0;
    if (s_CollectorDataCount < int(std::size(s_CollectorData)))
        s_CollectorData[s_CollectorDataCount++] = {start, size};
    else
        s_CollectorDataComplete = false;
    return 1;
}

// The collector leaves out the part of a segment that is read-only after relocation; so do we.
int TrimCollectorData(dl_phdr_info* info, size_t, void*)
{
    for (int h = 0; h < int(info->dlpi_phnum); ++h)
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[h];
        if (header.p_type != PT_GNU_RELRO)
            continue;
        char* start = reinterpret_cast<char*>(info->dlpi_addr + header.p_vaddr);
        char* end = start + header.p_memsz;
        for (int i = 0; i < s_CollectorDataCount; ++i)
        {
            char* at = static_cast<char*>(s_CollectorData[i].start);
            char* to = at + s_CollectorData[i].size;
            if (at >= start && at < end)
                s_CollectorData[i] = {std::min(end, to), size_t(to - std::min(end, to))};
        }
    }
    return 0;
}

// After the collector's first registration (GC_INIT): its own data becomes a lasting root, and the
// libraries are not walked again. A library loaded later was never scanned (KeepCollectorRoots).
void RegisterCollectorDataOnce()
{
    if (!s_CollectorDataComplete || s_CollectorDataCount == 0)
        return; // more segments than noted, or none found yet: the collector keeps finding them itself
    dl_iterate_phdr(&TrimCollectorData, nullptr);
    for (int i = 0; i < s_CollectorDataCount; ++i)
    {
        char* start = static_cast<char*>(s_CollectorData[i].start);
        if (s_CollectorData[i].size > 0)
            GC_add_roots(start, start + s_CollectorData[i].size);
    }
    GC_set_no_dls(1);
}

struct Range
{
    const char* start;
    const char* end;
};
constexpr uintptr_t kWord = sizeof(void*);

// The program's writable data less what never holds a managed reference, made once at start. The
// collector's own exclusion table holds about 500 ranges (it aborts past them), so the program's
// data went to it whole less its 400 largest holes; from our hook every hole is left out, however
// many: each instrumented global's redzone among them.
std::vector<Range>* s_ProgramRoots = nullptr;
GC_push_other_roots_proc s_PushOtherRoots = nullptr; // the collector's own: the thread stacks

// The collector's eager push of a range, with its own test first: only a word within the heap's
// plausible bounds reaches it, as the one word it pushes. Almost no word of the program's data is
// one, and the collector's call per range cost more than scanning 16 words; here a range costs a
// loop turn. Read as the collector reads, without the sanitizers' checks (a global's own bytes
// only: its redzone is a hole).
__attribute__((no_sanitize("address", "thread", "undefined"), always_inline)) inline void
PushPlausibleWords(const uintptr_t* word, const uintptr_t* end, uintptr_t least, uintptr_t span)
{
    for (; word < end; ++word)
        if (*word - least <= span) [[unlikely]] // the collector's own test decides
            GC_push_all_eager(const_cast<uintptr_t*>(word), const_cast<uintptr_t*>(word + 1));
}

__attribute__((no_sanitize("address", "thread", "undefined"))) void PushProgramDataWords(uintptr_t least,
                                                                                         uintptr_t span)
{
    const Range* range = s_ProgramRoots->data();
    const Range* const last = range + s_ProgramRoots->size();
    for (; range != last; ++range)
        PushPlausibleWords(reinterpret_cast<const uintptr_t*>(range->start),
                           reinterpret_cast<const uintptr_t*>(range->end), least, span);
}

#if defined(__x86_64__)
// The same test four words at a time. Most ranges are a global or two (14,000 of a game test
// program's, two words on average), and the word loop's exit, a mispredicted branch per range,
// was most of the scan's time (as long with the data in the cache as without). Here a range of up
// to four words is one masked load (masked words read as zero, never plausible, and never fault)
// and one branch that is almost never taken. A word is plausible when its distance above the least
// plausible address, unsigned, is at most the span; flipping the top bit of both sides makes that
// the signed comparison the vector unit has.
__attribute__((no_sanitize("address", "thread", "undefined"), target("avx2"))) void
PushProgramDataWordsAvx2(uintptr_t least, uintptr_t span)
{
    constexpr uintptr_t kTop = uintptr_t(1) << 63;
    const __m256i flippedLeast = _mm256_set1_epi64x(int64_t(least ^ kTop));
    const __m256i flippedSpan = _mm256_set1_epi64x(int64_t(span ^ kTop));
    // Lanes of the first n words, n = 0..4; row 4 is every lane.
    alignas(32) static const int64_t kLanes[5][4] = {
        {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}, {-1, -1, -1, -1}};
    const Range* range = s_ProgramRoots->data();
    const Range* const last = range + s_ProgramRoots->size();
    for (; range != last; ++range)
    {
        const auto* word = reinterpret_cast<const uintptr_t*>(range->start);
        const auto* const end = reinterpret_cast<const uintptr_t*>(range->end);
        for (ptrdiff_t left = end - word; left > 0; left -= 4, word += 4)
        {
            const ptrdiff_t lanes = left < 4 ? left : 4;
            const __m256i mask = _mm256_load_si256(reinterpret_cast<const __m256i*>(kLanes[lanes]));
            const __m256i words = _mm256_maskload_epi64(reinterpret_cast<const long long*>(word), mask);
            const __m256i above = _mm256_cmpgt_epi64(_mm256_sub_epi64(words, flippedLeast), flippedSpan);
            if (_mm256_movemask_epi8(above) != -1) [[unlikely]]
                PushPlausibleWords(word, word + lanes, least, span);
        }
    }
}

bool HasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

void GC_CALLBACK PushProgramData()
{
    const uintptr_t least = reinterpret_cast<uintptr_t>(GC_least_plausible_heap_addr);
    const uintptr_t span = reinterpret_cast<uintptr_t>(GC_greatest_plausible_heap_addr) - least;
#if defined(__x86_64__)
    static const bool s_Avx2 = HasAvx2();
    if (s_Avx2)
        PushProgramDataWordsAvx2(least, span);
    else
#endif
        PushProgramDataWords(least, span);
    if (s_PushOtherRoots != nullptr)
        s_PushOtherRoots();
}

struct ProgramSegments
{
    std::vector<Range> writable;
    std::vector<Range> holes; // first the parts read-only after relocation
    uintptr_t loadBias = 0;
};

int AddProgramSegments(dl_phdr_info* info, size_t, void* data)
{
    auto* out = static_cast<ProgramSegments*>(data);
    out->loadBias = info->dlpi_addr;
    for (int i = 0; i < int(info->dlpi_phnum); ++i)
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        const char* start = reinterpret_cast<const char*>(info->dlpi_addr + header.p_vaddr);
        if (header.p_type == PT_LOAD && (header.p_flags & PF_W) != 0)
            out->writable.push_back({start, start + header.p_memsz});
        else if (header.p_type == PT_GNU_RELRO) // read-only once the loader has relocated it
            out->holes.push_back({start, start + header.p_memsz});
    }
    return 1; // the first object is the program
}

int CompareStarts(const void* a, const void* b)
{
    const char* x = static_cast<const Range*>(a)->start;
    const char* y = static_cast<const Range*>(b)->start;
    return x < y ? -1 : x > y ? 1 : 0;
}

void ShrinkToWholeWords(std::vector<Range>& ranges)
{
    for (Range& range : ranges)
    {
        range.start = reinterpret_cast<const char*>((uintptr_t(range.start) + kWord - 1) & ~(kWord - 1));
        range.end = reinterpret_cast<const char*>(uintptr_t(range.end) & ~(kWord - 1));
    }
    std::erase_if(ranges, [](const Range& range) { return range.start >= range.end; });
}

void ToWholeWords(std::vector<Range>& holes)
{
    ShrinkToWholeWords(holes);
    // The C library's sort, not std::sort: the ci build compiles this file at -Og, where std::sort's
    // helpers and the comparison stay calls, and sorting a sanitized program's tens of thousands of
    // holes took a quarter of a second of every process's start.
    if (holes.size() > 1)
        std::qsort(holes.data(), holes.size(), sizeof(Range), &CompareStarts);
}

// Segments less holes, each hole shrunk to whole words (a word partly outside one is scanned).
// The gaps between kept ranges are never scanned: pushing a range costs a loop turn
// (PushProgramData), and the gaps are the sanitizer's redzones and records, about 0.37 MB of a
// game test program against 0.53 MB kept in 11,200 ranges.
std::vector<Range> Subtract(const std::vector<Range>& segments, std::vector<Range> holes)
{
    ToWholeWords(holes);
    std::vector<Range> kept;
    for (const Range& segment : segments)
    {
        const char* at = segment.start;
        for (const Range& hole : holes)
        {
            if (hole.end <= at || hole.start >= segment.end)
                continue;
            if (hole.start > at)
                kept.push_back({at, hole.start});
            at = std::max(at, hole.end);
        }
        if (at < segment.end)
            kept.push_back({at, segment.end});
    }
    ShrinkToWholeWords(kept); // the scan reads whole words only, so each range is rounded here once
    return kept;
}

// The runtime's own records, found by name in the program's symbol table (none in a stripped
// program; the defined classes' descriptors are then still found by ForEachDefinedTypeRecord):
// every class descriptor (a static member named `s_Type` is one in this program: the class
// macros declare it, and one of another size is kept), `qv::MethodOf<M>` and the copies
// `qv::DescribeDelegateInvoke<D>` keeps (MethodInfo), and the parameter list each
// `qv::DescribeMethod<M>` keeps (const TypeInfo* entries). They hold only descriptor pointers,
// names, functions and native-heap lists, written by registration; a descriptor's type object is
// uncollectable. Most are template data, which cannot be given a section of their own. Also left
// out: every static's initialisation guard (its state bits only; 4,000 of a game test program,
// most on a cache line of their own), and the lazily bound functions' table (`.got.plt`: library
// function addresses the loader writes, about 860 words, most of them within the heap's plausible
// bounds, so each cost the collector's push).
void AddRuntimeRecords(uintptr_t loadBias, std::vector<Range>& holes)
{
    struct Kind
    {
        const char* prefix;
        const char* suffix;
        size_t size; // 0: any
    };
    const Kind kinds[] = {{"_ZN", "6s_TypeE", sizeof(TypeInfo)},
                          {"_ZN2qv8MethodOfI", "", sizeof(MethodInfo)},
                          {"_ZZN2qv22DescribeDelegateInvokeI", "E6invoke", sizeof(MethodInfo)},
                          {"_ZZN2qv14DescribeMethodI", "E6params", 0},
                          {"_ZGV", "", 0}};
    const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    void* mapped = fstat(fd, &st) == 0 && size_t(st.st_size) >= sizeof(Elf64_Ehdr)
                       ? mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                       : MAP_FAILED;
    close(fd);
    if (mapped == MAP_FAILED)
        return;
    const size_t fileSize = size_t(st.st_size);
    const auto* file = static_cast<const unsigned char*>(mapped);
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file);
    const auto inFile = [fileSize](uint64_t offset, uint64_t bytes)
    { return offset <= fileSize && bytes <= fileSize - offset; };
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) == 0 && header->e_ident[EI_CLASS] == ELFCLASS64 &&
        header->e_shentsize == sizeof(Elf64_Shdr) &&
        inFile(header->e_shoff, uint64_t(header->e_shnum) * sizeof(Elf64_Shdr)))
    {
        const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file + header->e_shoff);
        if (header->e_shstrndx < header->e_shnum)
        {
            const Elf64_Shdr& sectionNames = sections[header->e_shstrndx];
            constexpr char kLazyBindings[] = ".got.plt";
            for (size_t i = 0; i < header->e_shnum && inFile(sectionNames.sh_offset, sectionNames.sh_size); ++i)
            {
                const Elf64_Shdr& section = sections[i];
                if (section.sh_addr == 0 || section.sh_name >= sectionNames.sh_size ||
                    sectionNames.sh_size - section.sh_name < sizeof(kLazyBindings) ||
                    std::memcmp(file + sectionNames.sh_offset + section.sh_name, kLazyBindings,
                                sizeof(kLazyBindings)) != 0)
                    continue;
                const char* start = reinterpret_cast<const char*>(loadBias + section.sh_addr);
                holes.push_back({start, start + section.sh_size});
            }
        }
        for (size_t i = 0; i < header->e_shnum; ++i)
        {
            const Elf64_Shdr& table = sections[i];
            if (table.sh_type != SHT_SYMTAB || table.sh_entsize != sizeof(Elf64_Sym) ||
                table.sh_link >= header->e_shnum || !inFile(table.sh_offset, table.sh_size))
                continue;
            const Elf64_Shdr& names = sections[table.sh_link];
            if (!inFile(names.sh_offset, names.sh_size) || names.sh_size == 0)
                continue;
            const char* text = reinterpret_cast<const char*>(file + names.sh_offset);
            if (text[names.sh_size - 1] != '\0')
                continue;
            const auto* symbols = reinterpret_cast<const Elf64_Sym*>(file + table.sh_offset);
            for (size_t n = 0; n < table.sh_size / sizeof(Elf64_Sym); ++n)
            {
                const Elf64_Sym& symbol = symbols[n];
                if (ELF64_ST_TYPE(symbol.st_info) != STT_OBJECT || symbol.st_size == 0 ||
                    symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= SHN_LORESERVE || symbol.st_name >= names.sh_size)
                    continue;
                const char* name = text + symbol.st_name;
                for (const Kind& kind : kinds)
                {
                    if (std::strncmp(name, kind.prefix, std::strlen(kind.prefix)) != 0 ||
                        (kind.size != 0 && symbol.st_size != kind.size))
                        continue;
                    const size_t length = std::strlen(name);
                    const size_t suffix = std::strlen(kind.suffix);
                    if (length < suffix || std::strcmp(name + length - suffix, kind.suffix) != 0)
                        continue;
                    const char* start = reinterpret_cast<const char*>(loadBias + symbol.st_value);
                    holes.push_back({start, start + symbol.st_size});
                    break;
                }
            }
        }
    }
    munmap(mapped, fileSize);
}

#if defined(__SANITIZE_ADDRESS__)
// A hole touching the last one noted joins it: a unit's globals and their location records lie
// side by side, and a game test program has about 740,000 of each (sorted one by one, they took
// a third of a second at every start). The last one is kept in a local until one that does not
// touch it comes: at -Og each vector access and std::min is a call, a few per global.
struct OpenHole
{
    std::vector<Range>& holes;
    Range open = {nullptr, nullptr}; // the one noted last, not yet in `holes`

    __attribute__((always_inline)) void Add(Range hole)
    {
        if (open.start != nullptr && hole.start <= open.end && hole.end >= open.start)
        {
            open.start = hole.start < open.start ? hole.start : open.start;
            open.end = hole.end > open.end ? hole.end : open.end;
            return;
        }
        Push();
        open = hole;
    }
    // A hole noted apart: what comes next may join it, never the one before.
    void AddApart(Range hole)
    {
        Push();
        open = hole;
    }
    void Push()
    {
        if (open.start != nullptr)
            holes.push_back(open);
        open = {nullptr, nullptr};
    }
};

// The sanitizer's records and the redzones around each instrumented global: the descriptor arrays
// (poisoned: reading them is not checked), each global's source location the descriptor points to
// (a file name and two numbers; 0.4 MB of a game test program, unregistered, no redzone),
// UndefinedBehaviorSanitizer's check records, and the padding after every global, which nothing
// may touch.
__attribute__((no_sanitize_address)) void AddSanitizerRecords(std::vector<Range>& holes)
{
    constexpr char kCheckRecord[] = "*.Lubsan_";
    const char* table = reinterpret_cast<const char*>(s_DescriptorArrays);
    holes.push_back({table, table + sizeof(s_DescriptorArrays)});
    std::vector<Range> locations;
    OpenHole globalHoles{holes};
    OpenHole locationHoles{locations};
    for (size_t i = 0; i < s_DescriptorArrayCount; ++i)
    {
        const DescriptorArray& array = s_DescriptorArrays[i];
        const char* start = reinterpret_cast<const char*>(array.first);
        globalHoles.AddApart({start, start + array.count * sizeof(AsanGlobal)});
        const AsanGlobal* global = array.first;
        for (const AsanGlobal* last = global + array.count; global != last; ++global)
        {
            // Compared here: the C library's comparison is intercepted, and a call for each global cost
            // more than the loop.
            bool record = global->name != nullptr;
            for (size_t c = 0; record && c + 1 < sizeof(kCheckRecord); ++c)
                record = global->name[c] == kCheckRecord[c];
            globalHoles.Add({global->begin + (record ? 0 : global->size), global->begin + global->sizeWithRedzone});
            if (global->location != nullptr)
            {
                const char* location = static_cast<const char*>(global->location);
                locationHoles.Add({location, location + sizeof(SourceLocation)});
            }
        }
    }
    globalHoles.Push();
    locationHoles.Push();
    holes.insert(holes.end(), locations.begin(), locations.end());
}
#endif

// The marker choice (kParallelMarkingFrom). The collector marks on the collecting thread alone
// when its stop function is not its own "never stop" one; ours never stops a collection either.
// The choice is made at the end of a collection (the allocation lock held, so only recorded) and
// put into effect by the next allocation or explicit collection, outside the lock.
GC_stop_func s_MarkInParallel = nullptr; // the collector's own stop function
std::atomic<bool> s_WantParallel{false};
std::atomic<bool> s_SetParallel{true}; // the collector starts with its own stop function
std::atomic<int> s_Markers{1};         // marker threads the collector has
std::mutex s_MarkerChoiceLock;

int MarkOnCollectingThread()
{
    return 0;
}

void OnCollectionEvent(GC_EventType event)
{
    if (event != GC_EVENT_RECLAIM_END)
        return;
    GC_prof_stats_s stats;
    GC_get_prof_stats_unsafe(&stats, sizeof(stats));
    const size_t inUse = stats.heapsize_full - stats.free_bytes_full;
    s_WantParallel.store(stats.markers_m1 > 0 && inUse >= Heap::kParallelMarkingFrom, std::memory_order_relaxed);
}

void FollowMarkingWork()
{
    const bool want = s_WantParallel.load(std::memory_order_relaxed);
    if (s_SetParallel.load(std::memory_order_relaxed) == want) [[likely]]
        return;
    std::lock_guard<std::mutex> lock(s_MarkerChoiceLock);
    if (s_SetParallel.load(std::memory_order_relaxed) == want)
        return;
    GC_set_stop_func(want ? s_MarkInParallel : &MarkOnCollectingThread);
    s_SetParallel.store(want, std::memory_order_relaxed);
}

void WarnProc(char* msg, GC_word arg)
{
    // Large-allocation and blacklisting notes are not engine errors.
    (void)msg;
    (void)arg;
}
} // namespace

// The program's own data that holds no managed reference, about 0.7 of its 1.7 MB: the native
// allocators' tables and the handle tables, whose slots live in uncollectable chunks the
// collector keeps and scans by themselves.
void AddUnmanagedProgramData(std::vector<Range>& holes);
// The descriptor of every class the program defines (TypeInfo): names, flags, other descriptors
// (in static storage or made uncollectable), native-heap lists and functions; the one managed object
// it refers to, its type object, is uncollectable. Then the link that lists it (2,000 of a game
// test program, each on a cache line of its own).
void ForEachDefinedTypeRecord(void (*fn)(const void* begin, const void* end, void* user), void* user);

namespace
{
void SetProgramDataRoots()
{
    ProgramSegments found;
    dl_iterate_phdr(&AddProgramSegments, &found);
    std::vector<Range>& holes = found.holes;
    AddUnmanagedProgramData(holes);
    ForEachDefinedTypeRecord(
        [](const void* begin, const void* end, void* user)
        {
            static_cast<std::vector<Range>*>(user)->push_back(
                {static_cast<const char*>(begin), static_cast<const char*>(end)});
        },
        &holes);
    AddRuntimeRecords(found.loadBias, holes);
#if defined(__SANITIZE_ADDRESS__)
    AddSanitizerRecords(holes);
#endif
    s_ProgramRoots = new std::vector<Range>(Subtract(found.writable, std::move(holes)));
    s_PushOtherRoots = GC_get_push_other_roots();
    GC_set_push_other_roots(&PushProgramData);
}
} // namespace

namespace
{
// The collector's settings hold only when made before its first allocation, and the first may come
// before Start: filling the internal-call table registers array types (uncollectable records).
void ConfigureCollectorOnce()
{
    GC_set_all_interior_pointers(1); // interface references point inside objects
    GC_set_java_finalization(1);
    GC_set_finalize_on_demand(1);
    // As many marker threads as CPUs this process may use: the collector counts the machine's, and a
    // process held to 2 of 15 CPUs spent more time handing marking work between its 15 markers than
    // marking (twice the time of a collect-on-every-allocation run). GC_MARKERS, when set, still decides.
    GC_set_markers_count(unsigned(GetProcessorCount()));
    GC_register_has_static_roots_callback(KeepCollectorRoots);
    GC_INIT();
    RegisterCollectorDataOnce();
    SetProgramDataRoots();
    GC_allow_register_threads();
    GC_set_warn_proc(WarnProc);
    s_MarkInParallel = GC_get_stop_func();
    {
        GC_prof_stats_s stats;
        GC_get_prof_stats(&stats, sizeof(stats));
        s_Markers.store(int(stats.markers_m1) + 1, std::memory_order_relaxed);
        s_SetParallel.store(stats.markers_m1 > 0, std::memory_order_relaxed); // one marker: nothing to choose
    }
    GC_set_on_collection_event(OnCollectionEvent);
    FollowMarkingWork(); // the heap starts empty: one marker
    GC_expand_hp(16u << 20);
}

// Once per process, on the thread that gets there first.
void ConfigureCollector()
{
    static std::once_flag once;
    std::call_once(once, &ConfigureCollectorOnce);
}
} // namespace

bool Start()
{
    if (s_Started.load(std::memory_order_acquire))
        return true;
    static std::mutex startLock;
    std::lock_guard<std::mutex> lock(startLock);
    if (s_Started.load(std::memory_order_relaxed))
        return true;
    ConfigureCollector();
#if defined(__SANITIZE_ADDRESS__)
    if (__asan_get_current_fake_stack() != nullptr)
        std::fprintf(stderr, "Managed runtime: ASAN_OPTIONS has detect_stack_use_after_return on; the collector cannot "
                             "see locals in fake frames (set detect_stack_use_after_return=0)\n");
#endif
    if (const char* torture = std::getenv("QV_GC_TORTURE"))
        s_TortureInterval.store(std::atoi(torture), std::memory_order_relaxed);
    s_Started.store(true, std::memory_order_release);
    ThreadState* state = AttachCurrentThread();
    if (state == nullptr)
        return false;
    state->isMain = true;
    return true;
}

bool IsStarted()
{
    return s_Started.load(std::memory_order_acquire);
}

namespace Heap
{
void* Alloc(size_t size, bool hasRefs, size_t keepFrom, size_t keepTo)
{
    if (t_State == nullptr)
    {
        std::fprintf(stderr, "Managed allocation on a thread that is not attached to the runtime\n");
        std::abort();
    }
    FollowMarkingWork();
    int torture = s_TortureInterval.load(std::memory_order_relaxed);
    if (torture > 0 && s_TortureCounter.fetch_add(1, std::memory_order_relaxed) % uint32_t(torture) == 0)
        GC_gcollect();
    void* p;
    if (hasRefs && size <= ThreadState::kSmallLargest)
    {
        // The collector's own fast path goes through its thread-local lookup on every call; a
        // block's worth at a time from it, popped here, skips that.
        const size_t index = ThreadState::SmallClassOf(size);
        void*& list = t_State->smallFree[index];
        p = list;
        if (p == nullptr)
            p = GC_malloc_many(ThreadState::SmallRequestOf(index));
        if (p != nullptr)
        {
            list = GC_NEXT(p);
            GC_NEXT(p) = nullptr;
        }
    }
    else if (hasRefs)
        p = GC_MALLOC(size);
    else
    {
        p = GC_MALLOC_ATOMIC(size);
        if (p != nullptr)
        {
            if (keepTo > size || keepFrom >= keepTo)
                keepFrom = keepTo = size;
            std::memset(p, 0, keepFrom);
            std::memset(static_cast<char*>(p) + keepTo, 0, size - keepTo);
        }
    }
    if (p == nullptr)
    {
        std::fprintf(stderr, "Managed heap exhausted (%zu bytes requested)\n", size);
        std::abort();
    }
    return p;
}

void* AllocRoot(size_t size)
{
    if (!s_Started.load(std::memory_order_acquire)) [[unlikely]]
        ConfigureCollector();
    FollowMarkingWork();
    void* p = GC_MALLOC_UNCOLLECTABLE(size);
    if (p == nullptr)
    {
        std::fprintf(stderr, "Managed heap exhausted (%zu bytes requested)\n", size);
        std::abort();
    }
    return p;
}

void FreeRoot(void* p)
{
    GC_FREE(p);
}

void RegisterFinalizer(System::Object* o)
{
    GC_register_finalizer_no_order(o, &Finalize, nullptr, nullptr, nullptr);
}

void Collect()
{
    FollowMarkingWork();
    GC_gcollect();
}

int InvokeFinalizers()
{
    return GC_invoke_finalizers();
}

size_t BlockSize(const void* object)
{
    return GC_size(object);
}

size_t HeapSize()
{
    return GC_get_heap_size();
}

int TortureInterval()
{
    return s_TortureInterval.load(std::memory_order_relaxed);
}

void SetTortureInterval(int n)
{
    s_TortureInterval.store(n < 0 ? 0 : n, std::memory_order_relaxed);
}

int NextCollectionMarkers()
{
    return s_WantParallel.load(std::memory_order_relaxed) ? s_Markers.load(std::memory_order_relaxed) : 1;
}

int MarkerThreads()
{
    return s_Markers.load(std::memory_order_relaxed);
}
} // namespace Heap

ThreadState* ThreadState::Current()
{
    return t_State;
}

ThreadState& ThreadState::Get()
{
    ThreadState* s = t_State;
    if (s == nullptr)
    {
        std::fprintf(stderr, "Managed code on a thread that is not attached to the runtime\n");
        std::abort();
    }
    return *s;
}

ThreadState* AttachCurrentThread()
{
    if (t_State != nullptr)
        return t_State;
    if (!s_Started.load(std::memory_order_acquire))
        return nullptr;
    if (!GC_thread_is_registered())
    {
        GC_stack_base base;
        if (GC_get_stack_base(&base) != GC_SUCCESS)
            return nullptr;
        int r = GC_register_my_thread(&base);
        if (r != GC_SUCCESS && r != GC_DUPLICATE)
            return nullptr;
    }
    auto* state = static_cast<ThreadState*>(GC_MALLOC_UNCOLLECTABLE(sizeof(ThreadState)));
    if (state == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(state), 0, sizeof(ThreadState));
    t_State = state;
    t_DetachGuard.armed = true;
    return state;
}

void DetachCurrentThread()
{
    ThreadState* state = t_State;
    if (state == nullptr || state->isMain)
        return;
    t_State = nullptr;
    if (state->inFlight != nullptr)
        GC_FREE(state->inFlight);
    GC_FREE(state);
    GC_unregister_my_thread();
}

bool IsCurrentThreadAttached()
{
    return t_State != nullptr;
}

namespace detail
{
constinit thread_local const TypeInfo* t_PendingClass = nullptr;

void NoPendingClass()
{
    std::fprintf(stderr, "Managed object constructed outside qv::New\n");
    std::abort();
}
} // namespace detail

void NoteThrown(System::Object* exception)
{
    ThreadState* s = t_State;
    if (s == nullptr)
        return;
    // In-flight exceptions nest (one thrown while another unwinds is caught before that one goes
    // on), so the ones still in flight are the oldest `uncaught` entries; the rest were caught.
    uint32_t uncaught = uint32_t(std::uncaught_exceptions());
    if (s->inFlightCount > uncaught)
        s->inFlightCount = uncaught;
    if (s->inFlightCount == s->inFlightCapacity)
    {
        uint32_t capacity = s->inFlightCapacity ? s->inFlightCapacity * 2 : 16;
        auto* grown = static_cast<System::Object**>(GC_MALLOC_UNCOLLECTABLE(capacity * sizeof(System::Object*)));
        if (grown == nullptr)
        {
            std::fprintf(stderr, "Managed heap exhausted (exception record)\n");
            std::abort();
        }
        for (uint32_t i = 0; i < s->inFlightCount; ++i)
            grown[i] = s->inFlight[i];
        if (s->inFlight != nullptr)
            GC_FREE(s->inFlight);
        s->inFlight = grown;
        s->inFlightCapacity = capacity;
    }
    s->inFlight[s->inFlightCount++] = exception;
}

uint32_t InFlightExceptionCount()
{
    ThreadState* s = t_State;
    if (s == nullptr)
        return 0;
    uint32_t uncaught = uint32_t(std::uncaught_exceptions());
    return s->inFlightCount < uncaught ? s->inFlightCount : uncaught;
}

int32_t IdentityHash(const void* object)
{
    // The collector never moves objects, so the address is stable; mix it so that the low
    // alignment bits do not all read zero.
    uint64_t v = reinterpret_cast<uintptr_t>(object);
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdull;
    v ^= v >> 33;
    return int32_t(v & 0x7fffffff);
}

// ---- GC handles --------------------------------------------------------------------------
// Strong slots live in uncollectable scanned chunks (roots); weak slots in uncollectable atomic
// chunks holding hidden pointers registered as disappearing links. A handle is the slot's
// generation (40 bits), its index (22 bits) and the strong bit: a slot's generation moves on when it
// is freed, so a stale handle (freed, its slot reused) is refused instead of reaching the new owner.
// A slot whose generation reaches the top is retired, never reused: a generation cannot wrap.
namespace
{
constexpr uint32_t kChunkSlots = 1024;
constexpr int32_t kSlotInUse = -2;   // free-next value of a live slot
constexpr int32_t kSlotRetired = -3; // free-next value of a slot whose generations are spent
constexpr uint32_t kMaxChunks = 4096;
constexpr uint32_t kIndexBits = 22; // kMaxChunks * kChunkSlots slots
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationBits = 40; // 1 + 22 + 40 bits: a handle stays positive
constexpr uint64_t kLastGeneration = (uint64_t(1) << kGenerationBits) - 1;
static_assert(kMaxChunks * kChunkSlots == 1u << kIndexBits);
static_assert(1 + kIndexBits + kGenerationBits < 64);

struct HandleTable
{
    void** chunks[kMaxChunks]; // in static storage, but the slots are what matter
    uint32_t chunkCount = 0;
    int32_t freeHead = -1; // free list threaded through the slots' free-next array
    int32_t* freeNext[kMaxChunks];
    uint64_t* generation[kMaxChunks];
    uint32_t used = 0;
};

int32_t IndexOfHandle(int64_t handle)
{
    return int32_t((uint64_t(handle) >> 1) & kIndexMask);
}
uint64_t GenerationOfHandle(int64_t handle)
{
    return uint64_t(handle) >> (kIndexBits + 1);
}

std::mutex s_HandleLock;
HandleTable s_Strong;
HandleTable s_Weak;

} // namespace

void AddUnmanagedProgramData(std::vector<Range>& holes)
{
    NativeStaticRange ranges[8];
    const size_t count = std::min(GetNativeStaticRanges(ranges, 8), size_t(8));
    for (size_t i = 0; i < count; ++i)
        holes.push_back({static_cast<const char*>(ranges[i].begin), static_cast<const char*>(ranges[i].end)});
    for (HandleTable* table : {&s_Strong, &s_Weak})
        holes.push_back({reinterpret_cast<const char*>(table), reinterpret_cast<const char*>(table + 1)});
}

namespace
{
int32_t AllocSlot(HandleTable& t, bool atomic)
{
    if (t.freeHead < 0)
    {
        if (t.chunkCount == kMaxChunks)
            return -1;
        if (!s_Started.load(std::memory_order_acquire)) [[unlikely]]
            ConfigureCollector();
        size_t bytes = kChunkSlots * sizeof(void*);
        void** chunk =
            static_cast<void**>(atomic ? GC_MALLOC_ATOMIC_UNCOLLECTABLE(bytes) : GC_MALLOC_UNCOLLECTABLE(bytes));
        auto* next = static_cast<int32_t*>(GC_MALLOC_ATOMIC_UNCOLLECTABLE(kChunkSlots * sizeof(int32_t)));
        auto* generation = static_cast<uint64_t*>(GC_MALLOC_ATOMIC_UNCOLLECTABLE(kChunkSlots * sizeof(uint64_t)));
        if (chunk == nullptr || next == nullptr || generation == nullptr)
            return -1;
        std::memset(static_cast<void*>(chunk), 0, bytes);
        std::memset(generation, 0, kChunkSlots * sizeof(uint64_t));
        uint32_t base = t.chunkCount * kChunkSlots;
        for (uint32_t i = 0; i < kChunkSlots; ++i)
            next[i] = i + 1 < kChunkSlots ? int32_t(base + i + 1) : -1;
        t.chunks[t.chunkCount] = chunk;
        t.freeNext[t.chunkCount] = next;
        t.generation[t.chunkCount] = generation;
        t.chunkCount++;
        t.freeHead = int32_t(base);
    }
    int32_t index = t.freeHead;
    int32_t& next = t.freeNext[uint32_t(index) / kChunkSlots][uint32_t(index) % kChunkSlots];
    t.freeHead = next;
    next = kSlotInUse;
    t.used++;
    return index;
}

void** SlotOf(HandleTable& t, int32_t index)
{
    if (index < 0 || uint32_t(index) / kChunkSlots >= t.chunkCount)
        return nullptr;
    return &t.chunks[uint32_t(index) / kChunkSlots][uint32_t(index) % kChunkSlots];
}

uint64_t& GenerationOfSlot(HandleTable& t, int32_t index)
{
    return t.generation[uint32_t(index) / kChunkSlots][uint32_t(index) % kChunkSlots];
}

// The live slot `handle` names in `t`, or null (never made, freed, or freed and reused since).
void** LiveSlotOf(HandleTable& t, int64_t handle)
{
    const int32_t index = IndexOfHandle(handle);
    void** slot = SlotOf(t, index);
    if (slot == nullptr || t.freeNext[uint32_t(index) / kChunkSlots][uint32_t(index) % kChunkSlots] != kSlotInUse ||
        GenerationOfSlot(t, index) != GenerationOfHandle(handle))
        return nullptr;
    return slot;
}

void ReleaseSlot(HandleTable& t, int32_t index)
{
    uint64_t& generation = GenerationOfSlot(t, index);
    int32_t& next = t.freeNext[uint32_t(index) / kChunkSlots][uint32_t(index) % kChunkSlots];
    t.used--;
    if (generation == kLastGeneration)
    {
        next = kSlotRetired;
        return;
    }
    ++generation;
    next = t.freeHead;
    t.freeHead = index;
}

void* ReadWeak(void* slot)
{
    GC_hidden_pointer h = *static_cast<GC_hidden_pointer*>(slot);
    return h == 0 ? nullptr : GC_REVEAL_POINTER(h);
}
} // namespace

int64_t NewHandle(Ref<System::Object> target, HandleKind kind)
{
    std::lock_guard<std::mutex> lock(s_HandleLock);
    bool strong = kind == HandleKind::Strong;
    HandleTable& t = strong ? s_Strong : s_Weak;
    int32_t index = AllocSlot(t, !strong);
    if (index < 0)
        return kInvalidHandle;
    void** slot = SlotOf(t, index);
    System::Object* object = target.get();
    if (strong)
        *slot = object;
    else
    {
        *reinterpret_cast<GC_hidden_pointer*>(slot) = object ? GC_HIDE_POINTER(object) : 0;
        if (object != nullptr)
            GC_general_register_disappearing_link(slot, object);
    }
    return int64_t((GenerationOfSlot(t, index) << (kIndexBits + 1)) | (uint64_t(index) << 1) | (strong ? 1u : 0u));
}

Ref<System::Object> HandleTarget(int64_t handle)
{
    if (handle < 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_HandleLock);
    bool strong = (handle & 1) != 0;
    HandleTable& t = strong ? s_Strong : s_Weak;
    void** slot = LiveSlotOf(t, handle);
    if (slot == nullptr)
        return nullptr;
    if (strong)
        return static_cast<System::Object*>(*slot);
    return static_cast<System::Object*>(GC_call_with_alloc_lock(&ReadWeak, slot));
}

bool FreeHandle(int64_t handle)
{
    if (handle < 0)
        return false;
    std::unique_lock<std::mutex> lock(s_HandleLock);
    bool strong = (handle & 1) != 0;
    HandleTable& t = strong ? s_Strong : s_Weak;
    void** slot = LiveSlotOf(t, handle);
    if (slot == nullptr)
    {
        lock.unlock();
        // A second free would put the slot on the free list twice, and the next two handles
        // would share it; a stale one would free the slot's next owner.
        ErrorFormat("GC handle %lld freed while not in use (freed twice, or stale); ignored", (long long)handle);
        return false;
    }
    if (!strong && *slot != nullptr)
        GC_unregister_disappearing_link(slot);
    *slot = nullptr;
    ReleaseSlot(t, IndexOfHandle(handle));
    return true;
}

size_t LiveHandleCount()
{
    std::lock_guard<std::mutex> lock(s_HandleLock);
    return s_Strong.used + s_Weak.used;
}
} // namespace qv
