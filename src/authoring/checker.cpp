#include "authoring/checker.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "authoring/check_lines.h"
#include "authoring/check_statement.h"
#include "core/loading.h"
#include "core/named_program.h"
#include "core/pix_key.h"
#include "authoring/plausible_text.h"
#include "core/running_program.h"
#include "core/startup.h"

namespace lectern {

namespace {

// A module's length must fit the 16-bit text length.
constexpr uint32_t kModuleLimit = 0xFFFF;
constexpr size_t kLabelSignificant = 6;

struct SourceFile {
    std::string name;  // as the findings name it: the host path
    bool scrambled = true;
    bool is_module = false;
    bool readable = true;  // false when it is not program text: its lines are not read
    std::vector<uint8_t> text;
    ProgramLines lines;
    std::map<std::string, uint32_t> labels;          // first six characters -> line of the first definition
    std::map<std::string, std::string> label_names;  // the same -> the name as that line has it
    std::set<size_t> callers;                        // files whose U: loads this one
};

struct Finding {
    size_t file = 0;
    uint32_t line = 0;  // 0: about the file as a whole
    std::string message;
};

// What a U: or L: finds under a file name.
struct Resolution {
    std::optional<size_t> file;
    uint32_t too_long_size = 0;  // the file exists but cannot be loaded
};

std::string key_of(const std::string& label) { return label.substr(0, kLabelSignificant); }

std::string shorter_than(uint32_t limit, const char* what) {
    return std::string(what) + " must be shorter than " + std::to_string(limit) + " bytes";
}

class Checker {
  public:
    Checker(Interpreter& in, uint32_t capacity) : in_(in), capacity_(capacity) {}

    // The main program, from its file or handed over.
    bool add_main(const std::string& argument, std::FILE* out);
    void add_handed_over(std::vector<uint8_t> text);
    void add_too_long(const std::string& name, size_t size) {
        findings_.push_back({new_file(name), 0,
                             "Prog too long (" + std::to_string(size) + " bytes; " +
                                 shorter_than(capacity_, "a program") + ")"});
    }
    void run();
    int report(std::FILE* out);

  private:
    size_t new_file(const std::string& name) {
        files_.push_back(SourceFile{});
        files_.back().name = name;
        return files_.size() - 1;
    }
    std::optional<std::string> locate(const std::string& dos_name);
    const Resolution& resolve(const std::string& dos_name, bool scrambled, bool as_module);
    // `text` as the file holds it, or already unscrambled (unscramble false).
    size_t add_text(const std::string& name, std::vector<uint8_t> text, bool scrambled,
                    bool unscramble = true);
    void survey(size_t f);
    void examine(size_t f);
    void check_target(size_t f, uint32_t line, const LineReading& reading);
    void check_entry(size_t f, uint32_t line, const std::optional<size_t>& target, const std::string& entry);
    bool defines(size_t f, const std::string& label) const {
        return files_[f].labels.count(key_of(label)) > 0;
    }
    static std::string file_name(const LineReading& reading) {
        return reading.target_name + (reading.plain_file ? ".PIL" : ".PIX");
    }

