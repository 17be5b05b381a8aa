#include "dbf/journal.h"

#include <algorithm>
#include <system_error>

#include "dbf/journal_hash.h"
#include "dbf/matching_records.h"

namespace dbf {
namespace {

Error JournalFailure(const Error& error) {
  return Error{
      ErrorKind::Journal,
      error.message + " Sans lui, la transformation ne pourrait pas être annulée : la table n'a pas été modifiée."};
}

// Whether a run of `head` may continue the job `job` rather than start one:
// the same table, field and rule, a job whose last run did not finish and
// whose plan held to its end.
bool Continues(const ScannedJob& job, const journal::JobHead& head) {
  if (job.legacy || job.parts.empty() || job.head.parts >= kMostParts) return false;
  journal::JobHead theirs = job.head;
  theirs.parts = head.parts;
  if (!(theirs == head)) return false;
  for (const ScannedPart& part : job.parts)
    if (part.voidFrom) return false;
  const ScannedPart& last = job.parts.back();
  return !last.end || !last.end->completed;
}

// The blocks of `job` again, chained after a head that counts one part
// more.
Result<uint64_t> CopyParts(const ScannedJob& job, std::string& out, uint64_t check) {
  std::string payload;
  for (const ScannedPart& part : job.parts) {
    check = journal::AppendBlock(out, journal::kBlockPart, journal::EncodePartStart(part.start), check);
    const uint64_t partSeed = check;
    for (const BlockAt& at : part.plan) {
      // Checked again as it is copied: a block changed since the scan must
      // not be chained anew as if it were sound.
      auto read = ReadChangeBlock(job, at, payload);
      if (!read) return std::unexpected(read.error());
      journal::AppendBlock(out, journal::kBlockChanges, *read, partSeed);
    }
    check = journal::AppendBlock(out, journal::kBlockSeal, journal::EncodeSeal(part.seal), partSeed);
    if (part.end) check = journal::AppendBlock(out, journal::kBlockEnd, journal::EncodeEnd(*part.end), check);
  }
  return check;
}

// Removes what runs that died before their first write left in `folder`.
void RemoveStaging(Env& env, const std::filesystem::path& folder) {
  auto entries = FolderEntries(env, folder);
  if (!entries) return;
  bool removed = false;
  for (const std::filesystem::path& entry : *entries) {
    if (entry.extension() != ".nouveau") continue;
    removed |= env.RemoveFile(folder / entry) == 0;
  }
  if (removed) (void)SyncFolder(env, folder);
}

}  // namespace

Result<std::optional<std::filesystem::path>> NewestJournalPath(const std::filesystem::path& table, Env& env) {
  auto folder = TableJournalFolder(env, table, false);
  if (!folder) return std::unexpected(folder.error());
  const auto jobs = JobNumbers(env, *folder);
  if (!jobs) return std::unexpected(jobs.error());
  if (!jobs->empty()) return std::optional(JobPath(*folder, jobs->back()));
  auto legacy = LegacyJournalPath(env, table);
  if (!legacy) return std::unexpected(legacy.error());
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(*legacy, error))) return std::optional(*legacy);
  return std::optional<std::filesystem::path>();
}

void RunJournal::Prepare(const std::filesystem::path& path, const Table& table, size_t field, std::string ruleBefore,
                         std::string ruleAfter, PlanFunction plan, std::optional<FirstBytePlan> firstByte) {
  prepared_ = true;
  path_ = path;
  env_ = &table.Environment();
  const FieldInfo& info = table.Fields()[field];
  head_.tablePath = PathBytes(JournalKey(path));
  head_.recordCount = table.RecordCount();
  head_.fieldName = info.name;
  head_.fieldOffset = info.offset;
  head_.fieldWidth = info.width;
  head_.ruleBefore = std::move(ruleBefore);
  head_.ruleAfter = std::move(ruleAfter);
  part_.dateBefore = table.OpenedDate();
  part_.dateWritten = table.DateToday();
  recordLength_ = static_cast<uint32_t>(table.RecordLength());
  plan_ = std::move(plan);
  if (firstByte && firstByte->before != firstByte->after && head_.fieldWidth > 0) firstByte_ = firstByte;
}

