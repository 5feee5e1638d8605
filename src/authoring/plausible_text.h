// How much a run of bytes looks like program text. A .PIX file unscrambled
// with the wrong key comes out as bytes with control codes scattered through
// them and no CR LF line ends; lectern refuses such a file rather than run
// it, and pixtool's key finder ranks the 65,536 keys by the score.
#pragma once
#include <cstdint>

namespace lectern {

// False only for text that is plainly not a program: more than a few percent
// of control bytes other than the tab, line ends, form feed and the end-of-file
// mark; a long text with (almost) no CR LF, unless it is clean text with LF
// line ends; or a text without line ends made mostly of codes above 127.
bool looks_like_program(const uint8_t* text, uint32_t length);

// Higher for text that reads more like a program: printable characters, CR LF
// line ends, and lines that begin with a statement head ("T:", "AS:",
// "J(x>1):") or a label ("*menu").
int64_t program_text_score(const uint8_t* text, uint32_t length);

}  // namespace lectern
