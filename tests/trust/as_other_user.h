#pragma once

// Permission bits do not bind root. A test that needs them, run as root, runs
// itself again in a child as nobody (through setpriv) and takes its verdict.
namespace trust {

enum class OtherUser {
  RunHere,     // go on in this process: we are not root, or we are the child
  RanInChild,  // the child ran this test; its failures are this test's
  Impossible,  // root, and no way to become another user here
};

// Call at the start of a test that needs the permission bits to bind.
OtherUser RunAsOtherUser();

}  // namespace trust
