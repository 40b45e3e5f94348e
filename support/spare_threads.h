// Threads kept, once their work is done, for the next work to run on.
// Starting a thread here costs a fresh stack and, at its first allocation, a
// fresh heap arena, each page of which faults as it is first touched: on a
// virtual machine that is most of what a short piece of work costs. A kept
// thread brings both, already touched, to its next work.
#pragma once

#include <cstddef>
#include <functional>

namespace support {

// Runs `work` on a kept thread that is idle, or on a new one when none is;
// it returns at once. The thread runs on the processors the calling thread
// may use and blocks the signals it blocks, as a thread it started would.
// `work` must not throw. Kept threads last as long as the process: as many
// as were ever busy at once. A child forked from the process has none of
// them and starts its own.
void RunOnSpareThread(std::function<void()> work);

// Runs work(share) for every share from 0 to `helpers`: share 0 on this
// thread, the others on kept threads, for work done again and again in
// shares (a tick of a panel's gauges); returns once every share is done.
// `work` must not throw.
void RunInShares(size_t helpers, const std::function<void(size_t share)>& work);

}  // namespace support
