/*
 * Tries the table from forked children, so that a lock is met across processes. One child reports
 * through its exit status; the other answers over one pipe, then stays blocked on a second until
 * the destructor releases it.
 */
#include "other_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include "app/table_fields.h"

namespace {

bool OpenExclusively(const std::filesystem::path& table) { return OuvrirCodeBase().Open(table).has_value(); }

}  // namespace

bool AnotherProcessCanOpen(const std::filesystem::path& table) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) _exit(OpenExclusively(table) ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

HeldByAnotherProcess::HeldByAnotherProcess(const std::filesystem::path& table) {
  int ready[2];
  int release[2];
  if (pipe(ready) != 0) return;
  if (pipe(release) != 0) {
    close(ready[0]);
    close(ready[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    // The child's own copy must go too, or its read below would never see the end of the pipe.
    close(release[1]);
    const dbf::Context context = OuvrirCodeBase();
    auto opened = context.Open(table);
    const char answer = opened ? 'o' : 'n';
    (void)!write(ready[1], &answer, 1);
    char ignored;
    (void)!read(release[0], &ignored, 1);  // returns once the parent closes its end
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char answer = 'n';
  if (pid_ > 0 && read(ready[0], &answer, 1) == 1) holding_ = answer == 'o';
  close(ready[0]);
}

HeldByAnotherProcess::~HeldByAnotherProcess() {
  // Closed before the wait: the child exits only once its read returns, so the reverse order would
  // hang.
  if (release_ >= 0) close(release_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}
