// How much a run of bytes looks like program text. A .PIX file unscrambled
// with the wrong key loses what every program line begins with: the
// statement head (op code, modifiers and the colon or a condition), the
// label or the continuation colon. lectern refuses such a file rather than
// run it, and pixtool's key finder ranks the 65,536 keys by the score.
#pragma once
#include <cstdint>
#include <vector>

#include "core/pix_key.h"

namespace lectern {

// False only for text that is plainly not a program: fewer than one in four
// of its non-blank lines (ended by CR, LF or both) opens with a statement
// head, a label or a continuation colon, or is a row of a character shape.
// Never judged by line length.
bool looks_like_program(const uint8_t* text, uint32_t length);

// Higher for text that reads more like a program: printable characters, CR LF
// line ends, and lines that begin with a statement head ("T:", "AS:",
// "J(x>1):") or a label ("*menu").
int64_t program_text_score(const uint8_t* text, uint32_t length);

// Whether a file was scrambled twice with `key`. Scrambling twice with one
// key nearly undoes itself: such a file still shows most of its statement
// heads, but some of its CR LF pairs are broken, which unscrambling it twice
// mends. A plain text reads better as it is.
bool scrambled_twice(const std::vector<uint8_t>& stored, const PixKey& key);

}  // namespace lectern
