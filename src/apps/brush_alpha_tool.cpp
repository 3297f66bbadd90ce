#include "apps/brush_alpha_tool.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "apps/version_text.h"
#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "formats/brush_alpha.h"
#include "formats/gimp_brush.h"
#include "formats/picture_file.h"

namespace bt {
namespace {

namespace fs = std::filesystem;

void Line(std::FILE* f, const std::string& text) {
  std::fputs(("brush-alpha: " + text + "\n").c_str(), f);
  std::fflush(f);
}

}  // namespace

std::vector<BrushAlphaJob> PlanBrushAlphaJobs(const BrushAlphaOptions& options, bool toFolder) {
  std::vector<BrushAlphaJob> jobs;
  for (const std::string& in : options.inputs) {
    if (!toFolder) {
      jobs.push_back({in, options.output});
      continue;
    }
    fs::path name = Utf8Path(in).filename();
    if (BrushFileTypeOf(in) == BrushFileType::kPicture) name.replace_extension(".png");
    jobs.push_back({in, Utf8Text((Utf8Path(options.output) / name).lexically_normal())});
  }
  return jobs;
}

std::string ResolvedPath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(Utf8Path(path), ec);
  if (ec) p = Utf8Path(path);
  // A loop of links ends somewhere; the system gives up after 40 as well.
  for (int hops = 0; hops < 40; ++hops) {
    fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
    if (ec) folder = p.parent_path().lexically_normal();
    fs::path full = folder / p.filename();
    if (p.filename() == "." || p.filename() == "..") {
      const fs::path whole = fs::weakly_canonical(full, ec);
      return Utf8Text(ec ? full.lexically_normal() : whole);
    }
    if (!fs::is_symlink(full, ec)) return Utf8Text(full);
    const fs::path target = fs::read_symlink(full, ec);
    if (ec) return Utf8Text(full);
    p = target.is_absolute() ? target : folder / target;
  }
  return Utf8Text(p.lexically_normal());
}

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
      if (r->second == i) continue;
      return "writing " + Quoted(jobs[i].input) + " to " + Quoted(jobs[i].output) +
             " would overwrite the input " + Quoted(jobs[r->second].input) +
             "; nothing was written";
    }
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
    const WriteCheck stillPlanned = [&] {
      if (const std::string now = ResolvedPath(job.output); now != planned) {
        throw AutomationError::WithDetail(
            kErrPathFileAccess, Quoted(job.output) + " now leads to " + Quoted(now) + ", not to " +
                                    Quoted(planned) + "; not written");
      }
    };
    const BrushFileType from = BrushFileTypeOf(job.input);
    const BrushFileType to = BrushFileTypeOf(job.output);
    if (name && to != BrushFileType::kGbr && to != BrushFileType::kGih) {
      return Quoted(job.output) + ": --name is for a brush file (.gbr, .gih), not a picture";
    }
    if (from == BrushFileType::kGih || (from == BrushFileType::kGbr && to == BrushFileType::kGbr)) {
      // The whole file, as the GIMP plug-in writes it.
      BrushFile file = ReadBrushFileAt(job.input, *BrushFileKindOf(job.input), io.files);
      if (from == BrushFileType::kGih && to != BrushFileType::kGih) {
        return Quoted(job.input) + ": a pipe of " + std::to_string(file.brushes.size()) +
               " brushes is written only to a .gih, not to " + Quoted(job.output);
      }
      ApplyBrushAlphaToFile(file, settings, name, engineThreads);
      io.files.writeFile(job.output, WriteBrushFile(file), stillPlanned);
      return std::nullopt;
    }
    LoadedBrush loaded = LoadBrush(job.input, std::nullopt, io.files);
    if (name) {
      // A picture becomes a .gbr of this name instead of the output file's.
      loaded.origin.type = BrushFileType::kGbr;
      loaded.origin.file.brushes = {GimpBrush{}};
      SetBrushFileName(loaded.origin.file, *name);
    }
    SaveBrush(job.output, loaded.origin, ApplyBrushAlpha(loaded.picture, settings, engineThreads),
              io.files, stillPlanned);
    return std::nullopt;
  } catch (const AutomationError& e) {
    return e.Description();
  } catch (const std::bad_alloc&) {
    return Quoted(job.input) + ": not enough memory";
  } catch (const std::exception& e) {
    return Quoted(job.input) + ": " + e.what();
  }
}

std::optional<uint64_t> PixelsAtMost(const std::string& path, const FileHeadReader& readHead) {
  const BrushFileType type = BrushFileTypeOf(path);
  if (type == BrushFileType::kGbr || type == BrushFileType::kGih) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(Utf8Path(path), ec);
    if (ec) return std::nullopt;
    return uint64_t{size};
  }
  try {
    return PicturePixelsAtMost([&](size_t size) { return readHead(path, size); });
  } catch (const std::exception&) {
    return std::nullopt;  // the job itself says why the file cannot be read
  }
}

