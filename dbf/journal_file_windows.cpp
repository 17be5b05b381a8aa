// The journals' files on Windows: a folder under %LOCALAPPDATA%, which only
// its user reaches; files written through WriteFile at offsets and made
// durable with FlushFileBuffers.
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "dbf/journal_file.h"

namespace dbf {
namespace {

// The text is the tail of a French sentence, with no capital and no full stop, because callers put
// it between their own opening words and a final full stop. A code without a case of its own keeps
// its number in the message, so that it can still be looked up.
std::string Reason(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "le disque est plein";
    case ERROR_WRITE_PROTECT: return "le support est en lecture seule";
    case ERROR_ACCESS_DENIED: return "accès refusé";
    case ERROR_PATH_NOT_FOUND: return "un élément du chemin n'est pas un dossier";
    case ERROR_IO_DEVICE:
    case ERROR_GEN_FAILURE: return "erreur d'entrée-sortie sur le support";
    default: return "erreur système n° " + std::to_string(error);
  }
}

// `what` must end with its own " : ", since nothing is put between the two parts. "Le journal ne
// peut pas être supprimé : " with ERROR_ACCESS_DENIED becomes "Le journal ne peut pas être
// supprimé : accès refusé.".
Error JournalError(const std::string& what, DWORD error) {
  return Error{ErrorKind::Journal, what + Reason(error) + "."};
}

// Asks twice: the first call gives the size with the closing null, the second the length without
// it. A value of 4 characters gives needed = 5 and length = 4, and the resize drops the null,
// which would otherwise end up inside the path. A variable that is not set gives an empty path.
std::filesystem::path FromEnvironment(const wchar_t* name) {
  const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return {};
  std::wstring value(needed, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(name, value.data(), needed);
  value.resize(length);
  return std::filesystem::path(value);
}

}  // namespace

// Gives the three numbers that EncodeStart and EncodeHead write first, by which a journal says
// which table it belongs to.
Result<FileIdentity> IdentityOf(Env& env, const std::filesystem::path& path) {
  // The look takes no part in sharing (env_windows.cpp): it reaches a table
  // that is held for exclusive use.
  FileStatus seen;
  if (const int error = env.StatusOf(path, true, seen))
    return std::unexpected(
        JournalError("Le fichier de la table ne peut pas être examiné : ", static_cast<DWORD>(error)));
  return FileIdentity{seen.device, seen.inode, seen.size};
}

// Returns the folder only once it exists, so a caller can create files in it straight away.
Result<std::filesystem::path> JournalFolder(Env& env) {
  std::filesystem::path base = FromEnvironment(L"LOCALAPPDATA");
  if (base.empty()) {
    const std::filesystem::path profile = FromEnvironment(L"USERPROFILE");
    if (profile.empty())
      return Fail(ErrorKind::Journal,
                  "Le dossier des journaux est inconnu : ni LOCALAPPDATA ni USERPROFILE ne le donnent.");
    base = profile / "AppData" / "Local";
  }
  const std::filesystem::path folder = base / "Korvane";
  std::error_code error;
  // The folders above the journals' own are the user's profile's, made by
  // the system; the journals' folder is made through the Env.
  if (const std::filesystem::path parent = folder.parent_path(); !std::filesystem::is_directory(parent, error)) {
    // This call sets `error` afresh, so whatever the is_directory look left there does not count
    // as a failure.
    std::filesystem::create_directories(parent, error);
    if (error)
      return Fail(ErrorKind::Journal,
                  "Le dossier des journaux ne peut pas être créé : " + Reason(static_cast<DWORD>(error.value())) + ".");
  }
  if (auto made = MakePrivateFolder(env, folder); !made) return std::unexpected(made.error());
  return folder;
}

// The journal is first written under a staging name, and its final name appears only when Publish
// renames it. A file still called ".nouveau" is therefore one that was never put in place.
Result<JournalFile> JournalFile::Create(Env& env, const std::filesystem::path& path) {
  std::filesystem::path staging = path;
  // `+=` lengthens the file name itself, "a.jnl" becoming "a.jnl.nouveau" in the same folder; `/=`
  // would have made a file inside a folder called "a.jnl".
  staging += ".nouveau";
  // Shared for deletion, so that Publish renames it while open (env_windows.cpp).
  intptr_t handle = -1;
  if (const int error = env.CreateJournal(staging, handle))
    return std::unexpected(JournalError("Le journal d'annulation ne peut pas être créé : ", static_cast<DWORD>(error)));
  return JournalFile(env, handle, path, std::move(staging));
}

// Renames first, then flushes the folder, because the new name is an entry of the folder and not
// part of the file. The file's contents are not flushed here: a caller that wants them on disk
// before the name appears calls Sync first.
Result<void> JournalFile::Publish() {
  if (const int error = env_->RenameJournal(staging_, path_))
    return std::unexpected(
        JournalError("Le journal d'annulation ne peut pas être mis en place : ", static_cast<DWORD>(error)));
  // Set before the folder is flushed, since the file already bears its final name even if
  // SyncFolder then fails.
  published_ = true;
  return SyncFolder(*env_, path_.parent_path());
}

// A single call may write only part of the bytes, so the loop goes on from where it stopped: of 10
// bytes at offset 100 with 4 put, the next call writes 6 at 104. An empty span succeeds without
// writing. After a failure, the bytes put by earlier rounds stay in the file.
Result<void> JournalFile::WriteAt(uint64_t offset, std::span<const char> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    size_t put = 0;
    if (const int error = env_->WriteJournalAt(handle_.Get(), offset + done, bytes.subspan(done), put))
      return std::unexpected(JournalError("L'écriture du journal d'annulation a échoué : ", static_cast<DWORD>(error)));
    // No error and no progress would make the loop run for ever, so it is reported as a full disk.
    if (put == 0)
      return std::unexpected(JournalError("L'écriture du journal d'annulation a échoué : ", ERROR_DISK_FULL));
    done += put;
  }
  return {};
}

