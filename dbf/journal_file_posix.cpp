// The journals' files on POSIX systems: a folder of the user's state, files
// of mode 0600 written through pwrite and made durable with fsync.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "dbf/journal_file.h"

namespace dbf {
namespace {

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
    default: return "erreur système n° " + std::to_string(error);
  }
}

Error JournalError(const std::string& what, int error) {
  return Error{ErrorKind::Journal, what + Reason(error) + "."};
}

// Every missing folder of `path`, the last one private to the user.
Result<void> MakeFolders(const std::filesystem::path& path) {
  struct stat seen {};
  if (::stat(path.c_str(), &seen) == 0) {
    if (S_ISDIR(seen.st_mode)) return {};
    return std::unexpected(JournalError("Le dossier des journaux ne peut pas être créé : ", ENOTDIR));
  }
  if (path.has_parent_path() && path.parent_path() != path) {
    if (auto parent = MakeFolders(path.parent_path()); !parent) return parent;
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(JournalError("Le dossier des journaux ne peut pas être créé : ", errno));
  return {};
}

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
  return {};
}

}  // namespace

Result<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  struct stat seen {};
  if (::stat(path.c_str(), &seen) != 0)
    return std::unexpected(JournalError("Le fichier de la table ne peut pas être examiné : ", errno));
  return FileIdentity{static_cast<uint64_t>(seen.st_dev), static_cast<uint64_t>(seen.st_ino),
                      static_cast<uint64_t>(seen.st_size)};
}

Result<std::filesystem::path> JournalFolder() {
  std::filesystem::path state;
  // XDG base directories ignore a relative value of the variable.
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
    state = xdg;
  } else if (const std::filesystem::path home = HomeFolder(); !home.empty()) {
    state = home / ".local" / "state";
  } else {
    return Fail(ErrorKind::Journal, "Le dossier des journaux est inconnu : ni XDG_STATE_HOME ni HOME ne le donnent.");
  }
  const std::filesystem::path folder = state / "korvane";
  if (auto made = MakeFolders(folder); !made) return std::unexpected(made.error());
  return folder;
}

Result<JournalFile> JournalFile::Create(Env& env, const std::filesystem::path& path) {
  std::filesystem::path staging = path;
  staging += ".nouveau";
  intptr_t handle = -1;
  if (const int error = env.CreateJournal(staging, handle))
    return std::unexpected(JournalError("Le journal d'annulation ne peut pas être créé : ", error));
  const int fd = static_cast<int>(handle);
  JournalFile file(env, handle, path, std::move(staging));
  // A file left by an earlier attempt keeps its mode through O_TRUNC.
  if (::fchmod(fd, 0600) != 0)
    return std::unexpected(JournalError("Le journal d'annulation ne peut pas être protégé : ", errno));
  return file;
}

Result<void> JournalFile::Publish() {
  if (::rename(staging_.c_str(), path_.c_str()) != 0)
    return std::unexpected(JournalError("Le journal d'annulation ne peut pas être mis en place : ", errno));
  return {};
}

Result<void> JournalFile::WriteAt(uint64_t offset, std::span<const char> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    size_t put = 0;
    if (const int error = env_->WriteJournalAt(handle_.Get(), offset + done, bytes.subspan(done), put)) {
      if (error == EINTR) continue;
      return std::unexpected(JournalError("L'écriture du journal d'annulation a échoué : ", error));
    }
    if (put == 0) return std::unexpected(JournalError("L'écriture du journal d'annulation a échoué : ", ENOSPC));
    done += put;
  }
  return {};
}

Result<void> JournalFile::Sync() {
  if (const int error = env_->SyncJournal(handle_.Get()))
    return std::unexpected(JournalError("L'enregistrement sur disque du journal d'annulation a échoué : ", error));
  return {};
}

}  // namespace dbf
