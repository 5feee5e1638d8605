/*
 * Walks the evaluator's grammar over a line as recursive descent, without evaluating anything.
 * expression calls comparison, which calls sum, product, prefix and primary in turn; each moves p_
 * past what it reads and returns whether the form was there. primary reaches back into expression
 * for parentheses, function arguments and subscripts, so nesting recurses. fail keeps only the
 * first error code and note, so later failures in the same walk just return false. variable
 * records last_name_ and asks names_.dimensioned whether a following "(" is a subscript.
 */
#include "authoring/check_expression.h"

#include <cstring>

#include "values/functions.h"

namespace lectern {

namespace {

// A byte equal to kVariableMarker starts a two-byte variable reference, which any run of kFiller
// bytes may follow; variable() skips all of them and leaves last_name_ empty.
constexpr uint8_t kVariableMarker = 0xFA, kFiller = 0xFB;

inline bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
// Setting bit 0x20 folds upper case onto lower case, so one range test covers both cases, and no
// non-letter byte lands in a..z by it.
inline bool is_letter(uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c; }

// Compares exactly three characters of the line case-insensitively against a lower-case name, so
// "DEC(" matches "dec".
bool named(const uint8_t* name, const char* which) {
    for (int i = 0; i < 3; ++i)
        if (lower(name[i]) != uint8_t(which[i])) return false;
    return true;
}

}  // namespace

// Only the first code and note are kept. It returns false so callers can write "return fail(...)".
bool ExpressionReader::fail(ErrorCode code, const char* note) {
    if (!fault_) {
        fault_ = code;
        fault_note_ = note;
    }
    return false;
}

// logical -> comparison { ("&" | "!") comparison }
bool ExpressionReader::expression() {
    if (!comparison()) return false;
    for (;;) {
        skip_blanks();
        uint8_t op = *p_;
        // A "!" followed by another "!" is sum's concatenation, not the logical operator, so it
        // ends this loop.
        if (op != '&' && !(op == '!' && p_[1] != '!')) return true;
        ++p_;
        if (!comparison()) return false;
    }
}

// comparison -> sum { ("=" | "<" | ">" | "<>" | "<=" | ">=") sum }
bool ExpressionReader::comparison() {
    if (!sum()) return false;
    for (;;) {
        skip_blanks();
        uint8_t c = *p_;
        if (c == '=') {
            ++p_;
        } else if (c == '<' || c == '>') {
            // "<=", ">=" and "<>" take two characters and every other comparison takes one: "a<>b"
            // skips 2, "a>b" skips 1.
            p_ += (p_[1] == '=' || (c == '<' && p_[1] == '>')) ? 2 : 1;
        } else {
            return true;
        }
        if (!sum()) return false;
    }
}

// sum -> product { ("+" | "-" | "!!") product }
bool ExpressionReader::sum() {
    if (!product()) return false;
    for (;;) {
        skip_blanks();
        uint8_t op = *p_;
        // Two "!" in a row concatenate and take two characters; a single "!" is left for
        // expression's logical loop.
        bool concat = op == '!' && p_[1] == '!';
        if (op != '+' && op != '-' && !concat) return true;
        p_ += concat ? 2 : 1;
        if (!product()) return false;
    }
}

// product -> prefix { ("*" | "/" | "%") prefix }
bool ExpressionReader::product() {
    if (!prefix()) return false;
    for (;;) {
        skip_blanks();
        uint8_t op = *p_;
        if (op != '*' && op != '/' && op != '%') return true;
        ++p_;
        if (!prefix()) return false;
    }
}

// prefix -> [ "-" | "^" | "~" ] primary
bool ExpressionReader::prefix() {
    skip_blanks();
    uint8_t op = *p_;
    // At most one prefix sign is taken here.
    if (op == '-' || op == '^' || op == '~') ++p_;
    return primary();
}

// primary -> "(" logical ")" | number | function | system value | variable | string
bool ExpressionReader::primary() {
    skip_blanks();
    uint8_t c = *p_;
    if (c == '(') {
        ++p_;
        // A silent failure inside parentheses becomes an expression error; fail keeps any fault
        // the inner walk already recorded.
        if (!expression()) return fail(ErrorCode::expression, "the parentheses hold no expression");
        uint8_t close = *p_;
        // The zero byte is not stepped over, so an unclosed "(" at the line end leaves p_ on the
        // terminator.
        if (close) ++p_;
        return close == ')' || fail(ErrorCode::parenthesis, "a \"(\" is not closed");
    }
    bool ok;
    // A number is digits, at most one ".", then digits, so ".5", "5." and "12.34" read, and a
    // second "." stops it.
    if (is_digit(c) || c == '.') {
        while (is_digit(*p_)) ++p_;
        if (*p_ == '.') ++p_;
        while (is_digit(*p_)) ++p_;
        ok = true;
    } else if (function_index(p_) >= 0) {
        const uint8_t* name = p_;
        p_ += 3;
        ok = function_arguments(name);
    } else if (c == '%' && system_value()) {
        ok = true;
    } else if (variable(true)) {
        ok = true;
    } else if (c == '"') {
        ok = string_literal();
    } else {
        // Nothing here starts a primary: false without a fault, so the caller chooses the error to
        // report.
        return false;
    }
    skip_blanks();
    return ok;
}

// arguments -> "(" expression [further expressions by function] ")"
bool ExpressionReader::function_arguments(const uint8_t* name) {
    skip_blanks();
    uint8_t c = *p_;
    if (c) ++p_;
    if (c != '(') return fail(ErrorCode::parenthesis, "a function's argument goes in parentheses");
    auto argument = [this] {
        return expression() || fail(ErrorCode::expression, "a function argument is missing");
    };
    if (!argument()) return false;
    // dec, wrd and bwa always take a second argument, with an optional comma before it; swp takes
    // one only after a comma; ins takes two more only after a comma, the second comma optional.
    if (named(name, "dec") || named(name, "wrd") || named(name, "bwa")) {
        if (*p_ == ',') ++p_;
        if (!argument()) return false;
    } else if (named(name, "swp")) {
        if (*p_ == ',' && (++p_, !argument())) return false;
    } else if (named(name, "ins")) {
        if (*p_ == ',') {
            ++p_;
            if (!argument()) return false;
            if (*p_ == ',') ++p_;
            if (!argument()) return false;
        }
    }
    c = *p_;
    if (c) ++p_;
    return c == ')' || fail(ErrorCode::parenthesis, "no \")\" after a function's arguments");
}

bool ExpressionReader::string_literal() {
    ++p_;
    while (*p_ && *p_ != '"') ++p_;
    if (*p_ == '"') {
        ++p_;
        return true;
    }
    // The literal is the rest of the line; the statement goes on with it.
    fail(ErrorCode::quote, "the string has no closing quote");
    // Returning true lets the walk continue, while the stored quote error still decides what the
    // line reports.
    return true;
}

bool ExpressionReader::system_value() {
    uint8_t letter = lower(p_[1]);
    // strchr also matches the terminating zero, hence the letter == 0 test.
    if (!std::strchr("mnlexyrc", letter) || letter == 0) return false;
    p_ += 2;
    // %l may be written %len; the two extra letters are matched case-sensitively.
    if (letter == 'l' && p_[0] == 'e' && p_[1] == 'n') p_ += 2;
    return true;
}

bool ExpressionReader::variable(bool with_subscript) {
    uint8_t c = *p_;
    // %b is read with a subscript even when with_subscript is false; %a never takes one.
    if (c == '%' && (lower(p_[1]) == 'a' || lower(p_[1]) == 'b')) {
        last_name_ = lower(p_[1]) == 'a' ? "%a" : "%b";
        p_ += 2;
        if (last_name_ == "%b") subscript();
        return true;
    }
    if (c == kVariableMarker) {
        last_name_.clear();
        p_ += 2;
        while (*p_ == kFiller) ++p_;
        return true;
    }
    if (!is_letter(c)) return false;
    last_name_.clear();
    while (last_name_.size() < 6 && (is_letter(*p_) || is_digit(*p_))) last_name_ += char(lower(*p_++));
    if (last_name_.size() < 6 && *p_ == '$') {
        last_name_ += '$';
        ++p_;
    }
    // A "$" name, or one that some D: dimensioned, takes a "(" as its subscript; for any other
    // name the "(" is left to the caller.
    bool has_subscript = last_name_.back() == '$' || names_.dimensioned.count(last_name_) > 0;
    if (with_subscript && has_subscript) subscript();
    return true;
}

// subscript -> [ "(" expression [ "," expression ] ")" ]
bool ExpressionReader::subscript() {
    // Blanks belong to the subscript only when a "(" follows them; otherwise p_ goes back so the
    // caller still sees them.
    const uint8_t* saved = p_;
    skip_blanks();
    if (*p_ != '(') {
        p_ = saved;
        return true;
    }
    ++p_;
    if (!expression()) return fail(ErrorCode::expression, "no expression in a subscript");
    if (*p_ == ',') {
        ++p_;
        if (!expression()) return fail(ErrorCode::expression, "no expression in a subscript");
    }
    uint8_t close = *p_;
    if (close) ++p_;
    return close == ')' || fail(ErrorCode::parenthesis, "a subscript's \"(\" is not closed");
}

// int_argument -> digits | expression
bool ExpressionReader::int_argument() {
    skip_blanks();
    // A leading digit run is read as digits alone, so in "12.5" the argument ends before "." and
    // the rest is left unread.
    if (is_digit(*p_)) {
        while (is_digit(*p_)) ++p_;
        return true;
    }
    return expression();
}

}  // namespace lectern