    Interpreter& in_;
    uint32_t capacity_;
    std::deque<SourceFile> files_;  // a deque: adding a file keeps references to the others
    std::deque<size_t> to_survey_;
    std::map<std::string, Resolution> resolved_;
    std::map<std::string, size_t> by_path_;
    std::vector<Finding> findings_;
    CheckedNames names_;
};

std::optional<std::vector<uint8_t>> read_host_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return bytes;
}

std::optional<std::string> Checker::locate(const std::string& dos_name) {
    Dos& dos = in_.machine.dos;
    std::string found = dos.exists(dos_name) ? dos_name : find_on_path(in_, dos_name, "PIPATH");
    if (!dos.exists(found)) return std::nullopt;
    return dos.map_name(found);
}

size_t Checker::add_text(const std::string& name, std::vector<uint8_t> text, bool scrambled,
                         bool unscramble) {
    size_t f = new_file(name);
    SourceFile& file = files_[f];
    file.scrambled = scrambled;
    if (scrambled && unscramble) lectern::unscramble(text.data(), uint32_t(text.size()), in_.pix_key);
    file.text = std::move(text);
    by_path_[name + (scrambled ? "" : " plain")] = f;
    to_survey_.push_back(f);
    return f;
}

bool Checker::add_main(const std::string& argument, std::FILE* out) {
    NamedProgram program = find_named_program(in_, argument, capacity_);
    switch (program.verdict) {
        case NamedProgram::Verdict::not_found:
        case NamedProgram::Verdict::empty:
            std::fprintf(out, "%s: Not found\n", program.wanted.c_str());
            return false;
        case NamedProgram::Verdict::too_long:
            add_too_long(program.path, program.file_size);
            return true;
        case NamedProgram::Verdict::plain_pix:
        case NamedProgram::Verdict::twice:
        case NamedProgram::Verdict::wrong_key: {
            // The advice names the file first; the finding names it too.
            std::string advice = named_program_advice(in_, program, argument, capacity_);
            findings_.push_back({new_file(program.path), 0, advice.substr(program.path.size() + 1)});
            return true;
        }
        case NamedProgram::Verdict::runs:
            break;
    }
    add_text(program.path, std::move(program.text), program.scrambled, false);
    return true;
}

void Checker::add_handed_over(std::vector<uint8_t> text) {
    add_text(kHandedOverName, std::move(text), false);
}

const Resolution& Checker::resolve(const std::string& dos_name, bool scrambled, bool as_module) {
    std::string key = dos_name + (as_module ? " module" : " program");
    auto known = resolved_.find(key);
    if (known != resolved_.end()) return known->second;
    Resolution& r = resolved_[key];
    std::optional<std::string> path = locate(dos_name);
    std::optional<std::vector<uint8_t>> text;
    if (path) text = read_host_file(*path);
    if (!text || text->empty()) return r;
    uint32_t limit = as_module ? kModuleLimit : capacity_;
    if (text->size() >= limit) {
        r.too_long_size = uint32_t(std::min<size_t>(text->size(), UINT32_MAX));
        return r;
    }
    auto existing = by_path_.find(*path + (scrambled ? "" : " plain"));
    r.file = existing != by_path_.end() ? existing->second : add_text(*path, std::move(*text), scrambled);
    files_[*r.file].is_module |= as_module;
    return r;
}

// First reading: the labels a file defines, the names D: dimensions and the
// files it loads, so that every file of the course is known before any
// line is examined.
void Checker::survey(size_t f) {
    SourceFile& file = files_[f];
    file.lines = split_lines(file.text.data(), uint32_t(file.text.size()));
    if (file.scrambled && !looks_like_program(file.text.data(), uint32_t(file.text.size()))) {
        file.readable = false;
        findings_.push_back(
            {f, 0,
             "does not look like a program scrambled with this key; try: pixtool findkey " + file.name});
        return;
    }
    std::vector<LineReading> readings;
    bool continuing = false;
    int pattern_left = 0;
    for (const ProgramLine& line : file.lines.lines) {
        readings.push_back(pattern_left > 0 ? read_pattern_line(line.text.data(), pattern_left)
                                            : read_line(line.text.data(), names_, continuing));
        const LineReading& reading = readings.back();
        pattern_left = reading.pattern_left;
        if (reading.has_statement || reading.continues_type) continuing = reading.continues_type;
        if (!reading.label.empty() && !file.labels.count(key_of(reading.label))) {
            file.labels[key_of(reading.label)] = line.number;
            file.label_names[key_of(reading.label)] = reading.label;
        }
        names_.dimensioned.insert(reading.dimensioned.begin(), reading.dimensioned.end());
    }
    for (const LineReading& reading : readings) {
        if (reading.target == TargetKind::use && !defines(f, reading.target_name)) {
            const Resolution& r = resolve(file_name(reading), !reading.plain_file, true);
            if (r.file) files_[*r.file].callers.insert(f);
        } else if (reading.target == TargetKind::link) {
            resolve(file_name(reading), !reading.plain_file, false);
        }
    }
}

void Checker::check_entry(size_t f, uint32_t line, const std::optional<size_t>& target,
                          const std::string& entry) {
    if (!target || entry.empty() || !files_[*target].readable || defines(*target, entry)) return;
    findings_.push_back(
        {f, line, "This label is not found: " + entry + " (in " + files_[*target].name + ")"});
}

void Checker::check_target(size_t f, uint32_t line, const LineReading& reading) {
    const SourceFile& file = files_[f];
    const std::string& name = reading.target_name;
    switch (reading.target) {
        case TargetKind::none:
            return;
        case TargetKind::jump:
            if (!defines(f, name)) findings_.push_back({f, line, "This label is not found: " + name});
            return;
        case TargetKind::end: {
            // E: returns first, then jumps in the program it returned to:
            // this one, or for a module the program that called it.
            bool found = defines(f, name);
            if (file.is_module)
                for (size_t caller : file.callers) found |= defines(caller, name);
            if (!found) findings_.push_back({f, line, "This label is not found: " + name});
            return;
        }
        case TargetKind::use: {
            if (defines(f, name)) return;
            std::string dos_name = file_name(reading);
            const Resolution& r = resolve(dos_name, !reading.plain_file, true);
            if (r.too_long_size)
                findings_.push_back({f, line,
                                     "file error (" + dos_name + " has " + std::to_string(r.too_long_size) +
                                         " bytes; " + shorter_than(kModuleLimit, "a module") + ")"});
            else if (!r.file)
                findings_.push_back({f, line, dos_name + " not found"});
            check_entry(f, line, r.file, reading.entry);
            return;
        }
        case TargetKind::link: {
            std::string dos_name = file_name(reading);
            const Resolution& r = resolve(dos_name, !reading.plain_file, false);
            if (r.too_long_size)
                findings_.push_back({f, line,
                                     "program too long (" + dos_name + " has " +
                                         std::to_string(r.too_long_size) + " bytes; " +
                                         shorter_than(capacity_, "a program") + ")"});
            else if (!r.file)
                findings_.push_back({f, line, "link error (" + dos_name + " not found)"});
            check_entry(f, line, r.file, reading.entry);
            return;
        }
    }
}

// Second reading, with the whole course known: every line's own errors and
// its labels, jumps and calls.
void Checker::examine(size_t f) {
    const SourceFile& file = files_[f];
    if (!file.readable) return;
    for (const LineNote& note : file.lines.notes) findings_.push_back({f, note.number, note.message});
    bool continuing = false;
    int pattern_left = 0;
    for (const ProgramLine& line : file.lines.lines) {
        LineReading reading = pattern_left > 0 ? read_pattern_line(line.text.data(), pattern_left)
                                               : read_line(line.text.data(), names_, continuing);
        pattern_left = reading.pattern_left;
        if (reading.has_statement || reading.continues_type) continuing = reading.continues_type;
        if (!reading.fault.empty()) findings_.push_back({f, line.number, reading.fault});
        if (!reading.label.empty()) {
            std::string key = key_of(reading.label);
            uint32_t first = file.labels.at(key);
            if (first != line.number) {
                std::string message =
                    "label " + reading.label + " defined twice; the second is unreachable by name";
                const std::string& first_name = file.label_names.at(key);
                if (first_name != reading.label)
                    message += " (only six characters count: " + first_name + " on line " +
                               std::to_string(first) + ")";
                findings_.push_back({f, line.number, message});
            }
        }
        check_target(f, line.number, reading);
    }
}

void Checker::run() {
    for (size_t examined = 0;;) {
        while (!to_survey_.empty()) {
            size_t f = to_survey_.front();
            to_survey_.pop_front();
            survey(f);
        }
        if (examined == files_.size()) break;
        examine(examined++);
    }
}

int Checker::report(std::FILE* out) {
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    for (const Finding& finding : findings_) {
        const std::string& name = files_[finding.file].name;
        if (finding.line == 0) {
            std::fprintf(out, "%s: %s\n", name.c_str(), finding.message.c_str());
        } else {
            std::fprintf(out, "%s:%u: %s\n", name.c_str(), unsigned(finding.line), finding.message.c_str());
        }
    }
    return findings_.empty() ? 0 : 1;
}

}  // namespace

int check_program(Interpreter& in, const CheckOptions& options, std::FILE* out) {
    const std::vector<std::string>& args = options.arguments;
    if (args.empty()) {
        std::fputs("lectern: --check needs the name of a program\n", stderr);
        return 2;
    }
    uint32_t capacity = uint32_t(program_block_paragraphs(args)) * 16 - 1;
    Checker checker(in, capacity);
    if (is_handover(args)) {
        uint16_t length = command_number(args[2]);
        if (length >= capacity) {
            checker.add_too_long(kHandedOverName, length);
        } else {
            std::vector<uint8_t> text(length);
            text.resize(std::fread(text.data(), 1, length, options.handover_input));
            text.resize(size_t(std::find(text.begin(), text.end(), 0) - text.begin()));
            checker.add_handed_over(std::move(text));
        }
    } else if (!checker.add_main(args[0], out)) {
        return 1;
    }
    checker.run();
    return checker.report(out);
}

}  // namespace lectern
