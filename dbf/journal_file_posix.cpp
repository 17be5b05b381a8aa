// The journals' files on POSIX systems: a folder of the user's state, files
// of mode 0600 written through pwrite and made durable with fsync.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "dbf/journal_file.h"

namespace dbf {
namespace {

// How many times in a row an interrupted journal read or write is tried
// again, as for the table's file.
constexpr int kInterruptedRetries = 64;

// Gives the end of a sentence, without capital or full stop: JournalError puts it after its own
// text and closes it. A code with no wording here still shows its number.
std::string Reason(int error) {
  switch (error) {
    case ENOSPC: return "le disque est plein";
    case EDQUOT: return "le quota de disque est dépassé";
    case EROFS: return "le support est en lecture seule";
    case EACCES:
    case EPERM: return "accès refusé";
    case EIO: return "erreur d'entrée-sortie sur le support";
    case ENOTDIR: return "un élément du chemin n'est pas un dossier";
    case ELOOP: return "le journal est un lien symbolique";
    case EINTR: return "le système a interrompu l'opération " + std::to_string(kInterruptedRetries) + " fois de suite";
    default: return "erreur système n° " + std::to_string(error);
  }
}

// Whether a journal's read or write that the system interrupted is tried
// again: as for the table's file, not for ever (a file system that answers
// EINTR every time), nor once the user asked to stop.
bool RetryInterrupted(const Env& env, int& retries) { return ++retries <= kInterruptedRetries && !env.StopRequested(); }

// Nothing is put between the two texts, so `what` must end with its own " : ". With EACCES, "… a
// échoué : " becomes "… a échoué : accès refusé.".
Error JournalError(const std::string& what, int error) { return Error{ErrorKind::Journal, what + Reason(error) + "."}; }

// Refuses a folder that is not a folder of the user's own that nobody else
// may write into, as ssh refuses such a folder for its keys.
Result<void> CheckPrivate(Env& env, const std::filesystem::path& path) {
  FileStatus seen;
  // The link itself is looked at, not its target, so a symbolic link fails the Directory test
  // below even when it leads to a good folder.
  if (const int error = env.StatusOf(path, false, seen))
    return std::unexpected(
        JournalError("Le dossier des journaux « " + path.string() + " » ne peut pas être examiné : ", error));
  if (seen.kind != FileStatus::Kind::Directory)
    return Fail(ErrorKind::Journal, "Le dossier des journaux « " + path.string() +
                                        " » n'est pas un dossier (ou est un lien symbolique) : il n'est pas utilisé.");
  // Tested before the write permission: the chmod advised below is of use only to the folder's
  // owner.
  if (!seen.usersOwn)
    return Fail(ErrorKind::Journal, "Le dossier des journaux « " + path.string() +
                                        " » appartient à un autre utilisateur : ses journaux ne sont pas crus. "
                                        "Supprimez-le ou choisissez un autre XDG_STATE_HOME.");
  if (seen.othersMayWrite)
    return Fail(ErrorKind::Journal, "Le dossier des journaux « " + path.string() +
                                        " » est modifiable par d'autres utilisateurs : ses journaux ne sont pas "
                                        "crus. Corrigez-le avec « chmod go-w " +
                                        path.string() + " ».");
  return {};
}

// Every missing folder of `path`, the last one private to the user.
Result<void> MakeFolders(Env& env, const std::filesystem::path& path) {
  // Links are followed here, so a state folder reached through one is accepted. A look that fails
  // for whatever reason falls through to the making, whose own error is then reported.
  if (FileStatus seen; env.StatusOf(path, true, seen) == 0) {
    if (seen.kind == FileStatus::Kind::Directory) return {};
    // No call returned this code: it is passed by hand to get its wording when something other
    // than a folder holds the name.
    return std::unexpected(JournalError("Le dossier des journaux ne peut pas être créé : ", ENOTDIR));
  }
  // Parents come first. With only /home/u there, .local, then state, then korvane are made, each
  // synced into its parent before the next. The recursion stops at a folder that exists, at the
  // root, which is its own parent, or at a relative path of one part.
  if (path.has_parent_path() && path.parent_path() != path) {
    if (auto parent = MakeFolders(env, path.parent_path()); !parent) return parent;
  }
  if (const int error = env.MakeFolder(path)) {
    // The name appeared between the look and the making. Nothing is judged here: JournalFolder
    // runs CheckPrivate on the last folder afterwards.
    if (error == EEXIST) return {};
    return std::unexpected(JournalError("Le dossier des journaux ne peut pas être créé : ", error));
  }
  // A folder made is there after a power loss only once its parent is synced.
  return SyncFolder(env, path.parent_path());
}

// A HOME that is unset, empty or relative is passed over for the user database. An empty path
// means that neither gave a folder, and JournalFolder turns it into an error.
std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
  return {};
}

}  // namespace

