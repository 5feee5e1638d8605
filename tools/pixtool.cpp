// pixtool: makes .PIX program files from plain text and turns them back, and
// finds the mask and constant of files made with other values.
//
//   pixtool [--key=MASK:CONST] [--keep-line-ends] [--force] scramble PLAIN OUT.PIX
//   pixtool [--key=MASK:CONST] [--force] unscramble IN.PIX PLAIN
//   pixtool findkey FILE.PIX...
//
// The key is the one lectern itself uses: LECTERN_PIX_KEY when it is set,
// otherwise the built-in one; --key overrides both. A file is always handled
// whole, because the key depends on its length.
//
// A teacher's only copy of a lesson must survive a slip of the keyboard:
// pixtool never writes over its own input, writes over another file only
// with --force, and refuses to scramble what is scrambled already or to
// unscramble what is plain (by the same judgement lectern makes).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/pix_key.h"
#include "authoring/pix_key_finder.h"
#include "authoring/plausible_text.h"
#include "publish.h"

namespace {

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: pixtool [--key=MASK:CONST] [--keep-line-ends] [--force] scramble PLAIN OUT.PIX\n"
    "       pixtool [--key=MASK:CONST] [--force] unscramble IN.PIX PLAIN\n"
    "       pixtool findkey FILE.PIX...\n"
    "       pixtool publish COURSE_DIR OUT_DIR [--lesson NAME]\n"
    "\n"
    "Scrambles a plain program text into a .PIX file that lectern runs, or\n"
    "turns a .PIX file back into plain text. findkey finds the key of .PIX\n"
    "files made with another mask and constant, and the LECTERN_PIX_KEY\n"
    "setting that loads them all.\n"
    "\n"
    "  --key=MASK:CONST  the key's mask and constant in hexadecimal\n"
    "                    (default: LECTERN_PIX_KEY, else the built-in key)\n"
    "  --keep-line-ends  scramble a text with LF line ends as it is (by default\n"
    "                    they become CR LF, the line ends lectern reads)\n"
    "  --force           write over an existing output file, and scramble or\n"
    "                    unscramble a file that does not look like it needs it\n"
    "  --help            show this text\n"
    "  --version         show pixtool's version\n";
#include "publish.h"

int usage_error(const std::string& message) {
    std::fprintf(stderr, "pixtool: %s (try --help)\n", message.c_str());
    return kExitUsage;
}

int failure(const std::string& message) {
    std::fprintf(stderr, "pixtool: %s\n", message.c_str());
    return kExitError;
}

std::optional<std::vector<uint8_t>> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Writes a new file beside `path` and renames it into place, so that a full
// disk or an interruption never leaves half a file where a whole one was.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string temporary = path + ".pixtool-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // The file gets the permissions a newly created one would have.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool complete = done == bytes.size();
    if (::fchmod(fd, 0666 & ~mask) != 0) complete = false;
    if (::close(fd) != 0) complete = false;
    if (!complete || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        std::remove(temporary.c_str());
        errno = saved;
        return false;
    }
    return true;
}

bool reads_as_program(const std::vector<uint8_t>& bytes) {
    return lectern::looks_like_program(bytes.data(), uint32_t(bytes.size()));
}

bool unscrambles_to_program(std::vector<uint8_t> bytes, const lectern::PixKey& key) {
    lectern::unscramble(bytes.data(), uint32_t(bytes.size()), key);
    return reads_as_program(bytes);
}

// Whether the file unscrambled with `key` is mostly plain ASCII text, as
// lessons are; bytes decoded with a chance key are so only in three of eight.
bool reads_clearly(std::vector<uint8_t> bytes, uint16_t key) {
    lectern::unscramble(bytes.data(), uint32_t(bytes.size()), lectern::PixKey{0, key});
    size_t clear = 0;
    for (uint8_t c : bytes) clear += (c >= 32 && c < 127) || c == '\r' || c == '\n' || c == '\t';
    return clear * 4 >= bytes.size() * 3;
}

