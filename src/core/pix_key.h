// The scrambling of .PIX program files. The 16-bit key of a file comes from
// its length: (length AND mask) XOR constant. Each little-endian word w of
// the plain text is stored as (w - 1) XOR key; an odd last byte is stored
// as it is. The mask and constant can be replaced by the setting
// LECTERN_PIX_KEY=MASK:CONST (hexadecimal) for files made with other values.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lectern {

struct PixKey {
    uint16_t mask = 0x7FF3;
    uint16_t constant = 0xB5A9;

    uint16_t key_for_length(uint32_t length) const { return uint16_t((length & mask) ^ constant); }
};

// The key in force: the built-in one, or LECTERN_PIX_KEY when it is set and
// well formed. `error` receives a message when the setting is malformed.
PixKey pix_key_from_environment(std::string* error = nullptr);
std::optional<PixKey> parse_pix_key(const std::string& setting);

// A program text saved with LF line ends alone (and no CR anywhere) gets CR
// LF pairs: the statement loop takes the byte after a line's end as part of
// it, so such a text would lose the first character of every line. True
// when the text was changed.
bool use_dos_line_ends(std::vector<uint8_t>& text);

void unscramble(uint8_t* bytes, uint32_t length, const PixKey& key);
void scramble(uint8_t* bytes, uint32_t length, const PixKey& key);

}  // namespace lectern
