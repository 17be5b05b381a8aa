#pragma once

#include <functional>

namespace dbf {

// The file operations that a test can make fail. JournalWrite stands for the
// creation, every write and the sync of a run's journal.
enum class FaultOp { Open, Read, Write, Sync, JournalWrite };

// Test-only seam: makes the `nth` call (1 for the next one) of `op` in this
// process fail with `error` (an errno value such as EIO or ENOSPC), once.
// Each operation holds at most one planned failure; a new plan replaces it.
void InjectFault(FaultOp op, int nth, int error);

// Makes every attempt of `op` fail with `error` from the `nth` call on,
// retries included, until ClearFaults: a system that keeps answering EINTR.
void InjectRepeatedFault(FaultOp op, int nth, int error);

// Test-only seam: `hook` is called each time the table has read a block of
// records (the old block written, the walk not yet started on the new one),
// so that a test can act as another program in the middle of a run.
// An empty hook removes it.
void SetBetweenBlocksHook(std::function<void()> hook);

// Whether the next call of `op` would fail with `error`: a planned failure
// that a run never reached is still waiting, one that it reached is gone.
bool NextCallFails(FaultOp op, int error);

// Forgets every planned failure and the hook.
void ClearFaults();

}  // namespace dbf