// Why the output may not be written, or an empty string.
std::string output_refusal(const std::string& in_path, const std::string& out_path, bool force) {
    struct stat in_info {
    }, out_info{};
    if (::stat(out_path.c_str(), &out_info) != 0) return "";
    if (::stat(in_path.c_str(), &in_info) == 0 && in_info.st_dev == out_info.st_dev &&
        in_info.st_ino == out_info.st_ino)
        return out_path + " is the input file; give the output another name";
    if (S_ISDIR(out_info.st_mode)) return out_path + " is a folder; give the output a file name";
    if (!force) return out_path + " exists; --force writes over it";
    return "";
}

// Why the input should not be scrambled (or unscrambled), or an empty string.
std::string input_refusal(const std::string& command, const std::string& in_path,
                          const std::vector<uint8_t>& bytes, const lectern::PixKey& key) {
    if (bytes.size() < 2) return "";  // too short for the key to change it
    if (lectern::scrambled_twice(bytes, key)) return in_path + " is scrambled twice with this key already";
    if (command == "scramble") {
        if (reads_as_program(bytes)) return "";
        if (unscrambles_to_program(bytes, key)) return in_path + " is scrambled already";
        return in_path + " does not look like program text";
    }
    if (unscrambles_to_program(bytes, key)) return "";
    if (reads_as_program(bytes)) return in_path + " is plain text, not scrambled";
    return in_path + " does not unscramble into program text with this key; try: pixtool findkey " + in_path;
}

struct Options {
    std::optional<std::string> key_setting;
    std::vector<std::string> positional;
    bool help = false;
    bool version = false;
    bool keep_line_ends = false;
    bool force = false;
};

// Returns an error message, or an empty string when the arguments parse.
std::string parse_options(int argc, char** argv, Options& options) {
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (options_ended || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            options.positional.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--force") {
            options.force = true;
        } else if (arg == "--keep-line-ends") {
            options.keep_line_ends = true;
        } else if (arg.compare(0, 6, "--key=") == 0) {
            options.key_setting = arg.substr(6);
        } else {
            return "unknown option " + arg;
        }
    }
    return "";
}

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFF);
    return text;
}

