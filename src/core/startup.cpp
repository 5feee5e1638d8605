/*
 * Turns the command line into a loaded program and a ready interpreter, then hands control to the
 * statement loop for good. Steps run in a fixed order: pacing options, then the program block
 * (from DOS, or else carved from the heap), then the program text (piped in for a handover, or
 * found by name), then the fixed tables, and last the initial state. Every failure goes through
 * message_and_end, so start_interpreter never returns.
 */
#include "core/startup.h"

#include <cstring>

#include "core/loading.h"
#include "core/named_program.h"
#include "core/running_program.h"
#include "core/statement_loop.h"
#include "values/values.h"

namespace lectern {

namespace {

constexpr uint16_t kDefaultParagraphs = 2048;
constexpr uint16_t kMaxParagraphs = 4096;
constexpr uint16_t kZeroDigitParagraphs = 2112;
constexpr uint32_t kFallbackBytes = 8224;
// The 32 spare bytes cover the up to 15 that are lost when the block's start is rounded up to a
// paragraph.
constexpr uint32_t kFallbackCapacity = 8192;

// The start-up messages keep their place on standard output, where lessons
// have always shown them; the line on standard error says what to do, and
// the status tells a script that nothing ran.
[[noreturn]] void message_and_end(Interpreter& in, const char* text, const std::string& advice) {
    in.machine.write_stdout(text, std::strlen(text));
    if (!advice.empty()) in.machine.note_for_user(advice);
    in.machine.exit(1);
}

// Rounds down, e.g. 4096 paragraphs * 16 = 65536 bytes gives (65537) / 1024 = 64 KB.
std::string kilobytes(uint32_t bytes) { return std::to_string((bytes + 1) / 1024) + " KB"; }

bool allocate_tables(Interpreter& in) {
    MemoryPool& pool = in.pool;
    // A block of 2048 paragraphs has a capacity of 32767 and gets 8000 bytes of string space; the
    // 8192-byte fallback gets 4096.
    uint32_t string_size = in.program_capacity >= 32767 ? 8000 : 4096;
    in.number_store = pool.allocate(1204);
    in.string_space = pool.allocate(string_size + 16);
    in.table_start = pool.allocate(5010);
    in.variable_table = pool.allocate(3094);
    in.operand_stack = pool.allocate(210);
    // allocate returns 0 for a request it cannot meet, so any zero means the tables do not fit.
    if (!in.number_store || !in.string_space || !in.table_start || !in.variable_table || !in.operand_stack)
        return false;
    // The usable ends stop short of what was allocated: 4 bytes for numbers and 16 for strings.
    in.number_end = uint16_t(in.number_store + 1200);
    in.string_space_end = uint16_t(in.string_space + string_size);
    in.label_base = in.label_end = in.table_start;
    return true;
}

void set_delay_constants(Interpreter& in) {
    // The model byte in the F000 segment picks the delay constants; any byte other than the two
    // listed takes the middle values.
    switch (in.machine.memory.read8(0xF000, kModelByteOffset)) {
        case 0xFD: in.speed_count = 700; in.speed_float = 6.0f; break;
        case 0xFC: in.speed_count = 6000; in.speed_float = 60.0f; break;
        default: in.speed_count = 2000; in.speed_float = 25.0f; break;
    }
}

void initialise(Interpreter& in) {
    set_delay_constants(in);
    std::memset(in.at(ds::kAnswerBuffer), 0, 257);
    // The default record file that K: appends to.
    std::strcpy(reinterpret_cast<char*>(in.at(ds::kKeepFileName)), "k.rec");
    create_system_variables(in);
    reset_temporaries(in);
    // The low 16 bits of the tick count are sign-extended, e.g. 0x18000 gives 0x8000, then -32768,
    // stored as 0xFFFF8000.
    in.random_seed = uint32_t(int32_t(int16_t(in.machine.read_ticks() & 0xFFFF)));
    in.machine.video.set_mode(0);
    in.machine.screen_started = true;
    in.screen = ScreenState{};
    in.screen.cursor_end_line = int16_t(in.machine.video.cursor(0).end_line & 0x0F);
}

}  // namespace

bool initialise_state(Interpreter& in) {
    // initialise runs only after every table has its place.
    if (!allocate_tables(in)) return false;
    initialise(in);
    return true;
}

// E.g. "300x" gives 300, "70000" wraps to 4464, and an empty string gives 0.
uint16_t command_number(const std::string& text) {
    uint16_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = uint16_t(value * 10 + (c - '0'));
    }
    return value;
}

bool is_handover(const std::vector<std::string>& args) {
    return args.size() >= 3 && !args[0].empty() && args[0][0] >= '0' && args[0][0] <= '9';
}

