// The run loop in this process, where the engine's fault seam can make the
// disk fail under it.
#include "cli/run_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <sstream>

#include "cli/exit_status.h"
#include "cli/system.h"
#include "tests/support/scratch_dir.h"
#include "tools/dbf_writer.h"
#include "tools/test_env.h"

namespace {

using ::testing::HasSubstr;

class RunTablesUnderFaults : public ::testing::Test {
 protected:
  cli::TableArgument Table(const std::string& name) {
    dbf_writer::TableDesign design;
    design.fields = {{"TEL", 'C', 10, 0}};
    const std::filesystem::path path = folder_ / name;
    EXPECT_TRUE(dbf_writer::WriteFile(path, dbf_writer::EncodeTable(design, {{{"0145"}}, {{"0146"}}})));
    return {name, path};
  }

  test_support::ScratchDir folder_;
};

// A write or sync that fails is never reported as done: no result line, a
// message that says the job is unfinished, and the next table still runs.
TEST_F(RunTablesUnderFaults, AFailedWriteOrSyncIsReportedAsUnfinished) {
  const struct {
    const char* name;
    test_env::Op op;
  } cases[] = {{"write", test_env::Op::Write}, {"sync", test_env::Op::Sync}};
  for (const auto& c : cases) {
    cli::Options options;
    options.command = cli::Command::Run;
    options.fieldName = "TEL";
    options.before = "0";
    options.after = "7";
    options.tables = {Table(std::string("A-") + c.name + ".DBF"), Table(std::string("B-") + c.name + ".DBF")};
    test_env::TestEnv env;
    env.FailCall(c.op, 1, EIO);
    options.env = &env;

    std::ostringstream out, err;
    const int status = cli::RunTables(options, out, err, false);

    EXPECT_EQ(status, cli::kExitTableFailed) << c.name;
    EXPECT_THAT(err.str(), HasSubstr("A-" + std::string(c.name) + ".DBF : ")) << c.name;
    EXPECT_THAT(err.str(), HasSubstr("La transformation n'est pas terminée")) << c.name;
    EXPECT_EQ(out.str(), "B-" + std::string(c.name) + ".DBF : 2 enregistrements parcourus, 2 modifiés\n") << c.name;
  }
}

#ifndef _WIN32  // a console's Ctrl+C there, not a signal
// An interrupt while the system keeps interrupting a write: the command's
// Env hears it, and the write is given up at once rather than after every
// retry. In a child process: the interrupt flag, once raised, stays up.
TEST_F(RunTablesUnderFaults, AnInterruptEndsTheRetriesOfAWriteTheSystemKeepsInterrupting) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  cli::Options options;
  options.command = cli::Command::Run;
  options.fieldName = "TEL";
  options.before = "0";
  options.after = "7";
  options.tables = {Table("A.DBF")};
  // The run, in the child: its messages on the error stream, its exit 0
  // when it failed after a few writes, not after every retry.
  const auto runInterrupted = [&options] {
    test_env::TestEnv env;
    // Ctrl+C once the table's records are read, and from then on a system
    // that interrupts every write.
    env.AfterBlockRead(2 * 11, 1, [&env] {
      std::raise(SIGINT);
      env.FailFrom(test_env::Op::Write, 1, EINTR);
    });
    options.env = &env;
    cli::InstallInterruptHandlers();
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::RunTables(options, out, err, false);
    std::cerr << err.str();
    std::exit(status == cli::kExitTableFailed && env.Calls(test_env::Op::Write) < 8 ? 0 : 1);
  };
  EXPECT_EXIT(runInterrupted(), ::testing::ExitedWithCode(0),
              "arrêt demandé pendant que le système interrompait l'opération");
}
#endif

}  // namespace
