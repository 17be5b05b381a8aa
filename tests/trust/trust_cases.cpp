/*
 * Builds the list of tables and odd paths that the trust tests go through, and computes what a
 * table should hold after a run. A case carries a `make` function that creates its file in a given
 * folder and returns the path, together with the expected outcome: an error kind and words of the
 * message for a refusal, or the table's layout for a case that is handled. ExpectedAfterRun uses
 * that layout to find the digits to change, and DateIsToday judges the header date that it leaves
 * aside.
 */
#include "tests/trust/trust_cases.h"

#include <sys/stat.h>

#include <cctype>

#include "tests/support/today.h"

namespace trust {
namespace fs = std::filesystem;

namespace {

fs::path WriteTable(const fs::path& dir, const std::string& bytes, const char* name = "ANNUAIRE.DBF") {
  const fs::path path = dir / name;
  WriteBytes(path, bytes);
  return path;
}

TrustCase FromDamaged(const DamagedCase& damaged) {
  TrustCase out;
  out.name = damaged.name;
  // The lambda keeps its own copy of the bytes, since it may run long after the `damaged`
  // reference has ended.
  const std::string bytes = damaged.bytes;
  out.make = [bytes](const fs::path& dir) { return WriteTable(dir, bytes); };
  out.expect = damaged.expect;
  out.kind = damaged.kind;
  out.messageHas = damaged.messageHas;
  if (damaged.expect == Expect::Handled) out.table = damaged;
  return out;
}

DamagedCase SampleCase() { return HandledCase("sample", SampleTable(), kSampleTelField, 4); }

// Tries the attribute on a probe file, because support depends on the file system and on
// privileges. It is cleared again at once: an immutable file could not be deleted with the scratch
// folder.
bool CanMakeImmutable() {
  const SharedScratchDir dir;
  const fs::path probe = dir.Path() / "probe";
  WriteBytes(probe, "x");
  const bool can = test_support::SetImmutable(probe, true);
  test_support::SetImmutable(probe, false);
  return can;
}

TrustCase WithPermissions(std::string name, mode_t mode, Expect expect, std::vector<std::string> messageHas) {
  TrustCase out;
  out.name = std::move(name);
  out.make = [mode](const fs::path& dir) {
    const fs::path path = WriteTable(dir, SampleTable().bytes);
    // The mode is set after the bytes are written: a file without write permission could not be
    // filled by an ordinary user, and chmod, unlike creation, is not subject to the umask.
    chmod(path.c_str(), mode);
    return path;
  };
  out.expect = expect;
  if (expect == Expect::Refused)
    out.kind = dbf::ErrorKind::NoPermission;
  else
    out.table = SampleCase();
  out.messageHas = std::move(messageHas);
  // Root passes over permission bits, so these cases mean something just for an unprivileged user.
  out.asOtherUser = true;
  return out;
}

}  // namespace

std::vector<TrustCase> TrustCases() {
  std::vector<TrustCase> cases;
  for (const DamagedCase& damaged : DamagedCases()) cases.push_back(FromDamaged(damaged));

  TrustCase sample = FromDamaged(SampleCase());
  sample.name = "a good table";
  cases.push_back(sample);

  cases.push_back({"a folder named .dbf",
                   [](const fs::path& dir) {
                     fs::create_directory(dir / "ANNUAIRE.DBF");
                     return dir / "ANNUAIRE.DBF";
                   },
                   Expect::Refused,
                   dbf::ErrorKind::NotARegularFile,
                   {"dossier"},
                   false,
                   {},
                   std::nullopt});
  cases.push_back({"a FIFO named .dbf",
                   [](const fs::path& dir) {
                     // Opening a FIFO for reading normally blocks until a writer comes, so a
                     // program that opens it carelessly would hang here.
                     mkfifo((dir / "ANNUAIRE.DBF").c_str(), 0666);
                     return dir / "ANNUAIRE.DBF";
                   },
                   Expect::Refused,
                   dbf::ErrorKind::NotARegularFile,
                   {"fichier ordinaire"},
                   false,
                   {},
                   std::nullopt});
  cases.push_back({"a link to /dev/zero named .dbf",
                   [](const fs::path& dir) {
                     // The link leads to a device whose reads never end; judging the name or the
                     // link itself would not reveal it.
                     fs::create_symlink("/dev/zero", dir / "ANNUAIRE.DBF");
                     return dir / "ANNUAIRE.DBF";
                   },
                   Expect::Refused,
                   dbf::ErrorKind::NotARegularFile,
                   {"fichier ordinaire"},
                   false,
                   {},
                   std::nullopt});
  cases.push_back({"a link to nowhere",
                   [](const fs::path& dir) {
                     // ABSENT.DBF is not created; making a symbolic link does not require its
                     // target to exist.
                     fs::create_symlink(dir / "ABSENT.DBF", dir / "ANNUAIRE.DBF");
                     return dir / "ANNUAIRE.DBF";
                   },
                   Expect::Refused,
                   dbf::ErrorKind::NotFound,
                   {"introuvable"},
                   false,
                   {},
                   std::nullopt});
  cases.push_back({"a link to a table",
                   [](const fs::path& dir) {
                     fs::create_directory(dir / "cible");
                     // The real table has another name and another folder than the link, so the
                     // case goes through a path that differs from the file's own.
                     WriteTable(dir / "cible", SampleTable().bytes, "VRAIE.DBF");
                     fs::create_symlink(dir / "cible" / "VRAIE.DBF", dir / "ANNUAIRE.DBF");
                     return dir / "ANNUAIRE.DBF";
                   },
                   Expect::Handled,
                   std::nullopt,
                   {},
                   false,
                   {},
                   SampleCase()});
  cases.push_back(WithPermissions("no read permission", 0222, Expect::Refused, {"lire"}));
  cases.push_back(WithPermissions("no write permission", 0444, Expect::Refused, {"modifier"}));
  // Applies to the case just pushed, so it must stay directly after that push.
  cases.back().readOnly = true;
  // The control of the two above: the same user with both permissions runs.
  cases.push_back(WithPermissions("read and write permission as another user", 0666, Expect::Handled, {}));
  // Not even root may write an immutable file.
  cases.push_back({"an immutable table",
                   [](const fs::path& dir) {
                     const fs::path path = WriteTable(dir, SampleTable().bytes);
                     // Set last, since the attribute would also block writing the table's bytes.
                     test_support::SetImmutable(path, true);
                     return path;
                   },
                   Expect::Refused,
                   dbf::ErrorKind::NoPermission,
                   {"modifier"},
                   false,
                   CanMakeImmutable,
                   std::nullopt});
  cases.back().readOnly = true;
  return cases;
}

void PrintTo(const TrustCase& c, std::ostream* out) { *out << c.name; }

// Test names in GoogleTest may hold letters, digits and underscores: "a FIFO named .dbf" becomes
// "a_FIFO_named__dbf". Names that differ just in punctuation would collide.
std::string TestName(const std::string& name) {
  std::string out;
  for (const char c : name) out += (std::isalnum(static_cast<unsigned char>(c)) != 0) ? c : '_';
  return out;
}

std::string ExpectedAfterRun(const DamagedCase& table, const std::string& before, const std::string& after) {
  std::string expected = before;
  if (table.telOffset) {
    for (int64_t r = 0; r < table.records; ++r) {
      // With a header of 97 bytes, records of 23 and a field offset of 13, record 2 has its digit
      // at 97 + 46 + 13 = 156. The bound check below covers a file shorter than its record count
      // says.
      const size_t at = table.headerLength + static_cast<size_t>(r) * table.recordLength + *table.telOffset;
      if (at < expected.size() && expected[at] == kOldDigit) expected[at] = kNewDigit;
    }
  }
  // The date bytes are copied from `after`, so a comparison with the result says nothing about
  // them; DateIsToday checks them apart.
  for (size_t i = 1; i <= 3 && i < expected.size() && i < after.size(); ++i) expected[i] = after[i];
  return expected;
}

bool DateIsToday(const std::string& table) {
  if (table.size() < 4) return false;
  const test_support::LocalDate today = test_support::Today();
  const auto year = static_cast<unsigned char>(table[1]);
  // The year byte is accepted in two forms, counted from 1900 or as two digits: 2025 may be stored
  // as 125 or as 25.
  const bool yearOk = year == today.year - 1900 || year == today.year % 100;
  return yearOk && table[2] == today.month && table[3] == today.day;
}

}  // namespace trust
