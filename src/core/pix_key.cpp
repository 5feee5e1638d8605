/*
 * Parses a MASK:CONST key setting, reads it from the environment, applies or removes the word-wise
 * scrambling, and converts LF-only text to CR LF. For the same key and length, unscramble undoes
 * scramble: scramble subtracts 1 and then XORs, and unscramble XORs and then adds 1, both modulo
 * 65536.
 */
#include "core/pix_key.h"

#include <cstdlib>

namespace lectern {

std::optional<PixKey> parse_pix_key(const std::string& setting) {
    auto colon = setting.find(':');
    // A colon at either end is rejected, so "7FF3:" and ":B5A9" give nullopt.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= setting.size()) return std::nullopt;
    auto parse_hex = [](const std::string& text) -> std::optional<uint16_t> {
        // At most four hex digits, so the value fits in 16 bits; the end check rejects anything
        // strtoul stops at.
        if (text.empty() || text.size() > 4) return std::nullopt;
        char* end = nullptr;
        unsigned long value = std::strtoul(text.c_str(), &end, 16);
        if (*end != '\0') return std::nullopt;
        return uint16_t(value);
    };
    auto mask = parse_hex(setting.substr(0, colon));
    auto constant = parse_hex(setting.substr(colon + 1));
    if (!mask || !constant) return std::nullopt;
    return PixKey{*mask, *constant};
}

PixKey pix_key_from_environment(std::string* error) {
    const char* setting = std::getenv("LECTERN_PIX_KEY");
    // An unset or empty setting gives the built-in key silently; a malformed one gives it too,
    // plus an error message.
    if (!setting || !*setting) return PixKey{};
    if (auto key = parse_pix_key(setting)) return *key;
    if (error) *error = "lectern: LECTERN_PIX_KEY must be MASK:CONST in hexadecimal";
    return PixKey{};
}

void unscramble(uint8_t* bytes, uint32_t length, const PixKey& key) {
    if (length < 2) return;
    // The key comes from the whole length, an odd last byte included. For length 10 the mask
    // leaves 2, and 2 XOR 0xB5A9 gives 0xB5AB.
    uint16_t k = key.key_for_length(length);
    // The loop stops before an odd last byte, which stays as it is.
    for (uint32_t i = 0; i + 1 < length; i += 2) {
        uint16_t word = uint16_t(bytes[i] | (bytes[i + 1] << 8));
        word = uint16_t((word ^ k) + 1);
        bytes[i] = uint8_t(word);
        bytes[i + 1] = uint8_t(word >> 8);
    }
}

void scramble(uint8_t* bytes, uint32_t length, const PixKey& key) {
    if (length < 2) return;
    uint16_t k = key.key_for_length(length);
    for (uint32_t i = 0; i + 1 < length; i += 2) {
        uint16_t word = uint16_t(bytes[i] | (bytes[i + 1] << 8));
        word = uint16_t((word - 1) ^ k);
        bytes[i] = uint8_t(word);
        bytes[i + 1] = uint8_t(word >> 8);
    }
}

bool use_dos_line_ends(std::vector<uint8_t>& text) {
    bool line_feed = false;
    for (uint8_t c : text) {
        // A single CR anywhere leaves the text untouched, as does text with no LF at all.
        if (c == '\r') return false;
        if (c == '\n') line_feed = true;
    }
    if (!line_feed) return false;
    std::vector<uint8_t> dos;
    dos.reserve(text.size() + text.size() / 16);
    for (uint8_t c : text) {
        // A CR goes before each LF, so "a\nb" becomes "a\r\nb".
        if (c == '\n') dos.push_back('\r');
        dos.push_back(c);
    }
    text.swap(dos);
    return true;
}

}  // namespace lectern