// Looks at the file by its path and opens nothing, so a lock held on the table does not get in the
// way.
Result<FileIdentity> IdentityOf(Env& env, const std::filesystem::path& path) {
  FileStatus seen;
  if (const int error = env.StatusOf(path, true, seen))
    return std::unexpected(JournalError("Le fichier de la table ne peut pas être examiné : ", error));
  // The values go by position and must keep the order of the struct's fields. Since the size
  // counts in the comparison, a table that grew no longer equals its former identity.
  return FileIdentity{seen.device, seen.inode, seen.size};
}

Result<std::filesystem::path> JournalFolder(Env& env) {
  std::filesystem::path state;
  // XDG base directories ignore a relative value of the variable.
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
    // A value of /srv/state gives /srv/state/korvane; an empty one fails the test on its first
    // character and leaves the choice to HomeFolder.
    state = xdg;
  } else if (const std::filesystem::path home = HomeFolder(); !home.empty()) {
    state = home / ".local" / "state";
  } else {
    return Fail(ErrorKind::Journal, "Le dossier des journaux est inconnu : ni XDG_STATE_HOME ni HOME ne le donnent.");
  }
  const std::filesystem::path folder = state / "korvane";
  // Making is not enough: MakeFolders returns at once for a folder already there, without a look
  // at its owner or its mode. CheckPrivate must therefore follow on each call.
  if (auto made = MakeFolders(env, folder); !made) return std::unexpected(made.error());
  if (auto checked = CheckPrivate(env, folder); !checked) return std::unexpected(checked.error());
  return folder;
}

Result<void> MakePrivateFolder(Env& env, const std::filesystem::path& folder) {
  // Tries to make the folder without looking first, so two runs cannot both believe they made it.
  // Only the last level is made: the parent must exist. A folder already there is no error, but it
  // goes through the same check as a new one.
  if (const int error = env.MakeFolder(folder); error == 0) {
    if (auto synced = SyncFolder(env, folder.parent_path()); !synced) return synced;
  } else if (error != EEXIST) {
    return std::unexpected(JournalError("Le dossier des journaux ne peut pas être créé : ", error));
  }
  return CheckPrivate(env, folder);
}

Result<void> SyncFolder(Env& env, const std::filesystem::path& folder) {
  if (const int error = env.SyncFolder(folder))
    return std::unexpected(JournalError("L'enregistrement sur disque du dossier des journaux a échoué : ", error));
  return {};
}

Result<void> RemoveJournal(Env& env, const std::filesystem::path& path) {
  // A journal already gone counts as removed, so the call can be repeated. The folder is synced
  // even then, which makes durable a removal whose own sync had failed.
  if (const int error = env.RemoveFile(path); error != 0 && error != ENOENT)
    return std::unexpected(JournalError("Le journal ne peut pas être supprimé : ", error));
  return SyncFolder(env, path.parent_path());
}

Result<std::vector<std::filesystem::path>> FolderEntries(Env& env, const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> names;
  // A missing folder gives an empty list rather than an error. Callers join each name to the
  // folder themselves, as RemoveStaging does.
  if (const int error = env.ListFolder(folder, names); error != 0 && error != ENOENT)
    return std::unexpected(JournalError("Le dossier des journaux ne peut pas être lu : ", error));
  return names;
}

// Looks at the path, opens it, then looks again through the handle. The first look keeps anything
// but a regular file from being opened; the second decides, since the name may lead to another
// file by then.
Result<JournalReader> JournalReader::Open(Env& env, const std::filesystem::path& path) {
  const std::string shown = "Le journal « " + path.filename().string() + " »";
  FileStatus seen;
  if (const int error = env.StatusOf(path, false, seen))
    return std::unexpected(JournalError(shown + " ne peut pas être lu : ", error));
  // Looked at before it is opened: opening a device may already act on it.
  using Kind = FileStatus::Kind;
  if (seen.kind != Kind::Regular)
    return Fail(ErrorKind::Journal, shown + " n'est pas un fichier ordinaire (" +
                                        (seen.kind == Kind::Directory ? "c'est un dossier"
                                         : seen.kind == Kind::Fifo    ? "c'est un tube"
                                         : seen.kind == Kind::Link    ? "c'est un lien symbolique"
                                                                      : "c'est un périphérique ou une prise") +
                                        ") : il n'est pas lu.");
  intptr_t handle = -1;
  if (const int error = env.OpenJournal(path, handle))
    return std::unexpected(JournalError(shown + " ne peut pas être lu : ", error));
  // The reader takes the handle at once, so that each refusal below closes it on return. Its size
  // stays 0 until the checks have passed.
  JournalReader reader(env, handle, 0);
  FileStatus opened;
  if (const int error = env.StatusOfHandle(handle, opened))
    return std::unexpected(JournalError(shown + " ne peut pas être lu : ", error));
  // The same device and inode prove that the file opened is the one looked at. The owner and the
  // permissions are then taken from the handle, not from the first look.
  if (opened.kind != Kind::Regular || opened.inode != seen.inode || opened.device != seen.device)
    return Fail(ErrorKind::Journal, shown + " a changé pendant qu'il était ouvert : il n'est pas lu.");
  if (!opened.usersOwn)
    return Fail(ErrorKind::Journal, shown + " appartient à un autre utilisateur : il n'est pas cru.");
  if (opened.othersMayWrite)
    return Fail(ErrorKind::Journal, shown +
                                        " est modifiable par d'autres utilisateurs : il n'est pas cru. "
                                        "Corrigez-le avec « chmod go-w " +
                                        path.string() + " ».");
  // The size is fixed here: Size() does not follow a file that grows later.
  reader.size_ = opened.size;
  return reader;
}

