// Linked into the test programs of the sanitizer build only.
//
// Qt WebEngine deletes some of its own objects through a pointer to a smaller base type, inside its
// own library; AddressSanitizer reports that as new-delete-type-mismatch and offers no way to
// suppress that finding for one library (only the global new_delete_type_mismatch=0). So the sized
// delete is replaced here: a call made from libQt6WebEngineCore skips the size check, and every
// other call goes on to the sanitizer's own sized delete with its check.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <new>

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

using SizedDelete = void (*)(void*, std::size_t) noexcept;

SizedDelete sanitizerSizedDelete()
{
    static const SizedDelete next = reinterpret_cast<SizedDelete>(dlsym(RTLD_NEXT, "_ZdlPvm"));
    return next;
}

} // namespace

// The unsized delete stays the sanitizer's own; only the sized one is replaced.
#pragma GCC diagnostic ignored "-Wsized-deallocation"
void operator delete(void* p, std::size_t size) noexcept
{
    const SizedDelete next = sanitizerSizedDelete();
    if (next && !calledFromWebEngine(__builtin_return_address(0)))
        next(p, size);
    else
        ::operator delete(p);
}
