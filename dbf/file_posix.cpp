// The file layer on POSIX systems (Linux first): one descriptor, opened with
// O_CLOEXEC and O_NONBLOCK, locked with both flock and an open-file-description
// write lock, all I/O through pread and pwrite at 64-bit offsets.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dbf/fault_injection.h"
#include "dbf/file.h"

namespace dbf {
namespace {

// What the program was doing when the system said no, to open the sentence.
enum class Doing { Reading, Writing, Syncing };

// The system's reason in French, for the errors a table file can meet.
std::string Reason(int error) {
  switch (error) {
    case EIO: return "erreur d'entrée-sortie sur le support";
    case ENOSPC: return "le disque est plein";
    case EDQUOT: return "le quota de disque est dépassé";
    case EFBIG: return "le fichier dépasse la taille permise";
    case EROFS: return "le support est en lecture seule";
    case EACCES:
    case EPERM: return "accès refusé";
    case ENXIO:
    case ENODEV: return "le périphérique n'est plus disponible";
    case EINTR: return "opération interrompue";
    case ESTALE: return "le fichier distant n'est plus accessible";
    case ENOMEM: return "mémoire insuffisante";
    default: return "erreur système n° " + std::to_string(error);
  }
}

Error IoError(Doing doing, int error) {
  const char* what = doing == Doing::Reading   ? "La lecture du fichier a échoué : "
                     : doing == Doing::Writing ? "L'écriture dans le fichier a échoué : "
                                               : "L'enregistrement sur disque a échoué : ";
  return Error{ErrorKind::Io, what + Reason(error) + "."};
}

// Errors of stat and open, which decide whether there is a table to open.
Error OpenError(const std::filesystem::path& path, int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return Error{ErrorKind::NotFound, "Le fichier est introuvable."};
    case ELOOP:
      return Error{ErrorKind::NotFound,
                   "Le fichier est introuvable : trop de liens symboliques en chaîne."};
    case EROFS:
      return Error{ErrorKind::NoPermission,
                   "Le fichier ne peut pas être modifié : le support est en lecture seule."};
    case EACCES:
    case EPERM:
      if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0)
        return Error{ErrorKind::NoPermission, "Vous n'avez pas le droit de lire ce fichier."};
      return Error{ErrorKind::NoPermission, "Vous n'avez pas le droit de modifier ce fichier."};
    case EISDIR:
      return Error{ErrorKind::NotARegularFile, "C'est un dossier, pas une table dBASE."};
    case ETXTBSY:
      return Error{ErrorKind::InUse, "Le fichier est en cours d'utilisation par le système."};
    case EMFILE:
    case ENFILE:
      return Error{ErrorKind::Io, "Trop de fichiers sont ouverts pour en ouvrir un de plus."};
    default:
      return Error{ErrorKind::Io, "Le fichier ne peut pas être ouvert : " + Reason(error) + "."};
  }
}

Error NotRegular(mode_t mode) {
  if (S_ISDIR(mode)) return Error{ErrorKind::NotARegularFile, "C'est un dossier, pas une table dBASE."};
  return Error{ErrorKind::NotARegularFile,
               "Ce n'est pas un fichier ordinaire (tube, périphérique ou prise réseau)."};
}

Error InUse() {
  return Error{ErrorKind::InUse, "La table est déjà ouverte par un autre programme."};
}

bool WouldBlock(int error) { return error == EWOULDBLOCK || error == EAGAIN || error == EACCES; }

// Both locks over the whole file: flock for programs that use it, an
// open-file-description lock for those that use fcntl. Both conflict between
// two descriptions of one process, so a second open here meets them too.
Result<void> LockExclusive(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (WouldBlock(errno)) return std::unexpected(InUse());
    return Fail(ErrorKind::Io, "Le fichier ne peut pas être verrouillé : " + Reason(errno) + ".");
  }
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to the end of the file, however it grows
  if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
    if (WouldBlock(errno)) return std::unexpected(InUse());
    return Fail(ErrorKind::Io, "Le fichier ne peut pas être verrouillé : " + Reason(errno) + ".");
  }
  return {};
}

}  // namespace

Result<File> File::Open(const std::filesystem::path& path, bool exclusive) {
  // Looked at before it is opened, so that a FIFO or a device is never
  // opened for writing (O_NONBLOCK covers a swap between the two calls).
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) return std::unexpected(OpenError(path, errno));
  if (!S_ISREG(before.st_mode)) return std::unexpected(NotRegular(before.st_mode));

  if (const int fault = TakeFault(FaultOp::Open)) return std::unexpected(OpenError(path, fault));
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected(OpenError(path, errno));
  File file(fd);

  struct stat opened {};
  if (::fstat(fd, &opened) != 0) return std::unexpected(OpenError(path, errno));
  if (!S_ISREG(opened.st_mode)) return std::unexpected(NotRegular(opened.st_mode));
  if (opened.st_dev != before.st_dev || opened.st_ino != before.st_ino)
    return Fail(ErrorKind::InUse, "Le fichier a été remplacé pendant son ouverture.");
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  if (exclusive) {
    if (auto locked = LockExclusive(fd); !locked) return std::unexpected(locked.error());
  }
  return file;
}

Result<uint64_t> File::Size() const {
  struct stat now {};
  if (::fstat(static_cast<int>(handle_), &now) != 0)
    return std::unexpected(IoError(Doing::Reading, errno));
  return static_cast<uint64_t>(now.st_size);
}

Result<void> File::ReadAt(uint64_t offset, std::span<char> into) const {
  if (const int fault = TakeFault(FaultOp::Read)) return std::unexpected(IoError(Doing::Reading, fault));
  size_t done = 0;
  while (done < into.size()) {
    const ssize_t got = ::pread(static_cast<int>(handle_), into.data() + done, into.size() - done,
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError(Doing::Reading, errno));
    }
    if (got == 0)
      return Fail(ErrorKind::Io, "La lecture du fichier a échoué : le fichier est plus court que prévu.");
    done += static_cast<size_t>(got);
  }
  return {};
}

Result<void> File::WriteAt(uint64_t offset, std::span<const char> from) {
  if (const int fault = TakeFault(FaultOp::Write)) return std::unexpected(IoError(Doing::Writing, fault));
  size_t done = 0;
  while (done < from.size()) {
    const ssize_t put = ::pwrite(static_cast<int>(handle_), from.data() + done, from.size() - done,
                                 static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError(Doing::Writing, errno));
    }
    if (put == 0) return std::unexpected(IoError(Doing::Writing, ENOSPC));
    done += static_cast<size_t>(put);
  }
  return {};
}

Result<void> File::Sync() {
  if (const int fault = TakeFault(FaultOp::Sync)) return std::unexpected(IoError(Doing::Syncing, fault));
  if (::fsync(static_cast<int>(handle_)) != 0) return std::unexpected(IoError(Doing::Syncing, errno));
  return {};
}

void File::Close() {
  if (handle_ < 0) return;
  // Closing the only descriptor of the description releases both locks.
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace dbf
