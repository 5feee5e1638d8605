#include "authoring/trace.h"

#include <cstring>

#include "core/errors.h"

namespace lectern {

namespace {

constexpr uint8_t kVariableMarker = 0xFA, kFiller = 0xFB, kLabelMarker = 0xFD;
constexpr uint8_t kMarkerBias = 32;
constexpr int kLabelEntrySize = 10;

inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c; }
inline bool is_name_character(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '$' || c == '%';
}

// A name from a table slot, or "?" when the slot holds no name (a marker
// left over from before P:W, say).
std::string table_name(const char* stored, int size) {
    std::string name;
    for (int i = 0; i < size && stored[i]; ++i) {
        if (!is_name_character(uint8_t(stored[i]))) return "?";
        name += stored[i];
    }
    return name.empty() ? "?" : name;
}

}  // namespace

void Trace::begin(const Interpreter& in, uint32_t offset) {
    line_ = in.program_name;
    line_ += ' ';
    line_ += std::to_string(offset);
    line_ += ' ';
}

void Trace::add_code(uint8_t code) {
    if (append_) {
        append_(line_, code);
    } else {
        line_ += char(code);
    }
}

void Trace::finish() {
    line_ += '\n';
    std::fwrite(line_.data(), 1, line_.size(), out_);
}

bool Trace::written(const Interpreter& in, uint32_t offset, uint8_t byte) const {
    auto found = loaded_.find(in.program_segment);
    if (found == loaded_.end() || offset >= found->second.size()) return true;
    return found->second[offset] != byte;
}

void Trace::add_text(Interpreter& in, const uint8_t* text, uint32_t length, bool from_program) {
    uint32_t base = in.current_line;
    for (uint32_t i = 0; i < length;) {
        uint8_t c = text[i];
        bool marker = from_program && i + 1 < length && (c == kVariableMarker || c == kLabelMarker) &&
                      written(in, base + i, c);
        if (!marker) {
            if (!(from_program && c == kFiller && written(in, base + i, c))) add_code(c);
            ++i;
            continue;
        }
        int index = text[i + 1] - kMarkerBias;
        i += 2;
        if (c == kVariableMarker) {
            bool known = index >= 0 && index < in.variable_next;
            line_ += known ? table_name(in.variable(index).var_name, 7) : "?";
            while (i < length && text[i] == kFiller && written(in, base + i, kFiller)) ++i;
            continue;
        }
        // The marker covers the first two characters of the label name; the
        // rest of the name as written follows it in the text.
        uint32_t slot = uint32_t(in.label_base) + uint32_t(index) * kLabelEntrySize;
        std::string name =
            slot + kLabelEntrySize <= 0x10000u ? table_name(in.label(uint16_t(slot)).name, 6) : "?";
        line_ += name;
        for (size_t j = 2; j < name.size() && i < length && lower(text[i]) == uint8_t(name[j]); ++j) ++i;
    }
}

void Trace::statement(Interpreter& in, const uint8_t* text, uint32_t length, bool from_program) {
    ++statements_;
    statement_line_ = in.current_line;
    begin(in, in.current_line);
    add_text(in, text, length, from_program);
    finish();
}

void Trace::error(Interpreter& in, ErrorCode code) {
    // As on the screen, only the first error of a statement counts.
    if (!in.quiet_errors && in.reported_line == int32_t(in.current_line)) return;
    if (error_statement_ == statements_ && error_line_ == int32_t(in.current_line)) return;
    error_statement_ = statements_;
    error_line_ = in.current_line;
    begin(in, in.current_line);
    line_ += "! ";
    line_ += error_text(code);
    while (!line_.empty() && line_.back() == ' ') line_.pop_back();
    if (in.quiet_errors) line_ += " (not shown: P:I)";
    line_ += ": ";
    const uint8_t* text = in.line_buffer();
    add_text(in, text, uint32_t(std::strlen(reinterpret_cast<const char*>(text))), !in.no_write_back);
    finish();
}

void Trace::note(Interpreter& in, const std::string& message) {
    // A search reads on to the end of the text; the line that started it is
    // the last statement that ran.
    begin(in, statement_line_);
    line_ += "! ";
    for (char c : message) add_code(uint8_t(c));
    finish();
}

void Trace::program_loaded(Interpreter& in) {
    const uint8_t* text = in.program_text();
    loaded_[in.program_segment].assign(text, text + in.program_length);
}

void trace_statement(Interpreter& in) {
    const uint8_t* text = in.line_buffer();
    // After X: the LineBuffer holds the executed string, not program text.
    in.trace->statement(in, text, uint32_t(std::strlen(reinterpret_cast<const char*>(text))),
                        !in.no_write_back);
}

void trace_statement(Interpreter& in, const uint8_t* text, uint32_t length) {
    in.trace->statement(in, text, length, true);
}

void trace_error(Interpreter& in, ErrorCode code) { in.trace->error(in, code); }
void trace_note(Interpreter& in, const std::string& message) { in.trace->note(in, message); }
void trace_program_loaded(Interpreter& in) {
    if (in.trace) in.trace->program_loaded(in);
}

}  // namespace lectern
