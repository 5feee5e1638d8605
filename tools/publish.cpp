// pixtool publish: writes OUT_DIR as a self-contained static site: the page
// (index.html and its script and style), lectern.js and lectern.wasm, the
// course description course.json, and every file of the course under
// course/. Uploading OUT_DIR to any static web host publishes the course.
//
// The page's files come from where `cmake --install` puts them
// (PREFIX/share/lectern/web beside PREFIX/bin/pixtool), from the folder
// named by LECTERN_WEB_DIR, or, in a source tree, from build-web/.
#include "publish.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/pix_key.h"
#include "authoring/plausible_text.h"

namespace fs = std::filesystem;

namespace lectern {

namespace {

// The five files the page needs in order to run. has_page requires every one of them,
// prepare_output deletes them from an earlier site, and publish_command copies each of them into
// OUT_DIR.
const char* const kPageFiles[] = {"index.html", "lectern-page.js", "lectern-page.css", "lectern.js",
                                  "lectern.wasm"};
// Besides describing the course, this file marks OUT_DIR as an earlier published site, which
// prepare_output may then clear.
const char* const kDescription = "course.json";
const char* const kCourseFolder = "course";

// Returns 1 so that callers can write `return publish_error(...)` and hand the result straight
// back as the exit status.
int publish_error(const std::string& message) {
    std::fprintf(stderr, "pixtool: %s\n", message.c_str());
    return 1;
}

// If any of the files is missing or cannot be checked, the folder does not count.
bool has_page(const fs::path& dir) {
    std::error_code error;
    for (const char* name : kPageFiles)
        if (!fs::is_regular_file(dir / name, error)) return false;
    return true;
}

// Where the page's files are, or nullopt.
std::optional<fs::path> find_page(const char* program) {
    // A non-empty LECTERN_WEB_DIR takes precedence over the other places. If that folder lacks the
    // files, nullopt is returned and the other places are never tried.
    if (const char* named = std::getenv("LECTERN_WEB_DIR"); named != nullptr && *named != '\0')
        return has_page(named) ? std::optional<fs::path>(named) : std::nullopt;
    std::vector<fs::path> candidates;
    std::error_code error;
    // The running binary's own path is used when /proc provides it. Otherwise argv[0] is resolved
    // against the current directory. For /usr/local/bin/pixtool the candidate becomes
    // /usr/local/share/lectern/web.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) self = fs::absolute(program, error);
    if (!self.empty()) candidates.push_back(self.parent_path().parent_path() / "share" / "lectern" / "web");
#ifdef LECTERN_SOURCE_DIR
    candidates.push_back(fs::path(LECTERN_SOURCE_DIR) / "build-web");
#endif
    for (const fs::path& dir : candidates)
        if (has_page(dir)) return dir;
    return std::nullopt;
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// The course's files, relative to its folder, in a stable order. Hidden
// files (version control, editor state) and the output folder itself, when
// it lies inside the course, are left out.
std::vector<fs::path> course_files(const fs::path& course, const fs::path& out) {
    std::vector<fs::path> files;
    std::error_code error;
    // weakly_canonical lets an OUT_DIR that does not exist yet, or that is written with "..",
    // still compare equal to the directory the walk reaches.
    const fs::path out_canonical = fs::weakly_canonical(out, error);
    auto it = fs::recursive_directory_iterator(course, fs::directory_options::skip_permission_denied, error);
    // The walk ends at the first error. Whatever has been gathered by then is still sorted and
    // returned.
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        std::error_code ignored;
        if (name.empty() || name[0] == '.' ||
            (it->is_directory(ignored) && fs::weakly_canonical(path, ignored) == out_canonical)) {
            // Without this, the iterator would still descend into a skipped folder such as .git or
            // the output folder.
            if (it->is_directory(ignored)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ignored)) files.push_back(path.lexically_relative(course));
    }
    // Sorting keeps course.json's file list the same across runs, whatever order the filesystem
    // yields.
    std::sort(files.begin(), files.end());
    return files;
}

// The course's lessons: the stems of its .PIX files at the top of the folder.
std::vector<std::string> lessons(const std::vector<fs::path>& files) {
    std::vector<std::string> names;
    for (const fs::path& file : files) {
        std::string extension = file.extension().string();
        // The extension is compared in upper case, so intro.pix and INTRO.PIX both count. The stem
        // keeps the file's own spelling.
        for (char& c : extension) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (file.parent_path().empty() && extension == ".PIX") names.push_back(file.stem().string());
    }
    return names;
}

// The strings are taken by value because they are upper-cased in place before the comparison.
bool same_name(std::string a, std::string b) {
    auto upper = [](std::string& s) {
        for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    };
    upper(a);
    upper(b);
    return a == b;
}

// Prints the value as four lowercase hex digits, so 0x1a2b gives "1a2b".
std::string hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

// OUT_DIR may be new, empty, or a site published before (which is then
// made anew); anything else is someone's folder and is left alone.
std::string prepare_output(const fs::path& out) {
    // Only the names this command writes are removed from an old site. Any other files in it stay,
    // and errors from the removals are not reported.
    std::error_code error;
    if (!fs::exists(out, error)) {
        fs::create_directories(out, error);
        return error ? "cannot make " + out.string() + ": " + error.message() : "";
    }
    if (!fs::is_directory(out, error)) return out.string() + " is not a folder";
    if (fs::is_empty(out, error)) return "";
    if (!fs::exists(out / kDescription, error))
        return out.string() + " is a folder with other files in it; name a new or empty folder";
    fs::remove_all(out / kCourseFolder, error);
    for (const char* name : kPageFiles) fs::remove(out / name, error);
    fs::remove(out / kDescription, error);
    return "";
}

}  // namespace

int publish_command(int argc, char** args, const char* program) {
    std::vector<std::string> positional;
    std::string lesson;
    // Options may appear anywhere among the words. A trailing "--lesson" with no value fails the
    // first test and ends up reported as an unknown option.
    for (int i = 0; i < argc; ++i) {
        const std::string arg = args[i];
        if (arg == "--lesson" && i + 1 < argc) {
            lesson = args[++i];
        } else if (arg.rfind("--lesson=", 0) == 0) {
            // 9 is the length of "--lesson=".
            lesson = arg.substr(9);
        } else if (arg.rfind("--", 0) == 0) {
            return publish_error("publish: unknown option " + arg + " (try --help)");
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        return publish_error("publish takes a course folder and an output folder (try --help)");
    const fs::path course = positional[0], out = positional[1];
    std::error_code error;
    if (!fs::is_directory(course, error)) return publish_error("no course folder " + course.string());

    std::string key_error;
    const PixKey key = pix_key_from_environment(&key_error);
    if (!key_error.empty()) return publish_error("LECTERN_PIX_KEY must be MASK:CONST in hexadecimal");

    // The page's files are found before OUT_DIR is touched, so a missing build fails without
    // changing anything.
    const std::optional<fs::path> page = find_page(program);
    if (!page)
        return publish_error(
            "the web page's files (lectern.js, lectern.wasm, index.html) are not built: run "
            "scripts/build-web.sh "
            "in lectern's source tree, or set LECTERN_WEB_DIR to the folder that holds them");

    // The files are gathered before OUT_DIR is prepared. An OUT_DIR inside the course is therefore
    // never copied into itself.
    const std::vector<fs::path> files = course_files(course, out);
    const std::vector<std::string> found = lessons(files);
    if (lesson.empty()) {
        // With no --lesson, exactly one top-level .PIX is required. Several are listed
        // comma-separated, as in "a, b".
        if (found.size() != 1) {
            std::string names;
            for (const std::string& name : found) names += (names.empty() ? "" : ", ") + name;
            return publish_error(found.empty() ? "no lesson (.PIX file) in " + course.string()
                                               : course.string() + " holds several lessons (" + names +
                                                     "): choose the one that starts with --lesson NAME");
        }
        lesson = found.front();
    } else {
        auto match = std::find_if(found.begin(), found.end(),
                                  [&](const std::string& name) { return same_name(name, lesson); });
        if (match == found.end()) return publish_error("no lesson " + lesson + ".PIX in " + course.string());
        // The match ignores case. With --lesson intro and INTRO.PIX, course.json records "INTRO".
        lesson = *match;  // as the file is named
    }
    // A lesson that the key in force leaves as no text would fail in the
    // page just as it fails here; say so while the publisher can act.
    for (const fs::path& file : files) {
        // Every top-level file whose stem matches the lesson is checked. The bytes are unscrambled
        // in memory only, and a failure only warns, so publishing continues.
        if (!file.parent_path().empty() || !same_name(file.stem().string(), lesson)) continue;
        std::ifstream in(course / file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        unscramble(bytes.data(), uint32_t(bytes.size()), key);
        if (!looks_like_program(bytes.data(), uint32_t(bytes.size())))
            std::fprintf(stderr,
                         "pixtool: warning: %s does not unscramble to program text with the key in force; "
                         "pixtool findkey finds its key\n",
                         file.string().c_str());
    }

    // Only once every check has passed is OUT_DIR created or cleared.
    if (std::string problem = prepare_output(out); !problem.empty()) return publish_error(problem);
    for (const char* name : kPageFiles) {
        fs::copy_file(*page / name, out / name, fs::copy_options::overwrite_existing, error);
        if (error) return publish_error("cannot write " + (out / name).string() + ": " + error.message());
    }
    std::string list;
    for (const fs::path& file : files) {
        // Course files keep their subfolders under OUT_DIR/course. If one fails, the files already
        // written stay in place.
        const fs::path target = out / kCourseFolder / file;
        fs::create_directories(target.parent_path(), error);
        if (!error) fs::copy_file(course / file, target, fs::copy_options::overwrite_existing, error);
        if (error) return publish_error("cannot write " + target.string() + ": " + error.message());
        // generic_string writes '/' separators on every platform. Each entry goes on its own line,
        // and only the first has no leading comma.
        list += std::string(list.empty() ? "\n    " : ",\n    ") + json_string(file.generic_string());
    }
    std::string title = fs::absolute(course, error).lexically_normal().filename().string();
    // A course given as "lessons/" or "." normalizes to a path ending in a separator, whose
    // filename is empty. The parent then supplies the name, for example "lessons".
    if (title.empty())
        title = fs::absolute(course, error).lexically_normal().parent_path().filename().string();
    std::ofstream description(out / kDescription, std::ios::binary);
    // The folder name serves as both title and id. pixKey is written as MASK:CONST in hexadecimal,
    // the form LECTERN_PIX_KEY takes.
    description << "{\n  \"title\": " << json_string(title) << ",\n  \"id\": " << json_string(title)
                << ",\n  \"lesson\": " << json_string(lesson)
                << ",\n  \"pixKey\": " << json_string(hex4(key.mask) + ":" + hex4(key.constant))
                << ",\n  \"files\": [" << list << "\n  ]\n}\n";
    // Closing flushes the output first, so a failure while flushing also shows in the stream state
    // checked next.
    description.close();
    if (!description) return publish_error("cannot write " + (out / kDescription).string());
    std::printf("pixtool: published %s (lesson %s, %zu files) to %s\n", title.c_str(), lesson.c_str(),
                files.size(), out.string().c_str());
    std::printf(
        "Upload that folder to any static web host, or try it here with: python3 -m http.server -d %s\n",
        out.string().c_str());
    return 0;
}

}  // namespace lectern
