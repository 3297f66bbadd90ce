/*
 * Runs the whole command: the parsed options become a list of input and output pairs, the list is
 * checked for clashes, and only then are the jobs run, several at once within a memory budget.
 * Each job returns its error as text instead of printing it, so the messages, the progress line
 * and the counts are handled in one place, the callbacks given to RunInOrder. The resolved output
 * paths are recorded before the first job starts, and each write is checked against them. A failed
 * job does not stop the others; it only changes the exit status.
 */
#include "apps/brush_alpha_tool.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <utility>

#include "apps/version_text.h"
#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "engine/worker_pool.h"
#include "formats/brush_picture.h"
#include "formats/gimp_brush.h"
#include "formats/picture_file.h"
#include "runs/brush_alpha.h"

namespace bt {
namespace {

namespace fs = std::filesystem;

// Builds the complete line first and flushes it, so that it does not wait in a buffer behind later
// progress output.
void Line(std::FILE* f, const std::string& text) {
  std::fputs(("brush-alpha: " + text + "\n").c_str(), f);
  std::fflush(f);
}

}  // namespace

// One job for each input, in the same order, so an index into the inputs is also an index into the
// jobs.
std::vector<BrushAlphaJob> PlanBrushAlphaJobs(const BrushAlphaOptions& options, bool toFolder) {
  std::vector<BrushAlphaJob> jobs;
  for (const std::string& in : options.inputs) {
    if (!toFolder) {
      jobs.push_back({in, options.output});
      continue;
    }
    fs::path name = Utf8Path(in).filename();
    // Only the last extension is replaced: "round.v2.gif" becomes "round.v2.png". This is why two
    // inputs with different extensions can end up with the same output.
    if (BrushFileKindOf(in) == BrushFileKind::kPicture) name.replace_extension(".png");
    jobs.push_back({in, Utf8Text((Utf8Path(options.output) / name).lexically_normal())});
  }
  return jobs;
}

// Compares every output with every input and with the outputs of earlier jobs, and reports the
// first clash found. All inputs are entered before any output is looked up; otherwise a job
// writing over the input of a later job would be missed.
std::optional<std::string> FindBrushAlphaConflict(std::span<const BrushAlphaJob> jobs,
                                                  const NameFold& fold) {
  const auto key = [&](const std::string& path) {
    std::string resolved = ResolvedPath(path);
    return fold ? fold(resolved) : resolved;
  };
  std::multimap<std::string, size_t> readers;
  std::vector<std::string> outputs;
  for (size_t i = 0; i < jobs.size(); ++i) {
    readers.emplace(key(jobs[i].input), i);
    outputs.push_back(key(jobs[i].output));
  }
  std::map<std::string, size_t> writers;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const auto [range, last] = readers.equal_range(outputs[i]);
    for (auto r = range; r != last; ++r) {
      // A job may write over its own input, but the search goes on, since another job may read the
      // same file.
      if (r->second == i) continue;
      return "writing " + Quoted(jobs[i].input) + " to " + Quoted(jobs[i].output) +
             " would overwrite the input " + Quoted(jobs[r->second].input) +
             "; nothing was written";
    }
    // emplace keeps the existing entry when the key is taken, so `earlier` leads to the first job
    // with this output and the message can name both inputs.
    const auto [earlier, fresh] = writers.emplace(outputs[i], i);
    if (!fresh) {
      return Quoted(jobs[earlier->second].input) + " and " + Quoted(jobs[i].input) +
             " would both be written to " + Quoted(jobs[i].output) + "; nothing was written";
    }
  }
  return std::nullopt;
}

