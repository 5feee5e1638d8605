// SDL2, opened the first time a window or the sound device is wanted, so
// that a headless or terminal run starts without mapping SDL and the forty
// libraries it brings (most of a run's start-up time otherwise).
#pragma once
#if LECTERN_HAVE_SDL2
#include <SDL.h>
#include <SDL_syswm.h>

namespace lectern {

#define LECTERN_SDL_FUNCTIONS(X)                                                                              \
    X(CloseAudioDevice) X(CreateRenderer) X(CreateTexture) X(CreateWindow) X(DestroyRenderer)                 \
    X(DestroyTexture) X(DestroyWindow) X(FlushEvents) X(GetDisplayUsableBounds) X(GetError)                   \
    X(GetRendererOutputSize) X(GetWindowFlags) X(InitSubSystem) X(LockAudioDevice) X(OpenAudioDevice)         \
    X(PauseAudioDevice) X(PollEvent) X(Quit) X(QuitSubSystem) X(RenderClear) X(RenderCopy) X(RenderFillRect)  \
    X(RenderPresent) X(SetHint) X(SetRenderDrawColor) X(SetRenderTarget) X(SetTextureScaleMode)               \
    X(SetWindowFullscreen) X(SetWindowMinimumSize) X(SetWindowTitle) X(StartTextInput) X(UnlockAudioDevice)   \
    X(UpdateTexture) X(WaitEvent) X(WaitEventTimeout) X(GetDisplayBounds) X(GetWindowDisplayIndex)            \
    X(GetWindowPosition) X(GetWindowSize) X(GetWindowWMInfo) X(SetWindowBordered) X(SetWindowPosition)       \
    X(SetWindowSize)

struct SdlApi {
#define LECTERN_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    LECTERN_SDL_FUNCTIONS(LECTERN_SDL_POINTER)
#undef LECTERN_SDL_POINTER
};

// The library's functions, or null when it cannot be opened (then there is
// no window and no sound device, as in a build without SDL).
const SdlApi* sdl_api();
// For code that has already seen sdl_api() succeed.
inline const SdlApi& sdl() { return *sdl_api(); }

}  // namespace lectern
#endif
