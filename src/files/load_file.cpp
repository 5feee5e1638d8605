#include "files/load_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/loading.h"
#include "core/statement_loop.h"
#include "values/evaluator.h"
#include "values/values.h"

namespace lectern {

namespace {

// A sprite picture file is given room for the 17 pen records that follow
// the picture in memory.
constexpr int64_t kSpriteFileSize = 2048;
constexpr uint32_t kSpriteBlockSize = 2218;
constexpr uint32_t kHeader = 16;  // name header in front of the data
constexpr uint32_t kLargestString = 0x7FFF;

// Does the name header hold exactly `name`? `room` is the most characters
// it keeps; a longer name was cut short and never counts as the same file.
bool header_holds(const uint8_t* header, size_t room, const std::string& name) {
    if (name.size() > room) return false;
    if (std::memcmp(header, name.data(), name.size()) != 0) return false;
    return name.size() == room || header[name.size()] == 0;
}


// True when the variable already holds the file of this name.
bool already_loaded(Interpreter& in, const VariableEntry& v, const std::string& name) {
    if (v.var_kind == kString) {
        const size_t room = v.var_text - v.var_cell == int(kHeader) ? kHeader - 1 : kHeader;
        return header_holds(in.at(v.var_cell), room, name) && in.ds[v.var_text] != 0;
    }
    if (v.var_kind == kFarBlock) {
        uint8_t header[kHeader];
        in.machine.memory.read_block(v.var_text, 0, header, kHeader);
        return header_holds(header, kHeader, name) && in.machine.memory.read8(v.var_text, kHeader) != 0;
    }
    return false;
}

// The file's bytes from its start, `size` in all; what the file lacks is 0.
std::vector<uint8_t> read_whole(Dos& dos, int handle, uint32_t size) {
    std::vector<uint8_t> data(size, 0);
    dos.read_bytes(handle, data.data(), size);
    return data;
}

bool load_far_block(Interpreter& in, VariableEntry& v, int handle, const std::string& name, uint32_t size) {
    const uint32_t paragraphs = (size + 2 * kHeader) / 16;
    if (paragraphs > 0xFFFF) return false;
    Memory& memory = in.machine.memory;
    const uint16_t segment = in.machine.dos.allocate_paragraphs(uint16_t(paragraphs));
    if (segment == 0) return false;
    uint8_t header[kHeader] = {};
    std::memcpy(header, name.data(), std::min<size_t>(name.size(), kHeader));
    memory.write_block(segment, 0, header, kHeader);
    const std::vector<uint8_t> data = read_whole(in.machine.dos, handle, size);
    memory.write_block(segment, kHeader, data.data(), size);
    v.var_kind = kFarBlock;
    v.var_text = segment;
    v.var_capacity = int16_t(std::min(size, kLargestString));
    return true;
}

// The data starts on the first paragraph boundary at least 16 bytes into
// the block, so that V: can run it and seg/off address it as a paragraph.
bool load_string(Interpreter& in, VariableEntry& v, int handle, const std::string& name, uint32_t size) {
    if (size > kLargestString) return false;
    const uint16_t block = in.pool.allocate(size + 2 * kHeader);
    if (block == 0) return false;
    const uint16_t text = uint16_t((uint32_t(block) + kHeader + 15) & ~15u);
    const std::vector<uint8_t> data = read_whole(in.machine.dos, handle, size);
    if (size > 0) std::memcpy(in.at(text), data.data(), size);
    in.ds[text + size] = 0;
    // The header's zero byte must stay in front of the data.
    const size_t room = text - block == kHeader ? kHeader - 1 : kHeader;
    const size_t kept = std::min(name.size(), room);
    std::memcpy(in.at(block), name.data(), kept);
    in.ds[block + kept] = 0;
    v.var_kind = kString;
    v.var_cell = block;
    v.var_text = text;
    v.var_capacity = int16_t(size);
    return true;
}

}  // namespace

// FJ: variable, name | FJX: variable, name
void load_file_variable(Interpreter& in) {
    if (!find_variable(in, false)) {
        report_error(in, ErrorCode::variable);
        return;
    }
    const OperandEntry ref = in.operand(--in.operand_top);
    const int index = (int(ref.op_variable) - int(in.variable_table)) / int(sizeof(VariableEntry));
    if (ref.op_kind != kOperandVariable || index < 2) {
        // %a and %b own storage the heap never gave out.
        report_error(in, ErrorCode::variable);
        return;
    }
    VariableEntry& v = in.variable(index);
    skip_blanks(in);
    if (*in.scan) ++in.scan;  // the separator
    if (!evaluate(in)) {
        report_error(in, ErrorCode::open);
        return;
    }
    const StringRef value = pop_string(in);
    std::string name(reinterpret_cast<const char*>(in.at(value.text)), value.length);
    name.resize(std::min(name.size(), name.find('\0')));

    if (v.var_kind == kString && v.var_text - v.var_cell < int(kHeader)) {
        report_error(in, ErrorCode::conflict);  // a string made by D:
        return;
    }
    if (already_loaded(in, v, name)) return;
    if (v.var_kind != kNumeric) release_variable_storage(in, v);

    Dos& dos = in.machine.dos;
    int handle = dos.open(name, OpenMode::read);
    if (handle < 0) handle = dos.open(find_on_path(in, name, "PIPATH"), OpenMode::read);
    const int64_t file_size = handle < 0 ? -1 : dos.size(handle);
    if (file_size < 0) {
        if (handle >= 0) dos.close(handle);
        report_error(in, ErrorCode::file);
        return;
    }
    const uint32_t size = file_size == kSpriteFileSize ? kSpriteBlockSize
                                                       : uint32_t(std::min<int64_t>(file_size, 0x100000));
    const bool loaded = in.head.x_flag ? load_far_block(in, v, handle, name, size)
                                       : load_string(in, v, handle, name, size);
    dos.close(handle);
    if (!loaded) report_error(in, ErrorCode::xspace);
}

}  // namespace lectern
