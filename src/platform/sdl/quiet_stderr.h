#pragma once
// QuietStderr: standard error sent to /dev/null for the life of a scope.
//
// The image codecs under SDL2_image print their own complaints ("libpng error: IDAT:
// incorrect data check", "libpng warning: iCCP: ...") to standard error before SDL_image
// reports the failure, which the program then says in its own words. Decoding under this
// guard keeps that report the one line the user sees.
//
//   { QuietStderr quiet; picture = loader.Load(path); }
//
// QuietPictureLoader applies it to every Load of another loader.

#include "ui/toolkit/picture.h"

namespace bt {

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;  // a duplicate of the real standard error, restored at the end
};

class QuietPictureLoader : public PictureLoader {
 public:
  explicit QuietPictureLoader(PictureLoader& inner) : inner_(inner) {}
  Picture Load(const std::string& path) override {
    QuietStderr quiet;
    return inner_.Load(path);
  }

 private:
  PictureLoader& inner_;
};

}  // namespace bt