std::optional<std::string> RunBrushAlphaJob(const BrushAlphaJob& job,
                                            const BrushAlphaSettings& settings, BrushAlphaIo& io,
                                            int32_t engineThreads,
                                            const std::optional<std::string>& name,
                                            const std::string& plannedOutput) {
  try {
    const std::string planned = plannedOutput.empty() ? ResolvedPath(job.output) : plannedOutput;
    // Handed to the save functions to be called around the write. Throwing is how it stops them;
    // the handler below turns the exception into this job's error line.
    const WriteCheck stillPlanned = [&] {
      if (const std::string now = ResolvedPath(job.output); now != planned) {
        throw AutomationError::WithDetail(
            kErrPathFileAccess, Quoted(job.output) + " now leads to " + Quoted(now) + ", not to " +
                                    Quoted(planned) + "; not written");
      }
    };
    const BrushFileKind from = job.inputKind;
    const BrushFileKind to = job.outputKind;
    if (name && !IsBitmapBrush(to)) {
      return Quoted(job.output) + ": --name is for a brush file (.gbr, .gih), not a picture";
    }
    // Brush files that stay brush files are changed in place as a whole, which keeps their other
    // data. A .gbr going to a picture takes the LoadBrush path below.
    if (from == BrushFileKind::kGih || (from == BrushFileKind::kGbr && to == BrushFileKind::kGbr)) {
      // The whole file, as the GIMP plug-in writes it.
      BrushFile file = ReadBrushFileAt(job.input, from, io.files);
      // Tested after reading because the message gives the number of brushes.
      if (from == BrushFileKind::kGih && to != BrushFileKind::kGih) {
        return Quoted(job.input) + ": a pipe of " + std::to_string(file.BrushCount()) +
               " brushes is written only to a .gih, not to " + Quoted(job.output);
      }
      ApplyBrushAlphaToFile(file, settings, name, engineThreads);
      io.files.writeFile(job.output, file.Bytes(), stillPlanned);
      return std::nullopt;
    }
    LoadedBrush loaded = LoadBrush(job.input, std::nullopt, io.files);
    // Has to see the picture before it is moved into the engine, and the origin before a new name
    // replaces it.
    CheckBrushSave(job.output, loaded.origin, loaded.picture);  // before the engine runs
    if (name) {
      // A picture becomes a .gbr of this name instead of the output file's.
      loaded.origin.kind = BrushFileKind::kGbr;
      loaded.origin.file = RgbaGbrNamed("");
      SetBrushFileName(loaded.origin.file, *name);
    }
    SaveBrush(job.output, loaded.origin,
              ApplyBrushAlpha(std::move(loaded.picture), settings, engineThreads), io.files,
              stillPlanned);
    return std::nullopt;
  } catch (const AutomationError& e) {
    // Passed on as it stands, without the input's name in front, unlike the two handlers below.
    return e.Description();
  } catch (const std::bad_alloc&) {
    return Quoted(job.input) + ": not enough memory";
  } catch (const std::exception& e) {
    return Quoted(job.input) + ": " + e.what();
  }
}

// An estimate for the scheduler, made without decoding the picture. A 1000 x 1000 picture counts
// as 1,000,000 * 10 = 10,000,000 bytes. A brush file of 4,000 bytes with 3 brushes, the largest of
// 1,000 pixels, counts as 8,000 + 24 + 10,000 = 18,024.
std::optional<uint64_t> JobBytesAtMost(const BrushAlphaJob& job, const FilePartReader& readPart) {
  const std::string& path = job.input;
  try {
    if (!IsBitmapBrush(job.inputKind)) {
      const std::optional<uint64_t> pixels =
          PicturePixelsAtMost([&](size_t size) { return readPart(path, 0, size); });
      if (!pixels) return std::nullopt;
      return *pixels * kBatchBytesPerPixel;
    }
    std::error_code ec;
    const uintmax_t size = fs::file_size(Utf8Path(path), ec);
    if (ec) return std::nullopt;
    const std::optional<BrushFileShape> shape = ReadBrushFileShape(
        job.inputKind, size,
        [&](uint64_t offset, size_t count) { return readPart(path, offset, count); });
    if (!shape) return std::nullopt;
    return 2 * uint64_t{size} + shape->brushes * kBatchBytesPerBrush +
           shape->largestPixels * kBatchBytesPerPixel;
  } catch (const std::exception&) {
    return std::nullopt;  // the job itself says why the file cannot be read
  }
}