std::thread StartThread(std::function<void()> work) {
  return std::thread(std::move(work));
}

void RunInOrder(size_t count, int32_t workers, uint64_t budget,
                const std::function<uint64_t(size_t)>& weight,
                const std::function<std::optional<std::string>(size_t, bool)>& run,
                const std::function<void(size_t)>& starting,
                const std::function<void(size_t, const std::optional<std::string>&)>& report,
                const ThreadStarter& startThread) {
  const auto runHere = [&] {
    for (size_t i = 0; i < count; ++i) {
      starting(i);
      report(i, run(i, true));
    }
  };
  if (workers <= 1 || count <= 1) return runHere();
  std::vector<uint64_t> weights(count);
  for (size_t i = 0; i < count; ++i) weights[i] = weight(i);

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<std::optional<std::string>>> results(count);
  size_t next = 0;
  size_t running = 0;
  uint64_t inFlight = 0;
  const auto takeJobs = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    while (next < count) {
      const size_t i = next;
      changed.wait(lock,
                   [&] { return next != i || running == 0 || inFlight + weights[i] <= budget; });
      if (next != i) continue;  // another thread took it
      // The next job cannot start beside this one, nor any later job before the next.
      const bool alone = running == 0 && (i + 1 == count || weights[i] + weights[i + 1] > budget);
      ++next;
      ++running;
      inFlight += weights[i];
      lock.unlock();
      std::optional<std::string> result;
      try {
        result = run(i, alone);
      } catch (...) {
        result = "job " + std::to_string(i + 1) + " failed";
      }
      lock.lock();
      --running;
      inFlight -= weights[i];
      results[i] = std::move(result);
      changed.notify_all();
    }
  };
  const size_t threadCount = std::min<size_t>(static_cast<size_t>(workers), count);
  std::vector<std::thread> threads;
  try {
    threads.reserve(threadCount);
    while (threads.size() < threadCount) threads.push_back(startThread(takeJobs));
  } catch (const std::exception&) {
    // Out of threads (or of memory for one): the jobs go to those that started.
  }
  if (threads.empty()) return runHere();
  for (size_t i = 0; i < count; ++i) {
    starting(i);
    std::optional<std::string> result;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return results[i].has_value(); });
      result = std::move(*results[i]);
    }
    report(i, result);
  }
  for (std::thread& t : threads) t.join();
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
    if (std::fflush(io.out) != 0 || std::ferror(io.out)) {
      Line(io.err, std::string("cannot write the ") + (options.help ? "help text" : "version") +
                       ": " + std::strerror(errno));
      return kBrushAlphaFailed;
    }
    return kBrushAlphaOk;
  }

  std::error_code ec;
  const fs::path output = Utf8Path(options.output);
  const bool toFolder = options.outputIsFolder || fs::is_directory(output, ec);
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
  for (const BrushAlphaJob& job : jobs) planned.push_back(ResolvedPath(job.output));
  const bool showProgress = io.progress && jobs.size() > 1;
  std::vector<std::string> failed;
  size_t written = 0;
  const auto clearProgress = [&] {
    if (showProgress) std::fputs("\r\x1b[K", io.err);
  };
  const int32_t cores = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  const int32_t workers =
      std::min<int32_t>(options.jobs > 0 ? options.jobs : cores, static_cast<int32_t>(jobs.size()));
  const uint64_t unknownWeight = kBatchMemoryBudget;  // a picture of unknown size runs alone
  RunInOrder(
      jobs.size(), workers, kBatchMemoryBudget,
      [&](size_t i) {
        const std::optional<uint64_t> pixels = PixelsAtMost(jobs[i].input, io.readHead);
        if (!pixels || *pixels > unknownWeight / kBatchBytesPerPixel) return unknownWeight;
        return *pixels * kBatchBytesPerPixel;
      },
      // Pictures that run beside others share the cores: each one's pipeline runs serially.
      [&](size_t i, bool alone) {
        return RunBrushAlphaJob(jobs[i], options.settings, io, alone ? 0 : 1, options.name,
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
    Line(io.err, "wrote " + std::to_string(written) + " of " + std::to_string(jobs.size()) +
                     " pictures into " + Quoted(options.output));
    if (!failed.empty()) {
      std::string names;
      for (const std::string& f : failed) names += (names.empty() ? "" : ", ") + Quoted(f);
      Line(io.err, "failed: " + names);
    }
  }
  return failed.empty() ? kBrushAlphaOk : kBrushAlphaFailed;
}

}  // namespace bt
