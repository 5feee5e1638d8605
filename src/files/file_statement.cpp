#include "files/file_statement.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/statement_loop.h"
#include "files/load_file.h"
#include "values/evaluator.h"
#include "values/values.h"

namespace lectern {

namespace {

// Data file positions are 32-bit byte offsets, as DOS keeps them.
constexpr double kLastPosition = 2147483647.0;
// A buffer of n bytes takes n / 16 + 1 paragraphs, a 16-bit count.
constexpr double kLargestBuffer = 0xFFFF * 16.0;

const VariableEntry* string_variable(Interpreter& in, const OperandEntry& operand) {
    if (operand.op_kind != kOperandVariable) return nullptr;
    const VariableEntry* v = reinterpret_cast<const VariableEntry*>(in.ds + operand.op_variable);
    return v->var_kind == kString ? v : nullptr;
}

uint32_t capacity_of(const VariableEntry& v) { return v.var_capacity < 0 ? 0 : uint32_t(v.var_capacity); }

// FXH: size
void allocate_far_buffer(Interpreter& in) {
    if (in.far_buffer != 0) return;
    if (!evaluate(in)) {
        report_error(in, ErrorCode::syntax);
        return;
    }
    const float size = pop_number(in);
    if (!(size >= 0.0f) || double(size) >= kLargestBuffer) {
        report_error(in, ErrorCode::xspace);
        return;
    }
    const uint16_t segment = in.machine.dos.allocate_paragraphs(uint16_t(uint32_t(size) / 16 + 1));
    if (segment == 0) {
        report_error(in, ErrorCode::xspace);
        return;
    }
    in.far_buffer = segment;
    in.far_buffer_size = size;
}

// FX: [name]
void open_data_file(Interpreter& in) {
    Dos& dos = in.machine.dos;
    if (in.data_file >= 0) {
        dos.close(in.data_file);
        in.data_file = -1;
    }
    if (*in.scan == 0) return;
    std::string name(reinterpret_cast<const char*>(in.scan));
    in.scan += name.size();
    // Device names lose their colon: PRN:, AUX:, COM1:, LPT1:.
    if (name.size() >= 4 && name[3] == ':') name.resize(3);
    if (name.size() >= 5 && name[4] == ':') name.resize(4);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const int handle = dos.open(name, OpenMode::read_write_create);
    if (handle < 0) {
        report_error(in, ErrorCode::open);
        return;
    }
    in.data_file = handle;
}

// FO: position, data [, count] with H: the count bytes of the data go into
// the far buffer. The count defaults to the string's length, or to the
// whole capacity of a string variable; bytes asked for beyond what the
// string holds are zeros.
void write_far_buffer(Interpreter& in, double position, StringRef data, uint32_t available, int32_t count) {
    if (count < 0 || !(position >= 0) || position + count >= double(in.far_buffer_size)) {
        report_error(in, ErrorCode::subscript);
        return;
    }
    const uint32_t at = uint32_t(in.far_buffer) * 16 + uint32_t(position);
    for (uint32_t i = 0; i < uint32_t(count); ++i)
        in.machine.memory.write_linear(at + i, i < available ? in.ds[uint16_t(data.text + i)] : 0);
}

// FI: position, variable with H: capacity bytes of the far buffer.
void read_far_buffer(Interpreter& in, double position, const VariableEntry& v) {
    const uint32_t capacity = capacity_of(v);
    if (!(position >= 0) || position + capacity >= double(in.far_buffer_size)) {
        report_error(in, ErrorCode::subscript);
        return;
    }
    const uint32_t at = uint32_t(in.far_buffer) * 16 + uint32_t(position);
    uint8_t* text = in.at(v.var_text);
    for (uint32_t i = 0; i < capacity; ++i) text[i] = in.machine.memory.read_linear(at + i);
    text[capacity] = 0;
}

// F: position | FO: position, data [, count] | FI: position, variable
// (H: the far buffer instead of the data file)
void file_transfer(Interpreter& in) {
    const bool far = in.head.hold_flag;
    if (far ? in.far_buffer == 0 : in.data_file < 0) {
        report_error(in, ErrorCode::file);
        return;
    }
    if (!evaluate(in)) {
        report_error(in, ErrorCode::syntax);
        return;
    }
    const double position = std::trunc(double(pop_number(in)));
    Dos& dos = in.machine.dos;
    bool placed = false;  // the data file is at the position
    if (!far && position >= 0 && position <= kLastPosition)
        placed = dos.seek(in.data_file, int64_t(position), 0) >= 0;
    skip_blanks(in);
    if (*in.scan == ',') ++in.scan;

    if (in.file_direction == 'o') {
        if (!evaluate(in)) {
            report_error(in, ErrorCode::syntax);
            return;
        }
        const VariableEntry* variable = string_variable(in, in.operand(in.operand_top - 1));
        const StringRef data = pop_string(in);
        if (!far) {
            // A write that cannot be made (a full disk, a bad position) must
            // not pass for done.
            if (!placed || dos.write_bytes(in.data_file, in.at(data.text), data.length) != data.length)
                report_error(in, ErrorCode::file);
            return;
        }
        const uint32_t available = variable ? capacity_of(*variable) : data.length;
        int32_t count = int32_t(available);
        skip_blanks(in);
        if (*in.scan == ',') {
            ++in.scan;
            count = read_int_argument(in);
        }
        write_far_buffer(in, position, data, available, count);
        return;
    }

    if (in.file_direction == 'i') {
        const VariableEntry* variable = nullptr;
        if (find_variable(in, false)) variable = string_variable(in, in.operand(--in.operand_top));
        if (variable == nullptr) {
            report_error(in, ErrorCode::variable);
            return;
        }
        if (far) {
            read_far_buffer(in, position, *variable);
            return;
        }
        // Bytes the file does not have read as 0xFF.
        const uint32_t capacity = capacity_of(*variable);
        uint8_t* text = in.at(variable->var_text);
        const uint32_t got = placed ? dos.read_bytes(in.data_file, text, capacity) : 0;
        std::memset(text + got, 0xFF, capacity - got);
        text[capacity] = 0;
    }
}

}  // namespace

// F: position, data | FX: name | FXH: size | FJ: variable, name
void file_statement(Interpreter& in) {
    if (in.head.j_flag)
        load_file_variable(in);
    else if (in.head.x_flag && in.head.hold_flag)
        allocate_far_buffer(in);
    else if (in.head.x_flag)
        open_data_file(in);
    else
        file_transfer(in);
}

}  // namespace lectern
