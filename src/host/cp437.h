// Code page 437, the character set of the IBM PC's display adapters, as
// Unicode: the glyph a PC shows for each of the 256 codes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace lectern {

// The Unicode code point a PC shows for `code`; code 0 shows as a blank.
char32_t cp437_to_unicode(uint8_t code);
// The same glyph as UTF-8 appended to `out`.
void append_cp437_utf8(std::string& out, uint8_t code);
// The code whose glyph is `code_point`, if code page 437 has one.
std::optional<uint8_t> unicode_to_cp437(char32_t code_point);

}  // namespace lectern