// findkey: each file's key by trial, then the mask and constant that give
// all of them. Notes go before the setting, which is the last line.
int find_keys(const std::vector<std::string>& paths, const lectern::PixKey& key_in_force) {
    std::vector<lectern::KeyEquation> equations;
    std::vector<std::string> notes;
    bool all_found = true;
    for (const std::string& path : paths) {
        auto bytes = read_file(path);
        if (!bytes) return failure("cannot read " + path + ": " + std::strerror(errno));
        auto length = uint32_t(bytes->size());
        if (length < 2) {
            notes.push_back(path + " is too short to be scrambled; it loads with any key");
            continue;
        }
        if (lectern::scrambled_twice(*bytes, key_in_force)) {
            std::printf(
                "%s: scrambled twice with the key in force; pixtool --force unscramble %s OUT "
                "gives it scrambled once\n",
                path.c_str(), path.c_str());
            all_found = false;
            continue;
        }
        if (reads_as_program(*bytes)) {
            std::printf("%s: plain text, not scrambled: lectern runs it by its file name (lectern %s)\n",
                        path.c_str(), path.c_str());
            all_found = false;
            continue;
        }
        // A key is reported only when lectern itself accepts the file with
        // it, and when it gives readable text: in a short file some key of
        // the 65,536 puts a statement head at the start of each of a few
        // lines by chance (a file scrambled twice, for one).
        lectern::KeyGuess guess = lectern::find_key(bytes->data(), length);
        if (!guess.plausible || !reads_clearly(*bytes, guess.key)) {
            std::printf("%s: no key found: none makes it program text\n", path.c_str());
            all_found = false;
            continue;
        }
        std::printf("%s: length %u, key %s\n", path.c_str(), unsigned(length), hex4(guess.key).c_str());
        equations.push_back({length, guess.key});
    }
    if (equations.empty()) {
        for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
        return kExitError;
    }
    lectern::MaskSolution solution = lectern::solve_mask(equations);
    if (!solution.consistent) {
        std::printf("no mask and constant give all these keys (they disagree in bits %s): "
                    "were the files made with different settings?\n",
                    hex4(solution.conflict_bits).c_str());
        return kExitError;
    }
    if (solution.open_bits == 0xFFFF) {
        notes.push_back("the files all have the same length, so nothing settles the mask: this setting loads "
                        "files of that length; give files of other lengths to find the mask and constant");
    } else if (solution.open_bits != 0) {
        int open = 0;
        for (unsigned bits = solution.open_bits; bits; bits &= bits - 1) ++open;
        notes.push_back(std::to_string(1u << open) + " mask and constant pairs fit, since the lengths agree in mask bits " +
                        hex4(solution.open_bits) + "; this setting takes the smallest mask. Files whose lengths " +
                        "differ from these in those bits may need more files to settle them");
    }
    for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
    std::printf("LECTERN_PIX_KEY=%s:%s\n", hex4(solution.mask).c_str(), hex4(solution.constant).c_str());
    return all_found ? 0 : kExitError;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "publish") == 0) return lectern::publish_command(argc - 2, argv + 2, argv[0]);
    Options options;
    if (std::string error = parse_options(argc, argv, options); !error.empty()) return usage_error(error);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("pixtool %s\n", LECTERN_VERSION);
        return 0;
    }
    if (options.positional.empty()) return usage_error("no command given");
    const std::string& command = options.positional[0];
    if (command == "findkey") {
        if (options.key_setting) return usage_error("findkey finds the key; it takes no --key");
        if (options.positional.size() < 2) return usage_error("findkey takes one or more .PIX files");
        std::string error;
        const lectern::PixKey key_in_force = lectern::pix_key_from_environment(&error);
        return find_keys({options.positional.begin() + 1, options.positional.end()}, key_in_force);
    }
    if (command != "scramble" && command != "unscramble") return usage_error("unknown command " + command);
    if (options.positional.size() != 3) return usage_error(command + " takes an input and an output file");

    lectern::PixKey key;
    if (options.key_setting) {
        auto parsed = lectern::parse_pix_key(*options.key_setting);
        if (!parsed) return usage_error("--key must be MASK:CONST in hexadecimal, such as --key=7ff3:b5a9");
        key = *parsed;
    } else {
        std::string error;
        key = lectern::pix_key_from_environment(&error);
        if (!error.empty()) return failure("LECTERN_PIX_KEY must be MASK:CONST in hexadecimal");
    }

    const std::string& in_path = options.positional[1];
    const std::string& out_path = options.positional[2];
    auto bytes = read_file(in_path);
    if (!bytes) return failure("cannot read " + in_path + ": " + std::strerror(errno));
    if (std::string refusal = output_refusal(in_path, out_path, options.force); !refusal.empty())
        return failure(refusal);
    if (std::string refusal = input_refusal(command, in_path, *bytes, key);
        !refusal.empty() && !options.force)
        return failure(refusal + "; --force " + command + "s it all the same");
    // Line ends are a text's: bytes forced through as they are keep theirs.
    if (command == "scramble" && !options.keep_line_ends && reads_as_program(*bytes) &&
        lectern::use_dos_line_ends(*bytes))
        std::fprintf(stderr, "pixtool: %s has LF line ends; scrambled with CR LF\n", in_path.c_str());
    auto length = uint32_t(bytes->size());
    if (command == "scramble") {
        lectern::scramble(bytes->data(), length, key);
    } else {
        lectern::unscramble(bytes->data(), length, key);
    }
    if (!write_file(out_path, *bytes)) return failure("cannot write " + out_path + ": " + std::strerror(errno));
    return 0;
}
