// pixtool: makes .PIX program files from plain text and turns them back.
//
//   pixtool [--key=MASK:CONST] scramble PLAIN OUT.PIX
//   pixtool [--key=MASK:CONST] unscramble IN.PIX PLAIN
//
// The key is the one lectern itself uses: LECTERN_PIX_KEY when it is set,
// otherwise the built-in one; --key overrides both. A file is always handled
// whole, because the key depends on its length.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/pix_key.h"

namespace {

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: pixtool [--key=MASK:CONST] scramble PLAIN OUT.PIX\n"
    "       pixtool [--key=MASK:CONST] unscramble IN.PIX PLAIN\n"
    "\n"
    "Scrambles a plain program text into a .PIX file that lectern runs, or\n"
    "turns a .PIX file back into plain text.\n"
    "\n"
    "  --key=MASK:CONST  the key's mask and constant in hexadecimal\n"
    "                    (default: LECTERN_PIX_KEY, else the built-in key)\n"
    "  --help            show this text\n";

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

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

struct Options {
    std::optional<std::string> key_setting;
    std::vector<std::string> positional;
    bool help = false;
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
        } else if (arg.compare(0, 6, "--key=") == 0) {
            options.key_setting = arg.substr(6);
        } else {
            return "unknown option " + arg;
        }
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (std::string error = parse_options(argc, argv, options); !error.empty()) return usage_error(error);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.positional.empty()) return usage_error("no command given");
    const std::string& command = options.positional[0];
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
    auto length = uint32_t(bytes->size());
    if (command == "scramble") {
        lectern::scramble(bytes->data(), length, key);
    } else {
        lectern::unscramble(bytes->data(), length, key);
    }
    if (!write_file(out_path, *bytes)) return failure("cannot write " + out_path + ": " + std::strerror(errno));
    return 0;
}
