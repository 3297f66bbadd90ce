// brush-alpha.exe: the alpha engine over picture files (see brush_alpha_options.h for the
// command line), with the system's picture codecs (WIC). Arguments are taken as Unicode and
// passed on as UTF-8.
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/brush_alpha_tool.h"
#include "engine/worker_pool.h"
#include "platform/win32/com_client.h"
#include "platform/win32/process_cores.h"
#include "platform/win32/safe_file.h"
#include "platform/win32/utf16.h"
#include "platform/win32/wic_picture_io.h"

namespace {

// A batch works on several pictures at once, each thread entering COM on its first picture.
void EnterComOnThisThread() {
  thread_local bt::ComApartment apartment;
}

bt::Picture LoadOnThisThread(const std::string& path) {
  EnterComOnThisThread();
  return bt::LoadPicture(path);
}

void SaveOnThisThread(const std::string& path, const bt::Picture& picture,
                      const bt::WriteCheck& check, bt::PngCompression compression) {
  EnterComOnThisThread();
  bt::SavePng(path, picture, check, compression);
}

// NTFS takes two names as one file when their UTF-16 units upper-case alike, by a fixed
// table of simple case mappings (no locale, no change of length): the invariant upper case.
std::string UpperCaseName(const std::string& name) {
  std::wstring wide = bt::Utf8ToWide(name);
  if (wide.empty()) return name;
  const int length = static_cast<int>(wide.size());
  std::wstring upper(wide.size(), L'\0');
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), length, upper.data(),
                    length, nullptr, nullptr, 0) != length) {
    throw std::runtime_error("cannot compare the file names: error " +
                             std::to_string(GetLastError()));
  }
  return bt::WideToUtf8(upper);
}

}  // namespace

int main() {
  bt::SetAvailableCores(bt::ProcessCores());
  try {
    bt::ComApartment apartment;
    int argc = 0;
    std::unique_ptr<LPWSTR, decltype(&LocalFree)> argv(CommandLineToArgvW(GetCommandLineW(), &argc),
                                                       &LocalFree);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
      // "/?" asks for the help, as with Windows' own tools; no file name holds a '?'.
      const std::string arg = bt::WideToUtf8(argv.get()[i]);
      args.push_back(arg == "/?" ? "--help" : arg);
    }
    const auto saveAtDefault = [](const std::string& path, const bt::Picture& picture,
                                  const bt::WriteCheck& check) {
      SaveOnThisThread(path, picture, check, bt::PngCompression::kBalanced);
    };
    bt::BrushAlphaIo io{{bt::ReadPictureFile, LoadOnThisThread, saveAtDefault, bt::ReplaceFile},
                        bt::ReadPictureFilePart,
                        stdout,
                        stderr,
                        _isatty(_fileno(stderr)) != 0,
                        UpperCaseName,
                        SaveOnThisThread};
    return bt::RunBrushAlpha(args, io);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brush-alpha: %s\n", e.what());
    return bt::kBrushAlphaFailed;
  }
}
