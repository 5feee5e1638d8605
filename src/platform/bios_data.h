// Offsets of the BIOS data area (segment 0040) that the virtual PC keeps
// true, so a program that peeks them sees what a PC would show.
#pragma once
#include <cstdint>

namespace lectern::bda {

constexpr uint16_t kSegment = 0x0040;
constexpr uint16_t kSerialPorts = 0x00;     // 4 words: base ports of COM1-COM4, 0 if none
constexpr uint16_t kEquipment = 0x10;       // word; bits 4-5 initial video mode
constexpr uint16_t kMemoryKb = 0x13;        // word
constexpr uint16_t kKeyboardFlags = 0x17;   // byte
constexpr uint16_t kKeyboardHead = 0x1A;    // word, offset within segment 0040
constexpr uint16_t kKeyboardTail = 0x1C;    // word
constexpr uint16_t kKeyboardBuffer = 0x1E;  // 16 words
constexpr uint16_t kVideoMode = 0x49;       // byte
constexpr uint16_t kColumns = 0x4A;         // word
constexpr uint16_t kPageSize = 0x4C;        // word, bytes
constexpr uint16_t kPageStart = 0x4E;       // word, offset of the displayed page
constexpr uint16_t kCursorPositions = 0x50; // 8 words: column low, row high
constexpr uint16_t kCursorType = 0x60;      // word: end line low, start line high
constexpr uint16_t kActivePage = 0x62;      // byte
constexpr uint16_t kCrtcPort = 0x63;        // word
constexpr uint16_t kModeControl = 0x65;     // byte
constexpr uint16_t kPalette = 0x66;         // byte (CGA colour select register)
constexpr uint16_t kTickCount = 0x6C;       // dword
constexpr uint16_t kMidnight = 0x70;        // byte
constexpr uint16_t kKeyboardStart = 0x80;   // word
constexpr uint16_t kKeyboardEnd = 0x82;     // word
constexpr uint16_t kRows = 0x84;            // byte: rows - 1
constexpr uint16_t kCharHeight = 0x85;      // word

}  // namespace lectern::bda
