#include "core/loading.h"

#include <algorithm>

#include "core/pix_key.h"

namespace lectern {

uint16_t load_program_file(Interpreter& in, uint16_t segment, const std::string& name, bool unscramble,
                           uint32_t max_bytes) {
    Dos& dos = in.machine.dos;
    int handle = dos.open(name, OpenMode::read);
    if (handle < 0) return 0;
    uint32_t count = dos.read(handle, segment, 0, max_bytes);
    dos.close(handle);
    if (unscramble) lectern::unscramble(in.machine.memory.at(segment), count, in.pix_key);
    return uint16_t(count);
}

namespace {

bool is_drive(const std::string& text) {
    return text.size() >= 2 && text[1] == ':' && ((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z');
}

// PIPATH entries are separated by ";" as on DOS or ":" as on Unix; the
// colon of a drive letter followed by a slash ("C:\LESSONS") separates
// nothing.
std::vector<std::string> path_entries(const std::string& value) {
    std::vector<std::string> entries(1);
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const bool drive_colon = c == ':' && entries.back().size() == 1 && is_drive(entries.back() + ':') &&
                                 i + 1 < value.size() && (value[i + 1] == '\\' || value[i + 1] == '/');
        if (c == ';' || (c == ':' && !drive_colon))
            entries.emplace_back();
        else
            entries.back().push_back(c);
    }
    return entries;
}

}  // namespace

std::string find_on_path(Interpreter& in, const std::string& name, const char* variable) {
    Dos& dos = in.machine.dos;
    if (dos.exists(name)) return name;
    auto value = dos.environment(variable);
    if (!value || value->empty()) return name;
    const bool rooted = is_drive(name) || (!name.empty() && (name[0] == '\\' || name[0] == '/'));
    for (std::string entry : path_entries(*value)) {
        if (entry.empty() || is_drive(entry)) {
            // A folder of the lesson's disk; an empty entry is the root of
            // the current drive.
            if (entry.empty() || (entry.back() != '\\' && entry.back() != '/')) entry += '\\';
            const std::string candidate = entry + name;
            if (dos.exists(candidate)) return candidate;
            continue;
        }
        // A host folder of the user's: the name is looked up inside it and
        // cannot climb out of it.
        if (rooted) continue;
        std::replace(entry.begin(), entry.end(), '\\', '/');
        const std::string candidate = DosDisk::resolve_inside(entry, name);
        if (candidate.empty() || !DosDisk::is_file(candidate)) continue;
        dos.disk().allow_user_path(candidate);
        return candidate;
    }
    return name;
}

std::vector<std::string> path_folders(Interpreter& in, const char* variable) {
    auto value = in.machine.dos.environment(variable);
    if (!value || value->empty()) return {};
    return path_entries(*value);
}

int32_t file_size_query(Interpreter& in, const std::string& name, bool search) {
    Dos& dos = in.machine.dos;
    int handle = dos.open(name, OpenMode::read);
    if (handle < 0 && search) handle = dos.open(find_on_path(in, name, "PIPATH"), OpenMode::read);
    if (handle < 0) return -1;
    int64_t size = dos.size(handle);
    dos.close(handle);
    return size < 0 ? -1 : int32_t(size);
}

}  // namespace lectern
