#pragma once
// brush-alpha's work: the alpha engine applied to picture and brush files.
//
//   BrushAlphaIo io{PosixBrushFileIo(), ReadPictureFilePart, stdout, stderr, isatty(2) != 0};
//   return RunBrushAlpha(args, io);   // 0 all written, 1 some failed, 2 bad command line
//
// A picture of w x h pixels is one brush of width w - 1 and height h - 1: its alpha channel
// is the plane as fetched (OrigA), the engine's new plane becomes the alpha channel of the
// output and the colour channels pass through untouched. A GIMP brush (.gbr) is that
// picture, and each brush of a pipe (.gih) is processed on its own with the same settings;
// brush files are written back in their own format with only the alpha (a grey brush's
// mask) new (see formats/brush_file.h).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apps/brush_alpha_options.h"
#include "formats/brush_file.h"
#include "paths/file_names.h"  // ResolvedPath
#include "runs/brush_alpha.h"  // ApplyBrushAlpha
#include "runs/run_in_order.h"

namespace bt {

inline constexpr int kBrushAlphaOk = 0;
inline constexpr int kBrushAlphaFailed = 1;
inline constexpr int kBrushAlphaUsage = 2;

struct BrushAlphaJob {
  BrushAlphaJob(std::string in, std::string out)
      : input(std::move(in)),
        output(std::move(out)),
        inputKind(BrushFileKindOf(input)),
        outputKind(BrushFileKindOf(output)) {}
  std::string input;
  std::string output;
  BrushFileKind inputKind;  // by the names, worked out once for the whole job
  BrushFileKind outputKind;
  bool operator==(const BrushAlphaJob&) const = default;
};

// Where each input goes: with a folder, the input's file name inside it, a picture's
// extension replaced by .png and a brush file's (.gbr, .gih, .vbr) kept; otherwise the
// single output as given. Names only, no files touched.
std::vector<BrushAlphaJob> PlanBrushAlphaJobs(const BrushAlphaOptions& options, bool toFolder);

// How the file system compares names: two names are one file when their folds are equal.
// Empty: byte for byte. Windows hands in its case fold.
using NameFold = std::function<std::string(const std::string& name)>;

// Why these jobs cannot run together, as one line naming both jobs, or nothing: two jobs
// would write one file, or a job would write a file that another job reads (its own input
// is fine). Checked on resolved paths, compared through `fold`, before anything is written.
std::optional<std::string> FindBrushAlphaConflict(std::span<const BrushAlphaJob> jobs,
                                                  const NameFold& fold);

// `size` bytes of a file from `offset` (fewer, or none, at its end), read as
// BrushFileIo::readFile reads.
using FilePartReader =
    std::function<std::vector<uint8_t>(const std::string& path, uint64_t offset, size_t size)>;

struct BrushAlphaIo {
  BrushFileIo files;        // reads, pictures loaded, pictures saved as PNG, brush files written
  FilePartReader readPart;  // a picture's first bytes, a brush file's headers: to weigh a job
  std::FILE* out;           // --help
  std::FILE* err;           // errors, progress and the summary
  bool progress;            // err is a terminal: show "[3/10] name.png" on one line as it goes
  NameFold foldName = {};   // how the file system compares names (see FindBrushAlphaConflict)
  // The platform's PNG save at a compression: RunBrushAlpha saves pictures through it, at
  // --compression, in place of files.savePicture. Empty: files.savePicture is used as it is.
  std::function<void(const std::string& path, const Picture& picture, const WriteCheck& check,
                     PngCompression compression)>
      savePng = {};
};

// One input: loaded, given its new alpha and saved in the format the output's name gives
// (every brush of a .gih, which is written only to a .gih). Returns the error line for a
// failure, or nothing. With a name, a brush output is given it (SetBrushFileName; from a
// picture, in place of the output file's name), and a picture output is refused. Uses only
// io.files, so it prints nothing itself; several jobs may run at once when those may be
// called from several threads. plannedOutput is ResolvedPath(job.output) when the run was
// planned (empty: as the job starts); the save is refused when the output leads elsewhere
// before it is made or just before the file is replaced (a link planted meanwhile), and the
// file there is untouched.
std::optional<std::string> RunBrushAlphaJob(const BrushAlphaJob& job,
                                            const BrushAlphaSettings& settings, BrushAlphaIo& io,
                                            int32_t engineThreads = 0,
                                            const std::optional<std::string>& name = std::nullopt,
                                            const std::string& plannedOutput = {});

// What the jobs in flight may hold at once; a pixel of a picture, or of the largest brush of a
// brush file, is counted as kBatchBytesPerPixel (the decoded picture, which becomes the
// result, the engine's planes and ramps, and its encoding), and a brush file of F bytes and n
// brushes as 2F + n * kBatchBytesPerBrush beside that (its bytes, again while a rename or a version
// 1 brush moves them, and where each brush starts; its brushes are run one after another).
inline constexpr uint64_t kBatchBytesPerPixel = 10;
inline constexpr uint64_t kBatchBytesPerBrush = 8;

// At most how many bytes the job holds, as above, from what is cheap to learn, through
// readPart: for a picture, the size its header declares (PicturePixelsAtMost); for a .gbr or
// .gih, its headers (ReadBrushFileShape). Nothing for a header that does not tell and for a
// file that cannot be read.
std::optional<uint64_t> JobBytesAtMost(const BrushAlphaJob& job, const FilePartReader& readPart);

inline constexpr uint64_t kBatchMemoryBudget =
    (sizeof(void*) == 4 ? uint64_t{512} : uint64_t{2048}) * 1024 * 1024;

// The whole program; args are the arguments after its name.
int RunBrushAlpha(std::span<const std::string> args, BrushAlphaIo& io);

}  // namespace bt