void RunJournal::Discard() {
  file_.Discard();
  // The folder this run made for its journal goes with it, when nothing
  // else is in it: an undo takes a table's folder without jobs for the
  // trace of jobs that were all undone.
  if (folderMade_) {
    std::error_code ignored;
    std::filesystem::remove(folder_, ignored);
  }
}

void RunJournal::Start(size_t stretches) {
  stretches_.clear();
  stretches_.resize(stretches);
  planBlocks_ = 0;
  if (opened_) {
    // The pass starts again: what the last one wrote is dropped.
    planEnd_ = planStart_;
    passAgain_ = true;
    return;
  }
  opened_ = true;
  if (auto started = StartFile(); !started) openError_ = started.error();
}

Result<void> RunJournal::StartFile() {
  auto identity = IdentityOf(*env_, path_);
  if (!identity) return std::unexpected(identity.error());
  head_.identity = *identity;
  auto found = FindTableJournals(*env_, path_, true);
  if (!found) return std::unexpected(found.error());
  folder_ = found->folder;
  folderMade_ = found->made;
  const std::filesystem::path& folder = folder_;
  RemoveStaging(*env_, folder);

  // The newest job, continued when this run finishes it.
  auto jobs = JobNumbers(*env_, folder);
  if (!jobs) return std::unexpected(jobs.error());
  jobs_ = std::move(*jobs);
  std::optional<ScannedJob> continued;
  if (!jobs_.empty()) {
    // Read whole only when its head says it could be continued.
    const std::filesystem::path newestPath = JobPath(folder, jobs_.back());
    std::optional<journal::JobHead> theirs = ReadJobHead(*env_, newestPath);
    if (theirs) theirs->parts = head_.parts;
    if (theirs && *theirs == head_) {
      auto newest = ScanJob(*env_, newestPath, MostJournalBytes(head_.recordCount, head_.fieldWidth));
      if (newest && Continues(*newest, head_)) continued = std::move(*newest);
    }
  }
  continues_ = continued.has_value();
  const std::filesystem::path target = continued ? continued->path
                                                 : JobPath(folder, jobs_.empty() ? 1 : jobs_.back() + 1);

  head_.parts = continued ? continued->head.parts + 1 : 1;
  std::string bytes(journal::kMagic2);
  uint64_t check = journal::AppendBlock(bytes, journal::kBlockHead, journal::EncodeHead(head_), 0);
  if (continued) {
    auto copied = CopyParts(*continued, bytes, check);
    if (!copied) return std::unexpected(copied.error());
    check = *copied;
    continued->reader.Close();
  }
  partSeed_ = journal::AppendBlock(bytes, journal::kBlockPart, journal::EncodePartStart(part_), check);

  auto file = JournalFile::Create(*env_, target);
  if (!file) return std::unexpected(file.error());
  file_ = std::move(*file);
  if (auto written = file_.WriteAt(0, std::span(bytes.data(), bytes.size())); !written) {
    file_.Close();
    return written;
  }
  planStart_ = bytes.size();
  planEnd_ = planStart_;
  return {};
}

Result<void> RunJournal::WritePlanBlocks(const std::vector<std::string>& payloads) {
  if (payloads.empty()) return {};
  std::string blocks;
  for (const std::string& payload : payloads) journal::AppendBlock(blocks, journal::kBlockChanges, payload, partSeed_);
  // Threads write their blocks where they reserve room, one after another.
  const uint64_t at = planEnd_.fetch_add(blocks.size());
  planBlocks_ += static_cast<int64_t>(payloads.size());
  return file_.WriteAt(at, std::span(blocks.data(), blocks.size()));
}

