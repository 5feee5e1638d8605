// The owner's view of the decoded-line cache (core/compiled_lines.h).
#pragma once

namespace lectern {

class CompiledLines;
struct CompiledLinesDeleter {
    void operator()(CompiledLines* p) const;
};
CompiledLines* make_compiled_lines();

}  // namespace lectern
