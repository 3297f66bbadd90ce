#include "apps/brush_alpha_tool.h"

#include <filesystem>
#include <map>
#include <new>

#include "apps/version_text.h"
#include "automation/automation_error.h"
#include "engine/engine.h"
#include "engine/grid.h"

namespace bt {
namespace {

namespace fs = std::filesystem;

void Line(std::FILE* f, const std::string& text) {
  std::fputs(("brush-alpha: " + text + "\n").c_str(), f);
  std::fflush(f);
}

}  // namespace

Picture ApplyBrushAlpha(const Picture& image, const BrushAlphaSettings& settings) {
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    throw AutomationError(kErrInvalidCall, "Invalid procedure call or argument: a picture of " +
                                               std::to_string(image.width) + " x " +
                                               std::to_string(image.height) + " with " +
                                               std::to_string(image.pixels.size()) + " pixels");
  }
  // Plane entry (x, y) sits at x + y * width, the same place as the pixel in the picture.
  const int32_t brushWidth = image.width - 1;
  const int32_t brushHeight = image.height - 1;
  BrushPlane origA(brushWidth, brushHeight);
  BrushPlane brushA(brushWidth, brushHeight);
  const std::span<uint8_t> orig = origA.Data();
  for (size_t i = 0; i < image.pixels.size(); ++i)
    orig[i] = static_cast<uint8_t>(image.pixels[i] >> 24);

  EngineState state;
  state.CenterX = settings.centerX;
  state.CenterY = settings.centerY;
  // The bars count down from opaque: a level L is the bar value 255 - L.
  FixedEngineInputs inputs(255 - settings.edgeLevel, 255 - settings.centerLevel, settings.softness);
  DoTransparency(state, inputs, brushWidth, brushHeight, origA, brushA);

  Picture result = image;
  const std::span<const uint8_t> alpha = brushA.Data();
  for (size_t i = 0; i < result.pixels.size(); ++i) {
    result.pixels[i] = (result.pixels[i] & 0x00FFFFFFu) | (uint32_t{alpha[i]} << 24);
  }
  return result;
}

std::vector<BrushAlphaJob> PlanBrushAlphaJobs(const BrushAlphaOptions& options, bool toFolder) {
  std::vector<BrushAlphaJob> jobs;
  if (!toFolder) {
    for (const std::string& in : options.inputs) jobs.push_back({in, options.output});
    return jobs;
  }
  std::map<std::string, bool> taken;
  for (const std::string& in : options.inputs) {
    fs::path name = fs::path(in).filename();
    name.replace_extension(".png");
    std::string out = (fs::path(options.output) / name).lexically_normal().string();
    if (taken[out]) out.clear();
    if (!out.empty()) taken[out] = true;
    jobs.push_back({in, std::move(out)});
  }
  return jobs;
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
    std::fflush(io.out);
    return kBrushAlphaOk;
  }

  std::error_code ec;
  const bool toFolder = options.outputIsFolder || fs::is_directory(options.output, ec);
  if (toFolder && !fs::is_directory(options.output, ec)) {
    fs::path named(options.output);  // "x/" names x
    if (!named.has_filename()) named = named.parent_path();
    Line(io.err, "output folder " + options.output +
                     (fs::exists(named, ec) ? " is not a folder" : " does not exist"));
    return kBrushAlphaFailed;
  }

  const std::vector<BrushAlphaJob> jobs = PlanBrushAlphaJobs(options, toFolder);
  const bool showProgress = io.progress && jobs.size() > 1;
  std::vector<std::string> failed;
  size_t written = 0;
  const auto clearProgress = [&] {
    if (showProgress) std::fputs("\r\x1b[K", io.err);
  };
  for (size_t i = 0; i < jobs.size(); ++i) {
    const BrushAlphaJob& job = jobs[i];
    if (showProgress) {
      const std::string line = "\r\x1b[K[" + std::to_string(i + 1) + "/" +
                               std::to_string(jobs.size()) + "] " +
                               fs::path(job.input).filename().string();
      std::fputs(line.c_str(), io.err);
      std::fflush(io.err);
    }
    std::string error;
    if (job.output.empty()) {
      error = job.input + ": its output name is that of an earlier input";
    } else {
      try {
        io.save(job.output, ApplyBrushAlpha(io.loader.Load(job.input), options.settings));
        ++written;
      } catch (const AutomationError& e) {
        error = e.Description();
      } catch (const std::bad_alloc&) {
        error = job.input + ": not enough memory";
      } catch (const std::exception& e) {
        error = job.input + ": " + e.what();
      }
    }
    if (!error.empty()) {
      clearProgress();
      Line(io.err, error);
      failed.push_back(job.input);
    }
  }
  clearProgress();
  if (toFolder) {
    Line(io.err, "wrote " + std::to_string(written) + " of " + std::to_string(jobs.size()) +
                     " pictures into " + options.output);
    if (!failed.empty()) {
      std::string names;
      for (const std::string& f : failed) names += (names.empty() ? "" : ", ") + f;
      Line(io.err, "failed: " + names);
    }
  }
  return failed.empty() ? kBrushAlphaOk : kBrushAlphaFailed;
}

}  // namespace bt