void RunJournal::Records(size_t stretch, int64_t first, int64_t count, const char* records) {
  if (openError_) return;
  StretchPlan& mine = stretches_[stretch];
  const size_t length = recordLength_;
  if (firstByte_) {
    const char before = firstByte_->before;
    const char after = firstByte_->after;
    const size_t at = head_.fieldOffset;
    const journal::RecordShape shape(length, at, at + 1);
    // A group of records at a time: first which of them match, then the
    // matching ones, whose hashes overlap since nothing waits on a guess.
    uint16_t matching[kMatchGroup];
    uint64_t fingerprints = 0;
    for (int64_t from = 0; from < count; from += static_cast<int64_t>(kMatchGroup)) {
      const auto group = static_cast<size_t>(std::min<int64_t>(count - from, kMatchGroup));
      const size_t found = FindMatching(records + static_cast<size_t>(from) * length + at, length, group, before,
                                        matching);
      auto numberAt = [&](size_t k) { return first + from + matching[k] + 1; };
      auto recordAt = [&](size_t k) { return records + static_cast<size_t>(from + matching[k]) * length; };
      mine.encoder.AddBytes(found, numberAt, before, after);
      size_t k = 0;
      for (; k + 2 <= found; k += 2)
        fingerprints += shape.TwoFingerprints(numberAt(k), recordAt(k), numberAt(k + 1), recordAt(k + 1));
      if (k < found) fingerprints += shape.Fingerprint(numberAt(k), recordAt(k));
    }
    mine.fingerprints += fingerprints;
  } else {
    for (int64_t i = 0; i < count; ++i) {
      const std::string_view record(records + static_cast<size_t>(i) * length, length);
      const std::string_view field = record.substr(head_.fieldOffset, head_.fieldWidth);
      if (!plan_(field, mine.scratch) || mine.scratch.before == mine.scratch.after) continue;
      const int64_t number = first + i + 1;
      mine.encoder.Add(number, mine.scratch.offset, mine.scratch.before, mine.scratch.after);
      const size_t begin = head_.fieldOffset + mine.scratch.offset;
      mine.fingerprints += journal::RecordFingerprint(number, record, begin, begin + mine.scratch.before.size());
    }
  }
  // Full blocks go to the file at once: memory stays flat however many
  // records the plan names.
  if (mine.encoder.HasFull() && !mine.error) {
    if (auto written = WritePlanBlocks(mine.encoder.TakeFull()); !written) mine.error = written.error();
  }
}

void RunJournal::Finished(size_t stretch) {
  // The stretch's last block goes to the file now rather than with the seal:
  // a stretch keeps no block once it ends.
  StretchPlan& mine = stretches_[stretch];
  if (openError_ || mine.error) return;
  if (auto written = WritePlanBlocks(mine.encoder.Take()); !written) mine.error = written.error();
}

bool RunJournal::PlansNothing() const {
  if (!opened_ || openError_ || planBlocks_ > 0) return false;
  return std::all_of(stretches_.begin(), stretches_.end(),
                     [](const StretchPlan& stretch) { return !stretch.error && stretch.encoder.Count() == 0; });
}

void RunJournal::Diverged(int64_t record) {
  if (diverged_) return;
  diverged_ = true;
  divergedAt_ = record;
}

