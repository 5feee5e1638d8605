/*
 * Gives the virtual PC DOS services on a POSIX host. Each handle maps to an owned File record:
 * either a host descriptor or a device (NUL, printer, serial) recognised by base name. Names reach
 * the host through DosDisk. Transfers to and from the PC's memory copy through a host buffer.
 * Commands run as a spawned child that the parent waits for. Memory blocks are kept in a
 * segment-ordered map and placed first-fit, each with a header paragraph.
 */
#include "platform/dos.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

// The host environment, passed unchanged to spawned commands.
extern char** environ;

namespace lectern {

namespace {

enum class Device { none, nul, printer, serial };

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// DOS recognises a device by the base name alone: the directory and any
// extension are ignored, so "C:\TMP\PRN.TXT" is still the printer.
Device device_of(const std::string& dos_name) {
    const size_t slash = dos_name.find_last_of("\\/:");
    std::string base = dos_name.substr(slash == std::string::npos ? 0 : slash + 1);
    // For example "a:lpt1 .dat" leaves "lpt1 .dat", then "lpt1 " after the cut at the dot, then
    // "LPT1" once trimmed and raised, so it names the printer.
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    std::transform(base.begin(), base.end(), base.begin(), ascii_upper);
    if (base == "NUL") return Device::nul;
    if (base == "PRN" || base == "LPT1") return Device::printer;
    if (base == "AUX" || base == "COM1") return Device::serial;
    return Device::none;
}

}  // namespace

// fd stays -1 for a device; append makes write_bytes all or nothing.
struct Dos::File {
    int fd = -1;
    Device device = Device::none;
    bool append = false;
};

Dos::Dos(Memory& memory, uint16_t arena_start, uint16_t arena_end)
    : memory_(memory), arena_start_(arena_start), arena_end_(std::max(arena_start, arena_end)) {
    // A write past the file-size limit must fail like a write to a full
    // disk, not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

// files_ owns every File record, so each is closed and deleted here.
Dos::~Dos() {
    for (auto& [handle, file] : files_) {
        if (file->fd >= 0) ::close(file->fd);
        delete file;
    }
}

// --- names ---

std::string Dos::map_name(const std::string& dos_name) const {
    // A user path bypasses the drive mapping and any inside-the-disk check.
    if (disk_.is_user_path(dos_name)) return dos_name;
    return disk_.host_path(dos_name);
}

bool Dos::exists(const std::string& dos_name) const {
    // A device name is never a file, even if a host file of that name exists.
    if (is_device(dos_name)) return false;
    struct stat info {};
    // An unmapped name maps to an empty path, which stat rejects, so it reports false.
    return ::stat(map_name(dos_name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Dos::is_device(const std::string& dos_name) { return device_of(dos_name) != Device::none; }

// --- files ---

int Dos::add_file(File* file) {
    // The lowest free number from 5: with 5 and 7 open, the next handle is 6.
    int handle = 5;
    while (files_.count(handle)) ++handle;  // DOS hands out the lowest free handle
    files_[handle] = file;
    return handle;
}

Dos::File* Dos::file(int handle) const {
    const auto found = files_.find(handle);
    return found == files_.end() ? nullptr : found->second;
}

int Dos::open(const std::string& dos_name, OpenMode mode) {
    const Device device = device_of(dos_name);
    // A device needs no host file, so the mode is ignored.
    if (device != Device::none) return add_file(new File{-1, device});
    // The user's own files outside the disk are there to be read: a lesson
    // that learnt such a name writes nothing through it.
    if (mode != OpenMode::read && disk_.is_user_path(dos_name)) return -1;
    int flags = O_RDONLY;
    if (mode == OpenMode::write) flags = O_WRONLY;
    if (mode == OpenMode::read_write) flags = O_RDWR;
    if (mode == OpenMode::read_write_create) flags = O_RDWR | O_CREAT;
    if (mode == OpenMode::append) flags = O_WRONLY | O_CREAT | O_APPEND;
    // O_CLOEXEC keeps these descriptors out of commands run by run_command. An empty mapped path
    // makes open fail, giving -1.
    const int fd = ::open(map_name(dos_name).c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat info {};
    // A directory can be opened read-only on POSIX, so it is refused here.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return add_file(new File{fd, Device::none, mode == OpenMode::append});
}

int Dos::create(const std::string& dos_name) {
    const Device device = device_of(dos_name);
    if (device != Device::none) return add_file(new File{-1, device});
    if (disk_.is_user_path(dos_name)) return -1;
    const int fd = ::open(map_name(dos_name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    return add_file(new File{fd, Device::none});
}

uint32_t Dos::read_bytes(int handle, uint8_t* dest, uint32_t count) {
    File* f = file(handle);
    // The loop gathers partial reads. It stops at end of file or on error, so the count may be
    // short.
    if (f == nullptr || f->fd < 0) return 0;  // devices give no input
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(f->fd, dest + done, count - done);
        if (n <= 0) break;
        done += uint32_t(n);
    }
    return done;
}

uint32_t Dos::write_bytes(int handle, const uint8_t* src, uint32_t count) {
    File* f = file(handle);
    if (f == nullptr) return 0;
    switch (f->device) {
        case Device::nul:
            // A device swallows the whole count, even with no stream set.
            return count;
        case Device::printer:
            if (printer_) std::fwrite(src, 1, count, printer_);
            return count;
        case Device::serial:
            if (serial_) std::fwrite(src, 1, count, serial_);
            return count;
        case Device::none:
            break;
    }
    // The old end is remembered so a short append can be undone.
    const off_t old_end = f->append ? ::lseek(f->fd, 0, SEEK_END) : 0;
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(f->fd, src + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += uint32_t(n);
    }
    if (f->append && done < count) {
        // Take back the part that was written, so the file never ends in
        // half a record.
        if (old_end >= 0 && ::ftruncate(f->fd, old_end) == 0) return 0;
    }
    return done;
}

uint32_t Dos::read(int handle, uint16_t segment, uint16_t offset, uint32_t count) {
    std::vector<uint8_t> buffer(count);
    const uint32_t done = read_bytes(handle, buffer.data(), count);
    // Only the bytes actually read reach the PC's memory.
    memory_.write_block(segment, offset, buffer.data(), done);
    return done;
}

uint32_t Dos::write(int handle, uint16_t segment, uint16_t offset, uint32_t count) {
    std::vector<uint8_t> buffer(count);
    memory_.read_block(segment, offset, buffer.data(), count);
    return write_bytes(handle, buffer.data(), count);
}

int64_t Dos::seek(int handle, int64_t offset, int whence) {
    File* f = file(handle);
    if (f == nullptr || whence < 0 || whence > 2) return -1;
    // A device seeks nowhere, always to position 0.
    if (f->fd < 0) return 0;
    // DOS's 0, 1 and 2 are mapped to the host constants rather than assumed equal.
    const int host_whence = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(f->fd, off_t(offset), host_whence);
    return position < 0 ? -1 : int64_t(position);
}

int64_t Dos::size(int handle) {
    File* f = file(handle);
    if (f == nullptr) return -1;
    if (f->fd < 0) return 0;
    struct stat info {};
    if (::fstat(f->fd, &info) != 0) return -1;
    return int64_t(info.st_size);
}

void Dos::close(int handle) {
    const auto found = files_.find(handle);
    if (found == files_.end()) return;
    if (found->second->fd >= 0) ::close(found->second->fd);
    // Erasing the entry frees the number for add_file to hand out again.
    delete found->second;
    files_.erase(found);
}

// --- command processor ---

bool Dos::run_command(const std::string& command_line) {
    if (!commands_allowed_) return false;
    std::vector<std::string> words;
    const auto comspec = environment("COMSPEC");
    if (comspec && !comspec->empty())
        words = {*comspec, "/c", command_line};
    else
        words = {"/bin/sh", "-c", command_line};
    std::vector<char*> argv;
    // argv points into words, which must live until the spawn is done.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // The child starts with the signal dispositions a shell would give it;
    // while it runs, the keyboard interrupt and quit signals are its own, as
    // with system().
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    // The constructor ignores SIGXFSZ for this process; the child gets it back at its default,
    // with no signals blocked.
    for (int number : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ}) sigaddset(&defaults, number);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &empty);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    struct sigaction ignore {}, old_interrupt {}, old_quit {};
    // While the child runs, this process ignores SIGINT and SIGQUIT, so a keyboard interrupt stops
    // only the command. Both are restored afterwards.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_interrupt);
    ::sigaction(SIGQUIT, &ignore, &old_quit);

    // The command works on the lesson's disk: it starts in drive C:'s folder.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string folder = disk_.folder('C');
    // Without a C: folder the child starts in this process's own directory.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    pid_t child = 0;
    const bool started = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (started) {
        int status = 0;
        // waitpid is retried when a signal interrupts it. The exit status is not used: the result
        // says only whether the command started.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::sigaction(SIGINT, &old_interrupt, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    return started;
}

// --- memory blocks ---

uint16_t Dos::allocate_paragraphs(uint16_t count) {
    // For example, 10 paragraphs need 11: the header sits at free_start and the block's segment is
    // one above it.
    const uint32_t needed = uint32_t(count) + 1;  // the header paragraph
    auto fits = [needed](uint32_t free_start, uint32_t free_end) {
        return free_end >= free_start && free_end - free_start >= needed;
    };
    auto place = [this, count](uint32_t free_start) {
        const uint16_t segment = uint16_t(free_start + 1);
        blocks_[segment] = count;
        return segment;
    };
    uint32_t free_start = arena_start_;
    // blocks_ is ordered by segment, so the walk meets the gaps in address order and the first gap
    // that fits is taken. Each gap ends at the next block's header.
    for (const auto& [segment, paragraphs] : blocks_) {
        if (fits(free_start, uint32_t(segment) - 1)) return place(free_start);
        // A block at 0x200 of 0x10 paragraphs leaves the next gap starting at 0x210.
        free_start = uint32_t(segment) + paragraphs;
    }
    // Last comes the tail gap, up to arena_end_.
    if (fits(free_start, arena_end_)) return place(free_start);
    return 0;
}

void Dos::free_paragraphs(uint16_t segment) { blocks_.erase(segment); }

uint32_t Dos::block_bytes(uint16_t segment) const {
    auto found = blocks_.find(segment);
    // A paragraph is 16 bytes.
    return found == blocks_.end() ? 0 : uint32_t(found->second) * 16;
}

uint16_t Dos::largest_free() const {
    uint32_t largest = 0;
    uint32_t free_start = arena_start_;
    auto consider = [&](uint32_t free_end) {
        // The header paragraph is taken off: a gap from 0x100 to 0x110 allows a block of 15.
        if (free_end > free_start) largest = std::max(largest, free_end - free_start - 1);
    };
    for (const auto& [segment, paragraphs] : blocks_) {
        consider(uint32_t(segment) - 1);
        free_start = uint32_t(segment) + paragraphs;
    }
    consider(arena_end_);
    // Counts are 16-bit, so a larger gap reports 0xFFFF.
    return uint16_t(std::min<uint32_t>(largest, 0xFFFF));
}

// --- devices and the rest ---

void Dos::printer_output(uint8_t code) {
    if (printer_) std::fputc(code, printer_);
}

std::optional<std::string> Dos::environment(const char* name) const {
    // This reads the host's own environment, so COMSPEC here is the host's variable.
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace lectern
