#pragma once
// brush-alpha's work: the alpha engine applied to picture files.
//
//   SdlPictureLoader loader;
//   BrushAlphaIo io{loader, SavePng, stdout, stderr, isatty(2) != 0};
//   return RunBrushAlpha(args, io);   // 0 all written, 1 some failed, 2 bad command line
//
// A picture of w x h pixels is one brush of width w - 1 and height h - 1: its alpha channel
// is the plane as fetched (OrigA), the engine's new plane becomes the alpha channel of the
// output and the colour channels pass through untouched.

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "apps/brush_alpha_options.h"
#include "ui/toolkit/picture.h"

namespace bt {

inline constexpr int kBrushAlphaOk = 0;
inline constexpr int kBrushAlphaFailed = 1;
inline constexpr int kBrushAlphaUsage = 2;

// The picture with its alpha replaced by the engine's result for these settings. Throws
// AutomationError 5 for a picture without pixels or whose pixel count does not match its size.
Picture ApplyBrushAlpha(const Picture& image, const BrushAlphaSettings& settings);

struct BrushAlphaJob {
  std::string input;
  std::string output;
  bool operator==(const BrushAlphaJob&) const = default;
};

// Where each input goes: with a folder, the input's file name with its extension replaced
// by .png inside it; otherwise the single output as given. Names only, no files touched.
std::vector<BrushAlphaJob> PlanBrushAlphaJobs(const BrushAlphaOptions& options, bool toFolder);

// The file a path stands for once every symlink on the way is followed (the folder's and
// the file's own, which a save replaces through): two names of one file give the same result.
// Parts that do not exist yet are kept as written.
std::string ResolvedPath(const std::string& path);

// Why these jobs cannot run together, as one line naming both jobs, or nothing: two jobs
// would write one file, or a job would write a file that another job reads (its own input
// is fine). Checked on resolved paths, before anything is written.
std::optional<std::string> FindBrushAlphaConflict(std::span<const BrushAlphaJob> jobs);

struct BrushAlphaIo {
  PictureLoader& loader;
  std::function<void(const std::string& path, const Picture& picture)> save;
  std::FILE* out;  // --help
  std::FILE* err;  // errors, progress and the summary
  bool progress;   // err is a terminal: show "[3/10] name.png" on one line as it goes
};

// One picture: loaded, given its new alpha and saved. Returns the error line for a failure,
// or nothing. Uses only io.loader and io.save, so it prints nothing itself.
std::optional<std::string> RunBrushAlphaJob(const BrushAlphaJob& job,
                                            const BrushAlphaSettings& settings, BrushAlphaIo& io);

// The whole program; args are the arguments after its name.
int RunBrushAlpha(std::span<const std::string> args, BrushAlphaIo& io);

}  // namespace bt
