// brush-alpha: the alpha engine over picture files (see brush_alpha_options.h for the
// command line).
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "apps/brush_alpha_tool.h"
#include "engine/worker_pool.h"
#include "platform/posix/picture_files.h"
#include "platform/posix/process_cores.h"
#include "platform/posix/read_file.h"

int main(int argc, char** argv) {
  // Must come before RunBrushAlpha, which reads AvailableCores for the number of jobs when -j is
  // not given.
  bt::SetAvailableCores(bt::ProcessCores());
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    bt::BrushAlphaIo io{bt::PosixBrushFileIo(), bt::ReadPictureFilePart, stdout, stderr,
                        ::isatty(STDERR_FILENO) != 0};
    // Left empty, pictures would go through files.savePicture and --compression would have no
    // effect.
    io.savePng = bt::SavePng;
    return bt::RunBrushAlpha(args, io);
  } catch (const std::exception& e) {
    // Most failures of a single picture come back from RunBrushAlphaJob as text; this takes what
    // is thrown around it.
    std::fprintf(stderr, "brush-alpha: %s\n", e.what());
    return bt::kBrushAlphaFailed;
  }
}
