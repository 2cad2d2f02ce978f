// The allocator's limits and the return of free pages are in the program wherever the C library
// is glibc, whatever the build's settings: compiled without the precompiled standard headers,
// a test of the C library's name before any of its headers once left both calls empty.
#include "app/memory.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace kinu::app {
namespace {

// Asked of the running process rather than of a macro: glibc is the C library with this call.
bool process_runs_on_glibc() { return ::dlsym(RTLD_DEFAULT, "gnu_get_libc_version") != nullptr; }

TEST(AllocatorLimits, BuiltWhereverTheCLibraryIsGlibc) {
  EXPECT_EQ(allocator_limits_built(), process_runs_on_glibc());
}

}  // namespace
}  // namespace kinu::app
