// The allocator's hold on memory the studio no longer uses: how many arenas its threads spread
// over, which blocks it maps on their own, and the free pages given back once a playback run's
// renders have let go of theirs.
#pragma once

namespace kinu::app {

// The C library's allocator gives each new thread an arena of its own, up to eight for each
// processor: the band workers, the renders ahead and the decoders each keep the high-water mark
// of what they once held, in pieces no other thread reuses. Four arenas shared among them keep
// the frees of one thread usable by the next, with little waiting on their locks (a steady frame
// allocates nothing large).
inline constexpr int allocator_arenas_max = 4;
// Blocks of this size and more are mapped each on its own and unmapped when freed. Left to
// itself the allocator raises its threshold to the largest block freed (a picture of the canvas,
// a few MB), after which such blocks come from the arenas and leave holes there that outlast
// them. The renderer keeps its large buffers between frames, so few are mapped again.
inline constexpr int allocator_mmap_threshold_bytes = 256 << 10;

// Sets the arena limit and the mapping threshold: called first thing in the program, before any
// thread starts.
void set_allocator_limits();

// Gives the whole free pages of every arena back to the system; costs a walk over the free
// memory, a millisecond or two for the studio's usual heap.
void return_free_memory();

// Whether the two calls above do their work in this build: true wherever the C library is glibc,
// whose allocator has the limits and the return; elsewhere both do nothing.
bool allocator_limits_built();

}  // namespace kinu::app
