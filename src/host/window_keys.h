// SDL keyboard events as PC key words. Keys that type no text (Enter, Esc,
// Backspace, Tab, cursor and function keys) and Ctrl or Alt combinations
// come from the key-down event; characters come from text input, so that
// the user's keyboard layout and compose keys work.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

namespace lectern {

// The keys of the window itself, as DOS emulators have them: the keyboards
// the lessons were written for had no F11, F12 or Pause for a lesson to
// read, and Alt+Enter is the emulators' full-screen key.
enum class WindowControl { none, toggle_fullscreen, screenshot, pause };
WindowControl window_control(SDL_Scancode scancode, uint16_t modifiers);

// The key word of a key-down event, or nullopt when the key's character
// will arrive as text input instead.
std::optional<uint16_t> window_key_word(SDL_Scancode scancode, SDL_Keycode sym, uint16_t modifiers);
// True when a key-down with these modifiers is an Alt or Ctrl combination,
// whose text (if SDL sends any) must not be typed as well.
bool is_combination(uint16_t modifiers);
// The key words of UTF-8 text input (code page 437; characters it lacks
// are dropped).
std::vector<uint16_t> text_key_words(const char* utf8);

}  // namespace lectern
