#include "platform/dos_disk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace lectern {

namespace {

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

bool path_exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The entry of `directory` whose name equals `name` ignoring ASCII case;
// the first in byte order when several do, so the choice is repeatable.
std::optional<std::string> find_ignoring_case(const std::string& directory, const std::string& name) {
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (candidate == "." || candidate == "..") continue;
        if (equal_ignoring_case(candidate, name) && (!best || candidate < *best)) best = candidate;
    }
    ::closedir(dir);
    return best;
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The components of a DOS path below its drive's root: either slash
// separates, "." is dropped and ".." steps back, but never above the root,
// as DOS itself treats C:\..\X.
std::vector<std::string> dos_components(const std::string& path) {
    std::vector<std::string> parts;
    size_t position = 0;
    while (position <= path.size()) {
        size_t end = path.find_first_of("\\/", position);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(position, end - position);
        position = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    return parts;
}

// Each component under `folder`: its exact name, else an entry that matches
// it ignoring case; from the first one missing on, the rest stays as
// written (a new file keeps the lesson's spelling).
std::string resolve_components(const std::string& folder, const std::vector<std::string>& parts) {
    std::string result = folder;
    bool searching = true;
    for (const std::string& part : parts) {
        std::string here = join(result, part);
        if (searching && !path_exists(here)) {
            const auto match = find_ignoring_case(result, part);
            if (match)
                here = join(result, *match);
            else
                searching = false;
        }
        result = here;
    }
    return result;
}

// Whether what `path` names, with every symbolic link followed, lies in
// `folder`. For a path that does not exist (yet), the deepest part of it
// that does counts: a new file is made there. A link that leads nowhere
// counts as outside, since creating through it would make its target.
bool lies_inside(const std::string& folder, const std::string& path) {
    char* real_folder = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (real_folder == nullptr) return false;
    const std::string root = real_folder;
    std::free(real_folder);

    std::string probe = path;
    while (!probe.empty() && !path_exists(probe)) {
        const size_t slash = probe.find_last_of('/');
        probe.resize(slash == std::string::npos ? 0 : std::max<size_t>(slash, 1));
    }
    char* real_probe = ::realpath(probe.empty() ? "." : probe.c_str(), nullptr);
    if (real_probe == nullptr) return false;
    const std::string real = real_probe;
    std::free(real_probe);
    if (root == "/") return true;
    return real.compare(0, root.size(), root) == 0 &&
           (real.size() == root.size() || real[root.size()] == '/');
}

}  // namespace

bool DosDisk::set_drive(char letter, const std::string& folder) {
    const char drive = ascii_upper(letter);
    if (drive < 'A' || drive > 'Z' || folder.empty()) return false;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    std::string kept = folder;
    while (kept.size() > 1 && kept.back() == '/') kept.pop_back();
    drives_[drive] = kept;
    return true;
}

std::string DosDisk::folder(char letter) const {
    auto found = drives_.find(ascii_upper(letter));
    if (found == drives_.end()) found = drives_.find('C');
    return found == drives_.end() ? std::string() : found->second;
}

std::string DosDisk::host_path(const std::string& dos_name) const {
    char drive = 'C';
    std::string rest = dos_name;
    if (rest.size() >= 2 && rest[1] == ':' && ascii_upper(rest[0]) >= 'A' && ascii_upper(rest[0]) <= 'Z') {
        drive = ascii_upper(rest[0]);
        rest.erase(0, 2);
    }
    const std::string folder = this->folder(drive);
    // The lesson's current directory is its drive's root, so a name with
    // and without the leading "\" are the same file.
    const std::vector<std::string> parts = dos_components(rest);
    if (parts.empty()) return folder.empty() ? "." : folder;
    const std::string path = resolve_components(folder, parts);
    return lies_inside(folder, path) ? path : std::string();
}

std::string DosDisk::resolve_inside(const std::string& root, const std::string& dos_path) {
    const std::vector<std::string> parts = dos_components(dos_path);
    if (parts.empty()) return std::string();
    const std::string path = resolve_components(root, parts);
    return lies_inside(root, path) ? path : std::string();
}

std::string DosDisk::match_host_path(const std::string& path) {
    if (path.empty() || path_exists(path)) return path;
    std::vector<std::string> parts;
    size_t position = 0;
    while (position <= path.size()) {
        size_t end = path.find('/', position);
        if (end == std::string::npos) end = path.size();
        if (end > position) parts.push_back(path.substr(position, end - position));
        position = end + 1;
    }
    return resolve_components(path[0] == '/' ? "/" : "", parts);
}

bool DosDisk::is_file(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace lectern
