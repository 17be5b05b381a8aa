#pragma once

namespace dbf {

// The file operations that a test can make fail. JournalWrite stands for the
// creation, every write and the sync of a run's journal.
enum class FaultOp { Open, Read, Write, Sync, JournalWrite };

// Test-only seam: makes the `nth` call (1 for the next one) of `op` in this
// process fail with `error` (an errno value such as EIO or ENOSPC), once.
// Each operation holds at most one planned failure; a new plan replaces it.
void InjectFault(FaultOp op, int nth, int error);

// Forgets every planned failure.
void ClearFaults();

// Called by the file layer before each operation: the errno to fail with, or
// 0 to go ahead. Costs one relaxed atomic load when nothing is planned.
int TakeFault(FaultOp op);

}  // namespace dbf
