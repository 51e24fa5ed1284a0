// Counts the sector record headers a process reads: preloaded, it wraps
// fread and counts the calls that ask for exactly one 16-byte header (the
// reader asks for headers that way and for nothing else of that size in the
// runs this is used on). The count goes to standard error at exit.
//   LD_PRELOAD=libcountheaders.so tolvcut IMAGE.d88

#include <dlfcn.h>

#include <cstdio>

namespace {

unsigned long long headerReads = 0;

struct Report {
    ~Report() { std::fprintf(stderr, "record headers read: %llu\n", headerReads); }
} report;

}  // namespace

extern "C" std::size_t fread(void* buffer, std::size_t size, std::size_t count, std::FILE* stream) {
    using Fread = std::size_t (*)(void*, std::size_t, std::size_t, std::FILE*);
    static const auto real = reinterpret_cast<Fread>(dlsym(RTLD_NEXT, "fread"));
    if (size * count == 16) {
        ++headerReads;
    }
    return real(buffer, size, count, stream);
}