Result<void> RunJournal::BeforeFirstWrite() {
  // A table whose walk wrote nothing before its close had no pass: the
  // journal's file is started here, with a plan of no stretch.
  if (!opened_) Start(0);
  if (openError_) return std::unexpected(JournalFailure(*openError_));
  // The stretches' last blocks, then the seal.
  journal::PartSeal seal;
  std::string bytes;
  for (StretchPlan& stretch : stretches_) {
    if (stretch.error) return std::unexpected(JournalFailure(*stretch.error));
    seal.entries += stretch.encoder.Count();
    seal.fingerprints += stretch.fingerprints;
    for (const std::string& payload : stretch.encoder.Take()) {
      journal::AppendBlock(bytes, journal::kBlockChanges, payload, partSeed_);
      ++planBlocks_;
    }
  }
  stretches_.clear();
  seal.blocks = planBlocks_;
  lastCheck_ = journal::AppendBlock(bytes, journal::kBlockSeal, journal::EncodeSeal(seal), partSeed_);

  auto placed = file_.WriteAt(planEnd_, std::span(bytes.data(), bytes.size()));
  // A pass made again may have left more blocks than this one.
  if (placed && passAgain_) placed = file_.Truncate(planEnd_ + bytes.size());
  if (placed) placed = file_.Sync();
  if (placed) placed = file_.Publish();
  if (!placed) {
    file_.Close();
    // A new job's journal put in place whose folder could not be synced
    // would be taken for the job of a run that never wrote: it goes. One
    // that continues a job holds that job's earlier runs, and stays.
    if (!continues_) (void)RemoveJournal(*env_, JobPath(folder_, jobs_.empty() ? 1 : jobs_.back() + 1));
    return std::unexpected(JournalFailure(placed.error()));
  }
  fileSize_ = planEnd_ + bytes.size();

  // Past the bound, the oldest jobs go (the earlier versions' journal
  // first), and the folder says so.
  if (!continues_) {
    size_t kept = jobs_.size() + 1;
    auto legacy = LegacyJournalPath(*env_, path_);
    std::error_code error;
    bool dropped = false;
    if (kept >= kKeptJobs && legacy && std::filesystem::exists(std::filesystem::symlink_status(*legacy, error))) {
      dropped |= RemoveJournal(*env_, *legacy).has_value();
    }
    for (size_t i = 0; kept > kKeptJobs; ++i, --kept)
      dropped |= RemoveJournal(*env_, JobPath(folder_, jobs_[i])).has_value();
    if (dropped && !std::filesystem::exists(folder_ / kDroppedMarker, error)) {
      auto marker = JournalFile::Create(*env_, folder_ / kDroppedMarker);
      if (marker && marker->Publish()) marker->Close();
    }
  }
  // The rule changed before this first write: the plan holds up to there.
  if (diverged_) return AppendTold();
  return {};
}

Result<void> RunJournal::Append(char type, std::string_view payload) {
  std::string block;
  const uint64_t check = journal::AppendBlock(block, type, payload, lastCheck_);
  auto written = file_.WriteAt(fileSize_, std::span(block.data(), block.size()));
  if (!written) {
    broken_ = true;
    return written;
  }
  fileSize_ += block.size();
  lastCheck_ = check;
  return {};
}

Result<void> RunJournal::AppendTold() {
  if (!file_.IsOpen() || broken_)
    return Fail(ErrorKind::Journal, "Le journal d'annulation ne peut plus être écrit : la transformation est arrêtée.");
  auto fail = [this](const Error& error) {
    broken_ = true;
    endProblem_ = error;
    return Fail(ErrorKind::Journal, error.message + " La transformation est arrêtée.");
  };
  if (!voidWritten_) {
    if (auto put = Append(journal::kBlockVoid, journal::EncodeVoid(divergedAt_)); !put) return fail(put.error());
    voidWritten_ = true;
  }
  for (const std::string& payload : told_.Take())
    if (auto put = Append(journal::kBlockChanges, payload); !put) return fail(put.error());
  if (auto synced = file_.Sync(); !synced) return fail(synced.error());
  return {};
}

Result<void> RunJournal::BeforeBlockWrite() {
  if (!diverged_) return {};
  return AppendTold();
}

Result<void> RunJournal::RecordsWritten(int64_t, int64_t, bool) {
  if (broken_ || !file_.IsOpen())
    return Fail(ErrorKind::Journal, "Le journal d'annulation ne peut plus être écrit : la transformation est arrêtée.");
  return {};
}

void RunJournal::AfterSync(std::optional<std::array<uint8_t, 3>> dateWritten, bool synced) {
  if (!file_.IsOpen()) return;
  // The end says how the run went; the undo does not depend on it, so a
  // failure here leaves the run undoable.
  if (!broken_) {
    const journal::PartEnd end{completed_ && synced, visited_, changed_, dateWritten};
    if (Append(journal::kBlockEnd, journal::EncodeEnd(end))) (void)file_.Sync();
  }
  file_.Close();
}

}  // namespace dbf
