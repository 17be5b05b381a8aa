// The journals' files on Windows: a folder under %LOCALAPPDATA%, which only
// its user reaches; files written through WriteFile at offsets and made
// durable with FlushFileBuffers.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "dbf/journal_file.h"

namespace dbf {
namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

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

Error JournalError(const std::string& what, DWORD error) {
  return Error{ErrorKind::Journal, what + Reason(error) + "."};
}

std::filesystem::path FromEnvironment(const wchar_t* name) {
  const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return {};
  std::wstring value(needed, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(name, value.data(), needed);
  value.resize(length);
  return std::filesystem::path(value);
}

}  // namespace

Result<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  // A handle that may neither read nor write takes no part in sharing: it
  // reaches a table that is held for exclusive use.
  const HANDLE look = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (look == INVALID_HANDLE_VALUE)
    return std::unexpected(JournalError("Le fichier de la table ne peut pas être examiné : ", ::GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = ::GetFileInformationByHandle(look, &info);
  const DWORD error = ::GetLastError();
  ::CloseHandle(look);
  if (!read) return std::unexpected(JournalError("Le fichier de la table ne peut pas être examiné : ", error));
  return FileIdentity{info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                      (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow};
}

Result<std::filesystem::path> JournalFolder() {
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
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error))
    return Fail(ErrorKind::Journal, "Le dossier des journaux ne peut pas être créé : " +
                                        Reason(error ? static_cast<DWORD>(error.value()) : ERROR_PATH_NOT_FOUND) + ".");
  return folder;
}

Result<JournalFile> JournalFile::Create(Env& env, const std::filesystem::path& path) {
  std::filesystem::path staging = path;
  staging += ".nouveau";
  // Shared for deletion, so that Publish renames it while open (env_windows.cpp).
  intptr_t handle = -1;
  if (const int error = env.CreateJournal(staging, handle))
    return std::unexpected(JournalError("Le journal d'annulation ne peut pas être créé : ", static_cast<DWORD>(error)));
  return JournalFile(env, handle, path, std::move(staging));
}

Result<void> JournalFile::Publish() {
  if (const int error = env_->RenameJournal(staging_, path_))
    return std::unexpected(
        JournalError("Le journal d'annulation ne peut pas être mis en place : ", static_cast<DWORD>(error)));
  return {};
}

Result<void> JournalFile::WriteAt(uint64_t offset, std::span<const char> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    size_t put = 0;
    if (const int error = env_->WriteJournalAt(handle_.Get(), offset + done, bytes.subspan(done), put))
      return std::unexpected(JournalError("L'écriture du journal d'annulation a échoué : ", static_cast<DWORD>(error)));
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

Result<void> JournalFile::Sync() {
  if (const int error = env_->SyncJournal(handle_.Get()))
    return std::unexpected(
        JournalError("L'enregistrement sur disque du journal d'annulation a échoué : ", static_cast<DWORD>(error)));
  return {};
}

Result<void> MakePrivateFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directory(folder, error);
  if (error || !std::filesystem::is_directory(folder, error))
    return Fail(ErrorKind::Journal, "Le dossier des journaux ne peut pas être créé : " +
                                        Reason(error ? static_cast<DWORD>(error.value()) : ERROR_PATH_NOT_FOUND) + ".");
  return {};
}

Result<void> SyncFolder(const std::filesystem::path&) { return {}; }

Result<void> RemoveJournal(const std::filesystem::path& path) {
  if (!::DeleteFileW(path.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
    return std::unexpected(JournalError("Le journal ne peut pas être supprimé : ", ::GetLastError()));
  return {};
}

Result<JournalReader> JournalReader::Open(const std::filesystem::path& path) {
  const std::string shown = "Le journal « " + path.filename().string() + " »";
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return std::unexpected(JournalError(shown + " ne peut pas être lu : ", ::GetLastError()));
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
    return Fail(ErrorKind::Journal, shown + " n'est pas un fichier ordinaire (" +
                                        ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? "c'est un lien"
                                         : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? "c'est un dossier"
                                                                                          : "c'est un périphérique") +
                                        ") : il n'est pas lu.");
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return std::unexpected(JournalError(shown + " ne peut pas être lu : ", ::GetLastError()));
  LARGE_INTEGER size{};
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size)) {
    ::CloseHandle(handle);
    return Fail(ErrorKind::Journal, shown + " n'est pas un fichier ordinaire : il n'est pas lu.");
  }
  return JournalReader(reinterpret_cast<intptr_t>(handle), static_cast<uint64_t>(size.QuadPart));
}

Result<size_t> JournalReader::ReadAt(uint64_t offset, std::span<char> bytes) const {
  size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>((offset + done) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(AsHandle(handle_.Get()), bytes.data() + done, chunk, &got, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return std::unexpected(JournalError("Le journal ne peut pas être lu : ", ::GetLastError()));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace dbf
