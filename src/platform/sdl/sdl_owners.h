#pragma once
// Move-only owners of SDL resources: one alias per kind, each releasing its handle with the
// matching SDL call. Used only inside the SDL platform layer's sources.
//
//   SurfacePtr s(TTF_RenderUTF8_Blended(font.get(), "Softness", colour));
//   if (!s) throw ...;   // SDL_GetError() says why

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>

namespace bt::sdl {

template <typename T, void (*Release)(T*)>
struct Releaser {
  void operator()(T* p) const {
    if (p) Release(p);
  }
};

using WindowPtr = std::unique_ptr<SDL_Window, Releaser<SDL_Window, SDL_DestroyWindow>>;
using RendererPtr = std::unique_ptr<SDL_Renderer, Releaser<SDL_Renderer, SDL_DestroyRenderer>>;
using TexturePtr = std::unique_ptr<SDL_Texture, Releaser<SDL_Texture, SDL_DestroyTexture>>;
using SurfacePtr = std::unique_ptr<SDL_Surface, Releaser<SDL_Surface, SDL_FreeSurface>>;
using CursorPtr = std::unique_ptr<SDL_Cursor, Releaser<SDL_Cursor, SDL_FreeCursor>>;
using FontPtr = std::unique_ptr<TTF_Font, Releaser<TTF_Font, TTF_CloseFont>>;

// One reference to an SDL subsystem (SDL counts SDL_InitSubSystem calls itself).
class SubsystemRef {
 public:
  SubsystemRef() = default;
  explicit SubsystemRef(Uint32 flags) : flags_(SDL_InitSubSystem(flags) == 0 ? flags : 0) {}
  ~SubsystemRef() {
    if (flags_) SDL_QuitSubSystem(flags_);
  }
  SubsystemRef(SubsystemRef&& o) noexcept : flags_(o.flags_) { o.flags_ = 0; }
  SubsystemRef& operator=(SubsystemRef&& o) noexcept {
    if (this != &o) {
      if (flags_) SDL_QuitSubSystem(flags_);
      flags_ = o.flags_;
      o.flags_ = 0;
    }
    return *this;
  }
  bool Ok() const { return flags_ != 0; }

 private:
  Uint32 flags_ = 0;
};

// One reference to SDL_ttf (TTF_Init and TTF_Quit are counted by the library).
class TtfRef {
 public:
  TtfRef() : ok_(TTF_Init() == 0) {}
  ~TtfRef() {
    if (ok_) TTF_Quit();
  }
  TtfRef(TtfRef&& o) noexcept : ok_(o.ok_) { o.ok_ = false; }
  TtfRef& operator=(TtfRef&&) = delete;
  TtfRef(const TtfRef&) = delete;
  bool Ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace bt::sdl
