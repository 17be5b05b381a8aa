#pragma once

#include "dbf/fault_injection.h"

// Where the engine meets the test seam of fault_injection.h: only the file
// layer, the journal's file and the table call these.
namespace dbf {

// Called before each attempt of an operation: the errno to fail with, or 0
// to go ahead. Costs one relaxed atomic load when nothing is planned.
int TakeFault(FaultOp op);

// Called each time the table has read a block of records.
void RunBetweenBlocksHook();

}  // namespace dbf
