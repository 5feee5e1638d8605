// Browser keyboard events as PC key words, for the web page's host. The
// page hands over KeyboardEvent.key and .code with the modifiers held; keys
// that name no PC key, and the browser's own shortcuts (reload, new tab,
// zoom, history, developer tools, full screen), stay the browser's.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace lectern {

enum WebModifier : unsigned { kWebShift = 1, kWebCtrl = 2, kWebAlt = 4, kWebMeta = 8 };

// The key word of a key-down event; nullopt when the lesson does not get
// the key (the page then lets the browser act on it).
std::optional<uint16_t> web_key_word(std::string_view key, std::string_view code, unsigned modifiers);

}  // namespace lectern
