// Linked into the test programs of the sanitizer build only. Two findings inside Qt WebEngine are
// its own and are let through, each only where the engine's code itself is the caller:
//
// - It deletes some of its own objects through a pointer to a smaller base type; AddressSanitizer
//   reports that as new-delete-type-mismatch and offers no way to suppress that finding for one
//   library (only the global new_delete_type_mismatch=0). So the sized delete is replaced: a call
//   made from libQt6WebEngineCore skips the size check, every other call keeps it.
// - It keeps objects until the process ends. A suppression by library would also hide a leak of
//   ours whenever the engine is further up the stack (a slot of ours running in a page-load
//   signal), so instead the objects that the engine allocates with new itself are left out of
//   LeakSanitizer's report, with whatever hangs off them; what our code allocates always counts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <new>
#include <sanitizer/lsan_interface.h>

namespace {

struct CodeRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

int findWebEngine(dl_phdr_info* info, std::size_t, void* data)
{
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libQt6WebEngineCore.so"))
        return 0;
    auto* range = static_cast<CodeRange*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X))
            continue;
        const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
        const std::uintptr_t end = begin + ph.p_memsz;
        if (range->begin == 0 || begin < range->begin)
            range->begin = begin;
        if (end > range->end)
            range->end = end;
    }
    return 1;
}

bool calledFromWebEngine(const void* caller)
{
    static const CodeRange range = [] {
        CodeRange r;
        dl_iterate_phdr(findWebEngine, &r);
        return r;
    }();
    const auto address = reinterpret_cast<std::uintptr_t>(caller);
    return address >= range.begin && address < range.end;
}

// The sanitizer's own operator, found once by its mangled name.
template <typename Fn> Fn sanitizerOperator(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using New = void* (*)(std::size_t);
using SizedDelete = void (*)(void*, std::size_t) noexcept;

void* allocate(New next, std::size_t size, const void* caller)
{
    if (!calledFromWebEngine(caller))
        return next(size);
    __lsan::ScopedDisabler engineOwn;
    return next(size);
}

} // namespace

void* operator new(std::size_t size)
{
    static const New next = sanitizerOperator<New>("_Znwm");
    return allocate(next, size, __builtin_return_address(0));
}

void* operator new[](std::size_t size)
{
    static const New next = sanitizerOperator<New>("_Znam");
    return allocate(next, size, __builtin_return_address(0));
}

// The unsized delete stays the sanitizer's own; only the sized one is replaced.
#pragma GCC diagnostic ignored "-Wsized-deallocation"
void operator delete(void* p, std::size_t size) noexcept
{
    static const SizedDelete next = sanitizerOperator<SizedDelete>("_ZdlPvm");
    if (next && !calledFromWebEngine(__builtin_return_address(0)))
        next(p, size);
    else
        ::operator delete(p);
}