// Goes on after a short read: of 100 bytes asked at offset 40, a read that gives 60 is followed by
// one for 40 bytes at offset 100.
Result<size_t> JournalReader::ReadAt(uint64_t offset, std::span<char> bytes) const {
  size_t done = 0;
  int interrupted = 0;
  while (done < bytes.size()) {
    size_t got = 0;
    if (const int error = env_->ReadJournalAt(handle_.Get(), offset + done, bytes.subspan(done), got)) {
      // `done` has not moved, so the same range is asked for again. The 65th interruption within
      // one call, or a stop asked by the user, returns the error instead.
      if (error == EINTR && RetryInterrupted(*env_, interrupted)) continue;
      return std::unexpected(JournalError("Le journal ne peut pas être lu : ", error));
    }
    // Nothing read without an error is the end of the file. The caller gets the smaller count as a
    // success and must compare it with what it asked for.
    if (got == 0) break;
    done += got;
  }
  return done;
}

Result<JournalFile> JournalFile::Create(Env& env, const std::filesystem::path& path) {
  std::filesystem::path staging = path;
  // Added to the file name, not as a folder below it: "x" becomes "x.nouveau" in the same folder,
  // which keeps Publish a plain rename. RemoveStaging finds leftovers by this extension, so the
  // two must change together.
  staging += ".nouveau";
  intptr_t handle = -1;
  if (const int error = env.CreateJournal(staging, handle))
    return std::unexpected(JournalError("Le journal d'annulation ne peut pas être créé : ", error));
  const int fd = static_cast<int>(handle);
  // From here the object owns the handle, and a failure below closes it on return.
  JournalFile file(env, handle, path, std::move(staging));
  // A file left by an earlier attempt keeps its mode through O_TRUNC.
  if (::fchmod(fd, 0600) != 0)
    return std::unexpected(JournalError("Le journal d'annulation ne peut pas être protégé : ", errno));
  return file;
}

// Makes the name durable, not the contents: a caller that needs them after a power loss calls Sync
// first, as BeforeFirstWrite does.
Result<void> JournalFile::Publish() {
  if (const int error = env_->RenameJournal(staging_, path_))
    return std::unexpected(JournalError("Le journal d'annulation ne peut pas être mis en place : ", error));
  // Set before the folder's sync, which may fail: the rename is done, and Discard must no longer
  // remove anything under the staging name.
  published_ = true;
  // The journal is not there after a power loss until its folder is synced.
  return SyncFolder(*env_, path_.parent_path());
}

// Each write carries its own offset, so threads can write at once as long as their ranges do not
// overlap; WritePlanBlocks reserves them through planEnd_. A failure may leave the first part of
// `bytes` in the file.
Result<void> JournalFile::WriteAt(uint64_t offset, std::span<const char> bytes) {
  size_t done = 0;
  int interrupted = 0;
  while (done < bytes.size()) {
    size_t put = 0;
    if (const int error = env_->WriteJournalAt(handle_.Get(), offset + done, bytes.subspan(done), put)) {
      if (error == EINTR && RetryInterrupted(*env_, interrupted)) continue;
      return std::unexpected(JournalError("L'écriture du journal d'annulation a échoué : ", error));
    }
    // A write that puts nothing and reports no error would keep the loop turning for ever; it is
    // taken for a full disk.
    if (put == 0) return std::unexpected(JournalError("L'écriture du journal d'annulation a échoué : ", ENOSPC));
    done += put;
  }
  return {};
}

// Needed when a pass is made again: if the first wrote up to byte 9000 and the second, seal
// included, ends at 6000, the old blocks beyond would otherwise follow the seal.
Result<void> JournalFile::Truncate(uint64_t size) {
  if (const int error = env_->TruncateJournal(handle_.Get(), size))
    return std::unexpected(JournalError("L'écriture du journal d'annulation a échoué : ", error));
  return {};
}

// Covers the file's contents only; its name becomes durable in Publish. AppendTold also relies on
// it, after publication, before the table's next block is written.
Result<void> JournalFile::Sync() {
  if (const int error = env_->SyncJournal(handle_.Get()))
    return std::unexpected(JournalError("L'enregistrement sur disque du journal d'annulation a échoué : ", error));
  return {};
}

}  // namespace dbf
