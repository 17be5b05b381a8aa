/*
 * Checks how file names are matched against a mask, decoded for display and listed, and how a
 * directory path is normalised and split into its ancestors. The matching, decoding and path
 * functions are tried on literals, while the listing functions read a scratch directory that a
 * fixture fills. Names outside ASCII are written as raw byte escapes, because a name may be UTF-8
 * or code page 1252 and the tests must fix which one it is.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "platform/file_names.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

struct MaskCase {
  const char* name;
  const char* file;
  const char* mask;
  bool matches;
};

class MatchesMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MatchesMaskTest, WildcardsWithoutRegardToCase) {
  EXPECT_EQ(MatchesMask(GetParam().file, GetParam().mask), GetParam().matches);
}

// The name of each row becomes part of the test's name, so it has to be unique and made of
// letters, digits and underscores. With the mask "a?.dbf", "a1.dbf" gives the 1 to the question
// mark; in "a.dbf" the dot would be used up there, and nothing is left to match the mask's own
// dot.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchesMaskTest,
    ::testing::Values(MaskCase{"lower", "annuaire.dbf", "*.dbf", true},
                      MaskCase{"upper", "ANNUAIRE.DBF", "*.dbf", true}, MaskCase{"mixed", "Clients.Dbf", "*.dbf", true},
                      MaskCase{"other_extension", "notes.txt", "*.dbf", false},
                      MaskCase{"extension_not_at_end", "a.dbf.bak", "*.dbf", false},
                      MaskCase{"no_dot", "dbf", "*.dbf", false}, MaskCase{"dots_inside", "a.b.dbf", "*.dbf", true},
                      MaskCase{"question_mark_is_one_byte", "a1.dbf", "a?.dbf", true},
                      MaskCase{"question_mark_needs_a_byte", "a.dbf", "a?.dbf", false},
                      MaskCase{"star_matches_nothing", ".dbf", "*.dbf", true},
                      MaskCase{"bytes_above_ascii_compare_exactly", "caf\xe9.dbf", "CAF\xe9.DBF", true},
                      MaskCase{"star_star", "abc", "**", true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DisplayNameTest, Utf8AsItIsOtherBytesAsCodePage1252) {
  EXPECT_EQ(DisplayName("caf\xc3\xa9.dbf"), QStringLiteral("café.dbf"));
  // A lone E9 followed by a dot is not valid UTF-8, so the name is read as code page 1252, where
  // E9 is é.
  EXPECT_EQ(DisplayName("caf\xe9.dbf"), QStringLiteral("café.dbf"));
  EXPECT_EQ(DisplayName("prix \x80.dbf"), QStringLiteral("prix €.dbf"));
}

TEST(DecodeWindows1252Test, AsciiHighLettersAndTheUndefinedBytes) {
  EXPECT_EQ(DecodeWindows1252("NOM"), QStringLiteral("NOM"));
  EXPECT_EQ(DecodeWindows1252("PR\xc9NOM"), QStringLiteral("PRÉNOM"));
  EXPECT_EQ(DecodeWindows1252("\x80\x8c\x9f"), QStringLiteral("€Œ\u0178"));
  // These five bytes have no character in code page 1252; each becomes the control character of
  // the same number, so no byte is dropped.
  EXPECT_EQ(DecodeWindows1252("\x81\x8d\x8f\x90\x9d"), QStringLiteral("\u0081\u008d\u008f\u0090\u009d"));
  // The length is given because a view built from the bare literal would end at the NUL, after one
  // character.
  EXPECT_EQ(DecodeWindows1252(std::string_view("A\0B", 3)).size(), 3);
}

TEST(PathFromRootTest, EachAncestorFromTheRootDown) {
  EXPECT_EQ(PathFromRoot("/"), std::vector<fs::path>{"/"});
  EXPECT_EQ(PathFromRoot("/srv/annuaires"), (std::vector<fs::path>{"/", "/srv", "/srv/annuaires"}));
  // Iterating a path with a trailing separator yields an empty last element; it must not become a
  // fourth entry.
  EXPECT_EQ(PathFromRoot("/srv/annuaires/"), (std::vector<fs::path>{"/", "/srv", "/srv/annuaires"}));
}

TEST(NormalDirectoryTest, AbsoluteWithoutDotsOrTrailingSeparator) {
  EXPECT_EQ(NormalDirectory("/a/b/../c/./"), fs::path("/a/c"));
  EXPECT_EQ(NormalDirectory("/"), fs::path("/"));
  EXPECT_TRUE(NormalDirectory("relatif").is_absolute());
}

// A directory with tables in both cases, other files, a sub-directory and
// hidden entries.
class DirectoryContentTest : public ::testing::Test {
 protected:
  DirectoryContentTest() {
    for (const char* name :
         {"a.dbf", "B.DBF", "c.txt", ".cache.dbf", "Z nom avec espaces.dbf", "\xc3\xa9t\xc3\xa9.dbf", "caf\xe9.dbf"}) {
      test_support::WriteBytes(dir / name, "x");
    }
    fs::create_directory(dir / "sous-dossier");
    // A directory whose name fits the mask shows that the file listing looks at the kind of entry
    // as well as its name.
    fs::create_directory(dir / "dossier.dbf");
    fs::create_directory(dir / ".cache");
    fs::create_directory(dir / "Archives");
  }
  test_support::ScratchDir dir;
};

TEST_F(DirectoryContentTest, MatchingFilesAreTheTablesOnlySortedAsShown) {
  // Case is ignored in the order, so B.DBF follows a.dbf; plain byte order would put the capitals
  // B and Z first.
  EXPECT_EQ(MatchingFileNames(dir.Path(), "*.dbf"),
            (Names{"a.dbf", "B.DBF", "caf\xe9.dbf", "Z nom avec espaces.dbf", "\xc3\xa9t\xc3\xa9.dbf"}));
}

TEST_F(DirectoryContentTest, SubdirectoriesWithoutHiddenOnes) {
  EXPECT_EQ(SubdirectoryNames(dir.Path()), (Names{"Archives", "dossier.dbf", "sous-dossier"}));
}

TEST(DirectoryListingTest, AMissingDirectoryListsNothing) {
  EXPECT_TRUE(MatchingFileNames("/nulle/part/ici", "*.dbf").empty());
  EXPECT_TRUE(SubdirectoryNames("/nulle/part/ici").empty());
}

}  // namespace
