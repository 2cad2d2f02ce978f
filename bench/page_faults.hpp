// The page faults of the benchmark process, which the benchmarks print per frame or per read: on
// a machine where the first touch of a fresh page is costly, they tell memory taken anew from
// memory kept.
#pragma once

#include <sys/resource.h>

namespace kinu::bench {

// Minor page faults of the whole process so far: a steady frame that reuses its memory adds none.
inline double minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

}  // namespace kinu::bench
