// korvane --help and --version, answered before the window is made.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/info_options.h"
#include "app/start_path.h"

namespace {

// An empty status means that no option was answered and start-up should go on to the window.
struct Answer {
  std::optional<int> status;
  std::string out;
};

// Taken by value because the program name is put in front and argv points into these strings.
Answer AnswerTo(std::vector<std::string> args) {
  args.insert(args.begin(), "korvane");
  // Filled only after the insertion, since a later change to args could move the strings and leave
  // these pointers dangling.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::ostringstream out;
  // The count takes in the program name but not the closing null: for --help alone it is 2.
  const std::optional<int> status = AnswerInfoOption(static_cast<int>(args.size()), argv.data(), out);
  return {status, out.str()};
}

TEST(InfoOptionsTest, HelpNamesTheArgumentsAndTheManualPage) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"ANNUAIRE.DBF", "--help"}, {"--help", "--version"}}) {
    const Answer answer = AnswerTo(args);
    ASSERT_EQ(answer.status, 0);
    EXPECT_NE(answer.out.find("Utilisation : korvane [TABLE.dbf | RÉPERTOIRE]"), std::string::npos);
    EXPECT_NE(answer.out.find("répertoire"), std::string::npos);
    EXPECT_NE(answer.out.find("« man korvane »"), std::string::npos);
    EXPECT_EQ(answer.out.back(), '\n');
  }
}

TEST(InfoOptionsTest, VersionSaysTheProgramAndItsVersion) {
  const Answer answer = AnswerTo({"--version"});
  ASSERT_EQ(answer.status, 0);
  // Only the first line is compared; without a newline, find gives npos and substr takes the whole
  // text.
  EXPECT_EQ(answer.out.substr(0, answer.out.find('\n')), "korvane 1.0");
}

TEST(InfoOptionsTest, AnythingElseOpensTheWindow) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"ANNUAIRE.DBF"}, {"--", "--help"}, {"-help"}, {"--helpe"}}) {
    const Answer answer = AnswerTo(args);
    // back() on an empty vector is undefined, so the run without arguments is labelled with an
    // empty string.
    EXPECT_EQ(answer.status, std::nullopt) << (args.empty() ? "" : args.back());
    EXPECT_TRUE(answer.out.empty());
  }
}

TEST(InfoOptionsTest, AfterADoubleDashAnOptionNameIsAPath) {
  std::string name = "korvane", dashes = "--", help = "--help";
  char* argv[] = {name.data(), dashes.data(), help.data(), nullptr};
  // Of the three arguments, the one at index 2 is the path, though it is spelled like an option.
  EXPECT_EQ(StartPathArgument(3, argv), std::filesystem::path("--help"));
}

}  // namespace
