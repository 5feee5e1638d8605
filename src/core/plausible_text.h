// How much a run of bytes looks like program text. A .PIX file unscrambled
// with the wrong key loses what every program line begins with: the
// statement head (op code, modifiers and the colon or a condition), the
// label or the continuation colon. lectern refuses such a file rather than
// run it, and pixtool's key finder ranks the 65,536 keys by the score.
#pragma once
#include <cstdint>

namespace lectern {

// False only for text that is plainly not a program: fewer than half
// of its non-blank lines (ended by CR, LF or both) opens with a statement
// head, a label or a continuation colon. Never judged by line length.
bool looks_like_program(const uint8_t* text, uint32_t length);

// Higher for text that reads more like a program: printable characters, CR LF
// line ends, and lines that begin with a statement head ("T:", "AS:",
// "J(x>1):") or a label ("*menu").
int64_t program_text_score(const uint8_t* text, uint32_t length);

}  // namespace lectern
