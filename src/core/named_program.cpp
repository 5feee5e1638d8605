/*
 * Finds the program named on the command line, reads at most one program block of it, and decides
 * from its bytes whether it runs unscrambled, runs as it is, or is refused with a verdict.
 * find_named_program locates the file (the host path first, then PIPATH), reads it, and compares
 * how looks_like_program judges the raw bytes and the unscrambled copy. named_program_advice turns
 * any verdict but runs into one line of advice, listing the folders searched through where_looked.
 * The two share only the NamedProgram record, so advice is built from a record that
 * find_named_program has already filled.
 */
#include "core/named_program.h"

#include "core/loading.h"
#include "core/pix_key.h"
#include "authoring/plausible_text.h"

namespace lectern {

namespace {

// No program block is larger than this, so at this capacity the advice offers no larger size
// digit.
constexpr uint32_t kLargestCapacity = 65535;

// Only '/' separates components here; a backslash stays part of the name.
std::string last_component(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool has_pix_extension(const std::string& name) {
    // Case is folded by OR 0x20 on the last four characters, so "QUIZ.PiX" matches; a name that is
    // just ".pix" matches too.
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = char(c | 0x20);
    return tail == ".pix";
}

// The dot counts only when it comes after the last slash: "quiz.pil" gives "quiz", while
// "~/a.b/quiz" stays whole.
std::string stem_of(const std::string& argument) {
    const size_t slash = argument.find_last_of('/');
    const size_t dot = argument.find_last_of('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? argument
                                                                                   : argument.substr(0, dot);
}

// The name by which the user's file opens: the path itself (matching case
// where it has no exact match), else through PIPATH; empty when missing.
std::string locate(Interpreter& in, const std::string& wanted) {
    Dos& dos = in.machine.dos;
    const std::string path = DosDisk::match_host_path(wanted);
    if (DosDisk::is_file(path) && !Dos::is_device(path)) {
        // The path is registered with the disk before it is returned, so that later opens by this
        // exact name are allowed.
        dos.disk().allow_user_path(path);
        return path;
    }
    const std::string found = find_on_path(in, wanted, "PIPATH");
    // find_on_path returns the name itself when no candidate exists, so this check is what turns a
    // miss into the empty string.
    return dos.exists(found) ? found : std::string();
}

std::string where_looked(Interpreter& in) {
    std::string where = "in the working directory";
    const std::vector<std::string> folders = path_folders(in, "PIPATH");
    if (folders.empty()) return where + " (PIPATH is not set)";
    where += " or in the PIPATH folders ";
    for (size_t i = 0; i < folders.size(); ++i)
        where += (i ? ", " : "") + (folders[i].empty() ? std::string("\\") : folders[i]);
    return where;
}

}  // namespace

bool names_extension(const std::string& argument) {
    const std::string name = last_component(argument);
    const size_t dot = name.find('.');
    // A leading dot (".profile") and ".." are not extensions; "a.b/quiz" has none, since only the
    // last component is looked at.
    return dot != std::string::npos && dot > 0 && name != "..";
}

NamedProgram find_named_program(Interpreter& in, const std::string& argument, uint32_t capacity) {
    NamedProgram program;
    const bool extension = names_extension(argument);
    // A bare NAME gets the uppercase ".PIX", as on DOS.
    program.wanted = extension ? argument : argument + ".PIX";
    program.path = locate(in, program.wanted);
    if (program.path.empty()) return program;

    Dos& dos = in.machine.dos;
    const int handle = dos.open(program.path, OpenMode::read);
    if (handle < 0) return program;
    const int64_t size = dos.size(handle);
    // A negative size from dos.size is recorded as 0.
    program.file_size = size < 0 ? 0 : uint64_t(size);
    std::vector<uint8_t> bytes(capacity);
    // At most capacity bytes are read, and the buffer shrinks to the count actually read.
    bytes.resize(dos.read_bytes(handle, bytes.data(), capacity));
    dos.close(handle);
    if (bytes.empty()) {
        program.verdict = NamedProgram::Verdict::empty;
        return program;
    }
    // A read that fills the buffer means the file has at least capacity bytes, and a program must
    // be shorter than its block. With capacity 4096, a file of exactly 4096 bytes is too_long.
    if (bytes.size() >= capacity) {
        program.verdict = NamedProgram::Verdict::too_long;
        return program;
    }

    // Both readings are judged on separate buffers, so the raw bytes stay available for the plain
    // and twice checks.
    std::vector<uint8_t> unscrambled = bytes;
    unscramble(unscrambled.data(), uint32_t(unscrambled.size()), in.pix_key);
    const bool plain_reads = looks_like_program(bytes.data(), uint32_t(bytes.size()));
    const bool scrambled_reads = looks_like_program(unscrambled.data(), uint32_t(unscrambled.size()));
    bool scrambled = false;
    if (!extension || has_pix_extension(program.wanted)) {
        // A .PIX file is scrambled unless its bytes say otherwise; NAME
        // alone keeps the DOS rule that NAME.PIX is scrambled.
        if (scrambled_reads) {
            scrambled = true;
        } else if (scrambled_twice(bytes, in.pix_key)) {
            program.verdict = NamedProgram::Verdict::twice;
            return program;
        } else if (!plain_reads) {
            program.verdict = NamedProgram::Verdict::wrong_key;
            return program;
        } else if (!extension) {
            program.verdict = NamedProgram::Verdict::plain_pix;
            return program;
        }
    } else {
        // Any other extension names a plain text, which runs as it is,
        // unless only unscrambling makes a program of it.
        scrambled = scrambled_reads && !plain_reads;
    }
    program.scrambled = scrambled;
    program.text = scrambled ? std::move(unscrambled) : std::move(bytes);
    // Only a plain text is converted. Adding a CR before each LF can push it to capacity after a
    // shorter read, and file_size then reports the converted length. Capacity 100 with 95 bytes
    // and 6 LFs gives 101 bytes, which is too_long.
    if (!scrambled && use_dos_line_ends(program.text) && program.text.size() >= capacity) {
        program.file_size = program.text.size();
        program.verdict = NamedProgram::Verdict::too_long;
        return program;
    }
    program.verdict = NamedProgram::Verdict::runs;
    return program;
}

std::string named_program_advice(Interpreter& in, const NamedProgram& program, const std::string& argument,
                                 uint32_t capacity) {
    using Verdict = NamedProgram::Verdict;
    switch (program.verdict) {
        case Verdict::runs:
            return std::string();
        case Verdict::not_found: {
            std::string advice = program.wanted + " not found " + where_looked(in) + "; ";
            // With an explicit extension the file was searched for by that exact name; a non-.PIX
            // name also gets a hint to run its .PIX twin.
            if (names_extension(argument)) {
                advice += "check the name and PIPATH";
                if (!has_pix_extension(argument))
                    advice += ", or leave out the extension to run " + stem_of(argument) + ".PIX (lectern " +
                              stem_of(argument) + ")";
                return advice;
            }
            // Without an extension, a host file ARG.pil or ARG.PIL is suggested before the general
            // advice, since plain files run only by their full name.
            for (const char* extension : {".pil", ".PIL"}) {
                const std::string plain = DosDisk::match_host_path(argument + extension);
                if (DosDisk::is_file(plain))
                    return advice + "there is " + plain + ": run it by its file name (lectern " + plain + ")";
            }
            return advice +
                   "check the name and PIPATH; a plain program file runs by its file name (lectern " +
                   argument + ".pil)";
        }
        case Verdict::empty:
            return program.path + " is empty";
        case Verdict::too_long: {
            std::string advice = program.path + " has " + std::to_string(program.file_size) +
                                 " bytes, too many for the program block of " + std::to_string(capacity) +
                                 " bytes (a program must be shorter)";
            if (capacity >= kLargestCapacity) return advice + "; no block is larger";
            return advice + "; give a size digit for a larger block, e.g. lectern " + argument + " 8";
        }
        case Verdict::plain_pix:
            return program.path + " is plain text, not scrambled: run it by its file name (lectern " +
                   program.path + ") or scramble it with pixtool";
        case Verdict::twice:
            return program.path + " is scrambled twice with this key; pixtool --force unscramble " +
                   program.path + " ONCE.PIX gives it scrambled once";
        case Verdict::wrong_key:
            return program.path +
                   " does not look like a program scrambled with this key; try: pixtool findkey " +
                   program.path;
    }
    // Reached only when the verdict holds a value outside the enumeration.
    return std::string();
}

}  // namespace lectern
