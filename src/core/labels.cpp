/*
 * Resolves the labels of J:, U: and E: and loads the modules that U: names. Labels are entered as
 * their lines run into 10-byte entries from label_base to label_end. A name found there may be
 * overwritten in the program text by a two-byte marker, 0xFD and the slot number plus 32, which
 * later runs read as a direct index. A label not yet known starts a forward search from
 * scanned_to. At the end of the text that search either loads a module file (from U:) or reports
 * the label as not found. U: pushes the caller's state on the use stack, and E: or the end of the
 * text pops it.
 */
#include "core/labels.h"

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/loading.h"
#include "core/running_program.h"
#include "core/statement_loop.h"
#include "authoring/trace.h"
#include "screen/keyboard.h"
#include "screen/output.h"
#include "values/evaluator.h"

namespace lectern {

namespace {

constexpr uint16_t kLabelEntry = 10;
constexpr uint16_t kLabelTableUsable = 4990;  // 499 entries
// The marker byte is the slot plus 32, so slots up to 199 give bytes up to 231.
constexpr int kMarkerEntries = 200;

// Folds case by setting bit 0x20, so 'A' (0x41) becomes 0x61; '@' (0x40) becomes 0x60 and stays
// outside the range.
inline bool is_alnum(uint8_t c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}
inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c; }

// Names are compared on their first six characters.
bool same_label(const uint8_t* a, const char* b) {
    // Stops at six characters, so "lesson1" and "lesson2" match the same entry; a shared zero
    // before that ends the compare as equal.
    for (int i = 0; i < 6; ++i) {
        if (a[i] != uint8_t(b[i])) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

void module_return(Interpreter& in, const UseEntry& entry) {
    in.machine.dos.free_paragraphs(in.program_segment);
    in.program_segment = entry.program_segment;
    in.scanned_to = entry.scanned_to;
    // Drops the module's labels before the caller's base comes back.
    in.label_end = in.label_base;
    in.label_base = entry.label_base;
    leave_module(in);
}

void load_module(Interpreter& in) {
    in.search_by_use = false;
    in.end_of_text = false;
    in.search_mode = SearchMode::none;
    // J and H flags together select a plain .PIL file; every other case selects .PIX, and !plain
    // tells the loader which.
    bool plain = in.head.j_flag && in.head.hold_flag;
    std::string name = reinterpret_cast<const char*>(in.search_label);
    name += plain ? ".PIL" : ".PIX";
    int32_t size = file_size_query(in, name, true);
    if (size < 0) {
        if (in.trace) trace_note(in, name + " not found");
        put_string(in, (name + " not found\r").c_str());
        in.next_line = in.resume_line;
        // Discards the entry that U: pushed, so no later E: returns through it.
        if (in.use_depth > 0) --in.use_depth;
        return;
    }
    if (size >= 0xFFFF) {
        // The text length is a 16-bit count; a larger module cannot run.
        report_error(in, ErrorCode::file);
        stop_program(in);
    }
    in.program_length = uint16_t(size);
    // One paragraph over size/16: 1000 bytes gives 62 + 1 = 63 paragraphs, 1008 bytes.
    uint16_t block = in.machine.dos.allocate_paragraphs(uint16_t(size / 16 + 1));
    if (block == 0) {
        report_error(in, ErrorCode::mspace);
        stop_program(in);
    }
    uint16_t count = load_program_file(in, block, name, !plain, uint32_t(size));
    // A count of 0 means the load failed; the name is retried as found on PIPATH.
    if (count == 0) {
        name = find_on_path(in, name, "PIPATH");
        count = load_program_file(in, block, name, !plain, uint32_t(size));
    }
    if (count == 0) {
        in.machine.dos.free_paragraphs(block);
        report_error(in, ErrorCode::file);
        stop_program(in);
    }
    in.program_segment = block;
    enter_module(in, name, !plain);
    in.next_line = 0;
    if (in.use_depth > 0) {
        // Records the caller's label_base and scanned_to as they stand after the search, over what
        // U: stored.
        UseEntry& caller = in.use_entry(in.use_depth - 1);
        caller.label_base = in.label_base;
        caller.scanned_to = in.scanned_to;
    }
    // The module's labels go right after the caller's, in the same table.
    in.label_base = in.label_end;
    in.scanned_to = 0;
    in.last_accept_line = 0;
    in.last_problem_line = 0;
    if (in.module_entry[0] != 0) {
        // The entry label is not text of the module's lines: no write-back.
        uint8_t* line = in.line_buffer();
        std::memcpy(line, in.module_entry, sizeof in.module_entry);
        line[sizeof in.module_entry] = 0;
        in.scan = line;
        in.no_write_back = true;
        jump_to(in, false);
    }
}

}  // namespace

bool parse_label(Interpreter& in) {
    uint8_t c = *in.scan;
    if (c == 0xFD) {
        in.label_name[0] = 0xFD;
        in.label_name[1] = in.scan[1];
        in.label_name[2] = 0;
        in.scan += 2;
        while (*in.scan == 0xFB) ++in.scan;
        return true;
    }
    if (!is_alnum(c)) return false;
    in.label_name_position = uint16_t(in.scan - in.line_buffer());
    int n = 0;
    while (n < 8 && is_alnum(*in.scan)) in.label_name[n++] = lower(*in.scan++);
    in.label_name[n] = 0;
    return true;
}

int32_t find_label(Interpreter& in) {
    if (in.label_name[0] == 0xFD) {
        // Read the slot as it stands: the marker was written for it.
        uint32_t entry = in.label_base + uint32_t(uint8_t(in.label_name[1] - 32)) * kLabelEntry;
        return in.label(uint16_t(entry)).line;
    }
    // current_line is the line's offset in the program text and the LineBuffer holds that line
    // byte for byte, so the sum addresses the name in the text.
    const uint32_t at = uint32_t(in.current_line) + in.label_name_position;
    const FoundLabel found = look_up_label(in, in.label_name, at);
    if (found.writes_marker && !in.no_write_back) {
        ++in.write_backs;
        in.program_text()[at] = 0xFD;
        in.program_text()[at + 1] = uint8_t(found.number + 32);
    }
    return found.line;
}

FoundLabel look_up_label(Interpreter& in, const uint8_t* name, uint32_t name_at) {
    FoundLabel found;
    for (uint16_t e = in.label_base; e < in.label_end; e = uint16_t(e + kLabelEntry)) {
        if (!same_label(name, in.label(e).name)) continue;
        found.number = (e - in.label_base) / kLabelEntry;
        const size_t name_length = std::strlen(reinterpret_cast<const char*>(name));
        // A marker takes two bytes, so only names of two or more characters, slots under 200 and
        // both bytes inside the text qualify.
        found.writes_marker =
            name_length >= 2 && found.number < kMarkerEntries && name_at + 1 < in.program_length;
        found.line = in.label(e).line;
        return found;
    }
    return found;
}

void define_label(Interpreter& in) {
    ++in.scan;
    // A bare "*" remembers the line for J:* and defines no named label.
    if (*in.scan <= ' ') {
        in.last_label_line = in.current_line;
        in.label_name[0] = 0;
        return;
    }
    if (!parse_label(in)) {
        in.label_name[0] = 0;
        return;
    }
    // Lines below scanned_to have entered their labels already; running them again adds no
    // duplicates.
    if (in.current_line < in.scanned_to) return;
    LabelEntry& entry = in.label(in.label_end);
    std::memset(entry.name, 0, sizeof entry.name);
    std::memcpy(entry.name, in.label_name, 6);
    entry.line = in.current_line;
    // When the table is full, label_end does not move, so the next definition overwrites this
    // entry.
    if (in.label_end < in.table_start + kLabelTableUsable) {
        in.label_end = uint16_t(in.label_end + kLabelEntry);
    } else {
        report_error(in, ErrorCode::lspace);
    }
}

void jump_to(Interpreter& in, bool by_use) {
    key_ready(in);  // gives DOS its chance to act on Ctrl-C in a loop of jumps
    uint8_t c = *in.scan;
    // @p and @m only set skip flags; @a and @- jump to the last accept or problem line. A lone '@'
    // leaves scan where it is.
    if (c == '@') {
        uint8_t which = lower(in.scan[1]);
        in.skip_to_problem = which == 'p';
        in.skip_to_match = which == 'm';
        if (which == 'a') in.next_line = in.last_accept_line;
        if (which == '-') in.next_line = in.last_problem_line;
        if (which) in.scan += 2;
        return;
    }
    if (c == '#') {
        ++in.scan;
        uint16_t target = uint16_t(read_int_argument(in));
        // A forward target becomes an offset search, so the lines between run through define_label
        // on the way; a backward target jumps directly.
        if (target > in.current_line) {
            in.search_mode = SearchMode::offset;
            in.search_target = target;
        } else {
            in.next_line = target;
        }
        in.search_by_use = false;
        return;
    }
    if (c == '*') {
        // "*" followed by a blank jumps to the last unnamed label; "*name" only skips the star.
        if (in.scan[1] <= ' ') {
            in.next_line = in.last_label_line;
            return;
        }
        ++in.scan;
    }
    if (!parse_label(in)) {
        report_error(in, ErrorCode::label);
        return;
    }
    int32_t line = find_label(in);
    if (line >= 0) {
        in.next_line = uint16_t(line);
        return;
    }
    // Not yet known: searches from scanned_to, remembers where to resume, and keeps up to 10 bytes
    // after an optional comma as the module's entry label.
    std::memset(in.search_label, 0, sizeof in.search_label);
    std::memcpy(in.search_label, in.label_name, 8);
    in.search_mode = SearchMode::label;
    in.resume_line = in.next_line;
    in.next_line = in.scanned_to;
    skip_blanks(in);
    if (*in.scan == ',') ++in.scan;
    skip_blanks(in);
    std::memset(in.module_entry, 0, sizeof in.module_entry);
    for (int i = 0; i < 10 && in.scan[i]; ++i) in.module_entry[i] = in.scan[i];
    in.search_by_use = by_use;
}

// J: target
void jump_statement(Interpreter& in) { jump_to(in, false); }

// U: label [, entry]
void use_statement(Interpreter& in) {
    if (in.use_depth >= ds::kUseStackEntries) {
        report_error(in, ErrorCode::uspace);
        return;
    }
    UseEntry& entry = in.use_entry(in.use_depth++);
    entry.program_segment = in.program_segment;
    entry.return_line = in.next_line;
    entry.program_length = in.program_length;
    entry.label_base = in.label_base;
    entry.scanned_to = in.scanned_to;
    entry.last_accept_line = in.last_accept_line;
    entry.last_problem_line = in.last_problem_line;
    jump_to(in, true);
}

static void return_from_use(Interpreter& in) {
    if (in.use_depth == 0) stop_program(in);
    // Copied out of the stack before the slot is freed for reuse.
    UseEntry entry = in.use_entry(--in.use_depth);
    in.next_line = entry.return_line;
    in.program_length = entry.program_length;
    in.last_accept_line = entry.last_accept_line;
    in.last_problem_line = entry.last_problem_line;
    in.end_of_text = false;
    // A different segment means the call came from another program, so the module is left.
    if (entry.program_segment != in.program_segment) module_return(in, entry);
    in.search_by_use = false;
}

// E: [label]
void end_statement(Interpreter& in) {
    return_from_use(in);
    if (*in.scan != 0) {
        // return_from_use may have switched program_segment, so a write-back at current_line would
        // land in the other program's text.
        in.no_write_back = true;
        jump_to(in, false);
    }
}

void end_of_text_reached(Interpreter& in) {
    switch (in.search_mode) {
        // Reaching the end of the text with no search pending acts as E:, and with no caller it
        // ends the program.
        case SearchMode::none: return_from_use(in); break;
        case SearchMode::label:
            if (in.search_by_use) {
                load_module(in);
            } else {
                label_not_found(in);
            }
            break;
        case SearchMode::offset: label_not_found(in); break;
    }
}

void label_not_found(Interpreter& in) {
    in.search_mode = SearchMode::none;
    const char* label = reinterpret_cast<const char*>(in.search_label);
    if (in.trace) trace_note(in, std::string("This label is not found: ") + label);
    ReportOutput output(in);
    put_char(in, 13);
    put_string(in, "This label is not found: ");
    put_string(in, label);
    ask_to_go_on(in);
    in.end_of_text = false;
    in.next_line = in.resume_line;
}

}  // namespace lectern
