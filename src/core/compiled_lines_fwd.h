// The owner's view of the decoded-line cache (core/compiled_lines.h).
#pragma once

#include <cstdint>

namespace lectern {

constexpr uint16_t kNoPendingLine = 0xFFFF;

class CompiledLines;
struct CompiledLinesDeleter {
    void operator()(CompiledLines* p) const;
};
CompiledLines* make_compiled_lines();

}  // namespace lectern