Result<void> JournalFile::Truncate(uint64_t size) {
  if (const int error = env_->TruncateJournal(handle_.Get(), size))
    return std::unexpected(JournalError("L'écriture du journal d'annulation a échoué : ", static_cast<DWORD>(error)));
  return {};
}

// WriteAt and Truncate do not flush by themselves; their effect can be counted on after a power
// cut only once this has succeeded.
Result<void> JournalFile::Sync() {
  if (const int error = env_->SyncJournal(handle_.Get()))
    return std::unexpected(
        JournalError("L'enregistrement sur disque du journal d'annulation a échoué : ", static_cast<DWORD>(error)));
  return {};
}

// A folder that is already there is accepted, so this can be called before each use.
Result<void> MakePrivateFolder(Env& env, const std::filesystem::path& folder) {
  const int made = env.MakeFolder(folder);
  std::error_code error;
  // ERROR_ALREADY_EXISTS also comes back when a plain file bears the name, hence the second look.
  // In that case no error code describes the trouble, and ERROR_PATH_NOT_FOUND is used for its
  // wording, "n'est pas un dossier".
  if ((made != 0 && made != ERROR_ALREADY_EXISTS) || !std::filesystem::is_directory(folder, error))
    return Fail(
        ErrorKind::Journal,
        "Le dossier des journaux ne peut pas être créé : " +
            Reason(made != 0 && made != ERROR_ALREADY_EXISTS ? static_cast<DWORD>(made) : ERROR_PATH_NOT_FOUND) + ".");
  return {};
}

// Needed after a file is renamed or removed, as Publish and RemoveJournal do, because flushing the
// file does not cover its entry in the folder.
Result<void> SyncFolder(Env& env, const std::filesystem::path& folder) {
  if (const int error = env.SyncFolder(folder))
    return std::unexpected(
        JournalError("L'enregistrement sur disque du dossier des journaux a échoué : ", static_cast<DWORD>(error)));
  return {};
}

// A journal that is already gone counts as removed, so the call can be repeated. The folder is
// flushed even then, which makes up for an earlier call that removed the file but failed to flush.
Result<void> RemoveJournal(Env& env, const std::filesystem::path& path) {
  if (const int error = env.RemoveFile(path); error != 0 && error != ERROR_FILE_NOT_FOUND)
    return std::unexpected(JournalError("Le journal ne peut pas être supprimé : ", static_cast<DWORD>(error)));
  return SyncFolder(env, path.parent_path());
}

// A folder that does not exist yet holds no journals, so it gives an empty list and not an error.
Result<std::vector<std::filesystem::path>> FolderEntries(Env& env, const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> names;
  if (const int error = env.ListFolder(folder, names);
      error != 0 && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
    return std::unexpected(JournalError("Le dossier des journaux ne peut pas être lu : ", static_cast<DWORD>(error)));
  return names;
}

// Looks twice: at the path, so that a link, folder or device is refused before it is opened, then
// at the open handle, because the name may have come to mean another file in between.
Result<JournalReader> JournalReader::Open(Env& env, const std::filesystem::path& path) {
  const std::string shown = "Le journal « " + path.filename().string() + " »";
  FileStatus seen;
  if (const int error = env.StatusOf(path, false, seen))
    return std::unexpected(JournalError(shown + " ne peut pas être lu : ", static_cast<DWORD>(error)));
  using Kind = FileStatus::Kind;
  if (seen.kind != Kind::Regular)
    return Fail(ErrorKind::Journal, shown + " n'est pas un fichier ordinaire (" +
                                        (seen.kind == Kind::Link        ? "c'est un lien"
                                         : seen.kind == Kind::Directory ? "c'est un dossier"
                                                                        : "c'est un périphérique") +
                                        ") : il n'est pas lu.");
  intptr_t opened = -1;
  if (const int error = env.OpenJournal(path, opened))
    return std::unexpected(JournalError(shown + " ne peut pas être lu : ", static_cast<DWORD>(error)));
  JournalReader reader(env, opened, 0);
  FileStatus held;
  if (env.StatusOfHandle(opened, held) != 0 || held.kind != Kind::Regular)
    return Fail(ErrorKind::Journal, shown + " n'est pas un fichier ordinaire : il n'est pas lu.");
  // The size comes from the handle and not from the first look, so it belongs to the file that
  // will really be read.
  reader.size_ = held.size;
  return reader;
}

// Returns how many bytes were read, which is fewer than asked for when the file ends first: 10
// bytes at offset 95 of a file of 100 give 5. The caller must compare the count, as a short read
// is no error.
Result<size_t> JournalReader::ReadAt(uint64_t offset, std::span<char> bytes) const {
  size_t done = 0;
  while (done < bytes.size()) {
    size_t got = 0;
    if (const int error = env_->ReadJournalAt(handle_.Get(), offset + done, bytes.subspan(done), got))
      return std::unexpected(JournalError("Le journal ne peut pas être lu : ", static_cast<DWORD>(error)));
    // Nothing read and no error means the end of the file.
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace dbf
