#pragma once

#include <expected>
#include <string>
#include <utility>

namespace dbf {

// What went wrong, coarse enough for a caller to decide what to do.
enum class ErrorKind {
  NotFound,          // no file at that path
  NotARegularFile,   // a directory, a FIFO, a device...
  NoPermission,      // the file cannot be read or written by this user
  InUse,             // another program (or another open here) holds the table
  NotATable,         // the file is no dBASE table at all
  Damaged,           // a dBASE table whose structure does not hold together
  Encrypted,         // the header says the table is encrypted
  NoSuchField,       // the field named is not in the table, or several fields bear that name
  UnsupportedField,  // the field's bytes are a binary value or a memo link
  Unsupported,       // a way of opening that the engine does not offer (index files)
  Misuse,            // a call that the table's state does not allow: closed, no
                     // current record, a record number outside the table
  Io,                // a read, write or sync failed
  Interrupted,       // the user asked to stop while the system kept interrupting a read
  Journal,           // the journal that makes a run undoable cannot be kept or read
  ChangedSinceRun,   // an undo finds the table other than its last run left it
};

// A failure as a value: its kind and a French sentence fit to show a user as
// it stands. The message says why; it does not name the table, which the
// caller does, since only the caller knows how the user named it.
struct Error {
  ErrorKind kind;
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> Fail(ErrorKind kind, std::string message) {
  return std::unexpected<Error>(Error{kind, std::move(message)});
}

}  // namespace dbf
