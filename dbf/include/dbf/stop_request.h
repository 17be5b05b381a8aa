#pragma once

namespace dbf {

// The caller's way to tell the engine that the user asked to stop (an
// interrupt, a termination request). The walk itself stops between records
// through its own hook; this probe is asked where the engine would otherwise
// keep going without reaching a record boundary: while the system keeps
// interrupting one read or write.
//
// `probe` must be safe to call from any thread; nullptr removes it.
void SetStopProbe(bool (*probe)());

// Whether the probe says to stop; false when there is none.
bool StopRequested();

}  // namespace dbf
