/*
 * Lets a test plan failures of file operations and act between two blocks of a run. The plans sit
 * in an array guarded by planMutex, one slot per operation; the Inject functions fill a slot, and
 * TakeFault counts it down at each attempt and hands back the errno when its turn comes. Two
 * atomic flags mirror whether a plan or a hook is set, so that a run without them never takes the
 * mutex.
 */
#include "dbf/fault_point.h"

#include <array>
#include <atomic>
#include <mutex>

namespace dbf {
namespace {

struct PlannedFault {
  int countdown = 0;  // calls still to go before the failing one; 0 = none
  int error = 0;
  bool repeat = false;  // once reached, every later attempt fails too
};

// Slot indexes plan unchecked, so this must equal the number of FaultOp values.
constexpr size_t kFaultOps = 5;

std::atomic<bool> anyPlanned{false};
std::mutex planMutex;
std::array<PlannedFault, kFaultOps> plan;
std::atomic<bool> hookSet{false};
std::function<void()> betweenBlocks;

size_t Slot(FaultOp op) { return static_cast<size_t>(op); }

// The caller holds planMutex, since this reads every slot.
void RefreshAnyPlanned() {
  bool any = false;
  for (const PlannedFault& fault : plan) any = any || fault.countdown > 0;
  anyPlanned.store(any, std::memory_order_relaxed);
}

}  // namespace

void InjectFault(FaultOp op, int nth, int error) {
  std::lock_guard lock(planMutex);
  plan[Slot(op)] = PlannedFault{nth > 0 ? nth : 0, error};
  RefreshAnyPlanned();
}

void InjectRepeatedFault(FaultOp op, int nth, int error) {
  std::lock_guard lock(planMutex);
  plan[Slot(op)] = PlannedFault{nth > 0 ? nth : 0, error, true};
  RefreshAnyPlanned();
}

void SetBetweenBlocksHook(std::function<void()> hook) {
  std::lock_guard lock(planMutex);
  hookSet.store(static_cast<bool>(hook), std::memory_order_relaxed);
  betweenBlocks = std::move(hook);
}

void RunBetweenBlocksHook() {
  if (!hookSet.load(std::memory_order_relaxed)) return;
  std::function<void()> hook;
  {
    // Copied under the lock but called after it: a hook that plans a fault itself would otherwise
    // lock planMutex a second time.
    std::lock_guard lock(planMutex);
    hook = betweenBlocks;
  }
  if (hook) hook();
}

void ClearFaults() {
  std::lock_guard lock(planMutex);
  plan = {};
  RefreshAnyPlanned();
  betweenBlocks = nullptr;
  hookSet.store(false, std::memory_order_relaxed);
}

bool NextCallFails(FaultOp op, int error) {
  std::lock_guard lock(planMutex);
  const PlannedFault& fault = plan[Slot(op)];
  return fault.countdown == 1 && fault.error == error;
}

int TakeFault(FaultOp op) {
  if (!anyPlanned.load(std::memory_order_relaxed)) return 0;
  std::lock_guard lock(planMutex);
  PlannedFault& fault = plan[Slot(op)];
  if (fault.countdown == 0) return 0;
  // With nth = 3, two attempts go ahead and leave 1; the third one fails.
  if (fault.countdown > 1) {
    --fault.countdown;
    return 0;
  }
  const int error = fault.error;
  // The countdown stays at 1, so the next attempt ends here again.
  if (fault.repeat) return error;
  fault = {};
  RefreshAnyPlanned();
  return error;
}

}  // namespace dbf
