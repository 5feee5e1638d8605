// The DOS services the interpreter relies on: files by handle (with DOS
// names mapped onto a case-sensitive host), memory blocks in the arena,
// printer, date, environment and standard output.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/dos_disk.h"
#include "platform/memory.h"

namespace lectern {

class Host;

// read_write_create opens for reading and writing, creating a missing file
// without truncating an existing one. append creates a missing file and
// puts every write at its end, whole or not at all: a write that cannot be
// completed (a full disk) leaves the file as it was before it.
enum class OpenMode { read, write, read_write, read_write_create, append };

class Dos {
  public:
    // The arena of DOS memory blocks runs from arena_start up to arena_end
    // (paragraphs).
    Dos(Memory& memory, uint16_t arena_start, uint16_t arena_end);
    ~Dos();

    // --- names ---
    // Host path for a DOS file name, inside the lesson's disk (see
    // DosDisk); empty, which opens nothing, for a name that leads outside.
    // The user's own paths (allow_user_path) map to themselves.
    std::string map_name(const std::string& dos_name) const;
    DosDisk& disk() { return disk_; }
    bool exists(const std::string& dos_name) const;  // files only
    // PRN, LPT1, AUX, COM1 and NUL, in any directory and with any extension,
    // are devices rather than files.
    static bool is_device(const std::string& dos_name);

    // --- files by handle (handles are small non-negative numbers; -1 fails) ---
    int open(const std::string& dos_name, OpenMode mode);
    int create(const std::string& dos_name);  // create or truncate, read/write
    // Read/write between a handle and the virtual PC's memory; return the
    // count transferred (0 on error for read; short count on error for write).
    uint32_t read(int handle, uint16_t segment, uint16_t offset, uint32_t count);
    uint32_t write(int handle, uint16_t segment, uint16_t offset, uint32_t count);
    // Host-memory forms for services that work on host buffers.
    uint32_t read_bytes(int handle, uint8_t* dest, uint32_t count);
    uint32_t write_bytes(int handle, const uint8_t* src, uint32_t count);
    // Seek from the start (whence 0), current (1) or end (2); returns the new
    // position or -1.
    int64_t seek(int handle, int64_t offset, int whence);
    int64_t size(int handle);
    void close(int handle);

    // --- command processor ---
    // Runs a command line through the program named by COMSPEC with "/c",
    // or through the host shell when COMSPEC is not set, and waits for it to
    // end. The child shares standard input, output and error. False when it
    // could not be started, and always until the user allows commands: a
    // lesson from elsewhere could otherwise run anything as the user.
    bool run_command(const std::string& command_line);
    void allow_commands() { commands_allowed_ = true; }
    bool commands_allowed() const { return commands_allowed_; }

    // --- memory blocks (function 0x48 / 0x49) ---
    // Each block is preceded by a one-paragraph header, as DOS keeps its
    // memory control blocks, so a block of n paragraphs takes n + 1 of the
    // arena. A count of 0 gives a valid, empty block.
    uint16_t allocate_paragraphs(uint16_t count);  // 0 when refused
    void free_paragraphs(uint16_t segment);        // unknown segments are ignored
    uint16_t largest_free() const;                 // the largest count that would succeed
    // Bytes of the block at `segment`; 0 when no block starts there (never
    // given, or released).
    uint32_t block_bytes(uint16_t segment) const;

    // --- devices and the rest ---
    void set_printer(std::FILE* printer) { printer_ = printer; }
    void printer_output(uint8_t code);  // function 0x05
    void set_serial_output(std::FILE* out) { serial_ = out; }
    std::optional<std::string> environment(const char* name) const;

  private:
    struct File;
    Memory& memory_;
    uint16_t arena_start_, arena_end_;
    std::map<uint16_t, uint16_t> blocks_;  // segment -> paragraphs
    std::map<int, File*> files_;           // handles from 5 up: 0-4 are the standard handles on DOS
    int add_file(File* file);
    File* file(int handle) const;
    std::FILE* printer_ = nullptr;
    std::FILE* serial_ = nullptr;
    DosDisk disk_;
    bool commands_allowed_ = false;
};

}  // namespace lectern