int RunBrushAlpha(std::span<const std::string> args, BrushAlphaIo& io) {
  const BrushAlphaParse parse = ParseBrushAlphaOptions(args);
  if (!parse.options) {
    Line(io.err, parse.error);
    return kBrushAlphaUsage;
  }
  const BrushAlphaOptions& options = *parse.options;
  if (options.help || options.version) {
    const std::string text = options.help ? BrushAlphaHelp() : VersionText("brush-alpha");
    std::fputs(text.c_str(), io.out);
    // Output to a full disk or a closed pipe may fail only when the buffer is flushed, so success
    // is reported after the flush.
    if (std::fflush(io.out) != 0 || std::ferror(io.out)) {
      Line(io.err, std::string("cannot write the ") + (options.help ? "help text" : "version") +
                       ": " + std::strerror(errno));
      return kBrushAlphaFailed;
    }
    return kBrushAlphaOk;
  }

  BrushAlphaIo jobIo = io;
  if (io.savePng) {
    // Binds the chosen compression into the save function that the jobs use. io is held by
    // reference and must outlive jobIo, which it does as the caller's object.
    jobIo.files.savePicture = [&io, compression = options.compression](const std::string& path,
                                                                       const Picture& picture,
                                                                       const WriteCheck& check) {
      io.savePng(path, picture, check, compression);
    };
  }

  std::error_code ec;
  const fs::path output = Utf8Path(options.output);
  // An existing folder named without a slash is recognised here. With an error code passed in, a
  // path that cannot be examined counts as no folder instead of throwing.
  const bool toFolder = options.outputIsFolder || fs::is_directory(output, ec);
  // Still needed, since several inputs or a trailing slash make outputIsFolder true without a look
  // at the disk.
  if (toFolder && !fs::is_directory(output, ec)) {
    fs::path named = output;  // "x/" names x
    if (!named.has_filename()) named = named.parent_path();
    Line(io.err, "output folder " + Quoted(options.output) +
                     (fs::exists(named, ec) ? " is not a folder" : " does not exist"));
    return kBrushAlphaFailed;
  }

  const std::vector<BrushAlphaJob> jobs = PlanBrushAlphaJobs(options, toFolder);
  if (const std::optional<std::string> conflict = FindBrushAlphaConflict(jobs, io.foldName)) {
    Line(io.err, *conflict);
    return kBrushAlphaUsage;
  }
  // Where the check above found each output to lead; each write holds it to that.
  std::vector<std::string> planned;
  planned.reserve(jobs.size());
  // Resolved for all jobs before any of them runs, so that nothing written during the run can
  // alter what a job is held to.
  for (const BrushAlphaJob& job : jobs) planned.push_back(ResolvedPath(job.output));
  const bool showProgress = io.progress && jobs.size() > 1;
  std::vector<std::string> failed;
  size_t written = 0;
  const auto clearProgress = [&] {
    // Returns to the start of the line and erases to its end, so that a message does not run on
    // from the progress text.
    if (showProgress) std::fputs("\r\x1b[K", io.err);
  };
  const int32_t cores = AvailableCores();
  // No more workers than jobs: 3 pictures on 8 cores get 3. The parser guarantees at least one
  // input, so this is not 0 through an empty list.
  const int32_t workers =
      std::min<int32_t>(options.jobs > 0 ? options.jobs : cores, static_cast<int32_t>(jobs.size()));
  RunInOrder(
      jobs.size(), workers, kBatchMemoryBudget,
      [&](size_t i) {
        // A job of unknown weight runs alone.
        return std::min(JobBytesAtMost(jobs[i], io.readPart).value_or(kBatchMemoryBudget),
                        kBatchMemoryBudget);
      },
      // Pictures that run beside others share the cores: each one's pipeline runs serially.
      [&](size_t i, bool alone) {
        // 0 leaves the thread count to the engine when nothing runs beside this job; 1 keeps it
        // serial.
        return RunBrushAlphaJob(jobs[i], options.settings, jobIo, alone ? 0 : 1, options.name,
                                planned[i]);
      },
      [&](size_t i) {
        if (!showProgress) return;
        const std::string line = "\r\x1b[K[" + std::to_string(i + 1) + "/" +
                                 std::to_string(jobs.size()) + "] " +
                                 Quoted(Utf8Text(Utf8Path(jobs[i].input).filename()));
        std::fputs(line.c_str(), io.err);
        std::fflush(io.err);
      },
      [&](size_t i, const std::optional<std::string>& error) {
        // `failed` and `written` are changed here without a lock, which relies on this callback
        // not running twice at the same time.
        if (error) {
          clearProgress();
          Line(io.err, *error);
          failed.push_back(jobs[i].input);
        } else {
          ++written;
        }
      });
  clearProgress();
  if (toFolder) {
    // Printed for a folder even when every picture succeeded, and to err, so that out carries only
    // the help and version texts.
    Line(io.err, "wrote " + std::to_string(written) + " of " + std::to_string(jobs.size()) +
                     " pictures into " + Quoted(options.output));
    if (!failed.empty()) {
      std::string names;
      for (const std::string& f : failed) names += (names.empty() ? "" : ", ") + Quoted(f);
      Line(io.err, "failed: " + names);
    }
  }
  // One failure is enough for status 1, however many pictures were written.
  return failed.empty() ? kBrushAlphaOk : kBrushAlphaFailed;
}

}  // namespace bt