uint16_t program_block_paragraphs(const std::vector<std::string>& args) {
    if (is_handover(args) || args.size() < 2) return kDefaultParagraphs;
    // The low four bits of the size digit's character count 512 paragraphs each: '1' gives 512 and
    // '8' gives 4096, '9' (4608) is cut to 4096, and '0' or an empty argument gives 2112.
    uint32_t p = uint32_t(args[1].empty() ? 0 : (uint8_t(args[1][0]) & 15)) * 512;
    return p > kMaxParagraphs ? kMaxParagraphs : p == 0 ? kZeroDigitParagraphs : uint16_t(p);
}

void start_interpreter(Interpreter& in, const StartOptions& options) {
    Machine& m = in.machine;
    const auto& args = options.arguments;
    in.ds = m.memory.at(kDataSegment);
    in.pool.init(in.ds, ds::kHeapStart, m.data_segment_size());
    in.max_statements = options.max_statements;
    in.statements_per_second = options.statements_per_second;
    in.counting_statements = in.max_statements != 0 || in.statements_per_second != 0;
    in.pace_start_ms = m.clock.now_ms();

    bool handover = is_handover(args);
    uint16_t paragraphs = program_block_paragraphs(args);
    const uint16_t main_block = m.dos.allocate_paragraphs(paragraphs);
    in.main_segment = main_block;
    if (in.main_segment != 0) {
        // One byte short of the block, e.g. 2048 paragraphs give 32767.
        in.program_capacity = uint32_t(paragraphs) * 16 - 1;
    } else {
        uint16_t block = in.pool.allocate(kFallbackBytes);
        if (block == 0)
            message_and_end(in, "RAM too small\n",
                            "a program block of " + kilobytes(uint32_t(paragraphs) * 16) +
                                " does not fit in the memory; give a smaller size digit or more --memory");
        // The pool offset is rounded up to the next paragraph boundary inside the data segment.
        in.main_segment = uint16_t(kDataSegment + (block + 15) / 16);
        in.program_capacity = kFallbackCapacity;
    }
    in.program_segment = in.main_segment;

    // The block is already set up, but a run needs a lesson name.
    if (args.empty())
        message_and_end(in, "V4.1\nMissing name\n",
                        "name the lesson to run, e.g. lectern quiz; see lectern --help");

    std::string name = kHandedOverName;
    if (handover) {
        uint16_t length = command_number(args[2]);
        if (length >= in.program_capacity)
            message_and_end(in, "Prog too long\n",
                            "a handed-over program of " + std::to_string(length) +
                                " bytes is too long for the program block of " +
                                std::to_string(in.program_capacity) + " bytes (a program must be shorter)");
        // No shared memory here: the parent pipes the text instead.
        uint8_t* text = in.program_text();
        size_t count = std::fread(text, 1, length, options.handover_input);
        uint32_t n = 0;
        while (n < count && text[n]) ++n;
        in.program_length = uint16_t(n);
    } else {
        NamedProgram program = find_named_program(in, args[0], in.program_capacity);
        std::string advice = named_program_advice(in, program, args[0], in.program_capacity);
        // With the fallback block, the advice points at --memory rather than at the file.
        if (program.verdict == NamedProgram::Verdict::too_long && in.main_segment != main_block)
            advice = program.path + " does not fit in the " + std::to_string(in.program_capacity) +
                     " bytes that are left when DOS has no room for the program block; give more --memory";
        // message_and_end does not return, so no case falls into the next. For the last three
        // verdicts nothing goes to standard output, only the advice.
        switch (program.verdict) {
            case NamedProgram::Verdict::runs:
                break;
            case NamedProgram::Verdict::not_found:
            case NamedProgram::Verdict::empty:
                message_and_end(in, "Not found\n", advice);
            case NamedProgram::Verdict::too_long:
                message_and_end(in, "Prog too long\n", advice);
            case NamedProgram::Verdict::plain_pix:
            case NamedProgram::Verdict::twice:
            case NamedProgram::Verdict::wrong_key:
                message_and_end(in, "", advice);
        }
        m.memory.write_block(in.main_segment, 0, program.text.data(), uint32_t(program.text.size()));
        in.program_length = uint16_t(program.text.size());
        name = program.path;
    }
    // This applies to both paths: the text must be strictly shorter than the block.
    if (in.program_length >= in.program_capacity)
        message_and_end(in, "Prog too long\n",
                        "the program is not shorter than the program block of " +
                            std::to_string(in.program_capacity) + " bytes");
    // The text has been judged already; a handed-over one is plain.
    enter_program(in, name, false);

    // The tables come after the program block, which may already have taken its fallback space
    // from the same heap.
    if (!initialise_state(in))
        message_and_end(in, "RAM too small\n",
                        "the interpreter's tables do not fit in the memory; give more --memory");
    statement_loop(in);
}

}  // namespace lectern
