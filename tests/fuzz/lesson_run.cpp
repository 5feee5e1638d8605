/*
 * Turns one fuzz input into a headless lesson run and collects what the run leaves. split_input
 * cuts the bytes into program, key script, memory size and files; run_lesson writes those files
 * into the working directory, hands the program over through an in-memory stream, runs it on a
 * fresh Machine and Interpreter with virtual time and a statement budget, and returns memory with
 * scratch areas blanked, display memory and a state line. enter_work_directory must be called
 * first: it moves the process into a temporary directory, removed at exit, which put_files,
 * empty_work_directory and work_directory_files all act on as ".".
 */
#include "lesson_run.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/interpreter.h"
#include "core/pix_key.h"
#include "core/startup.h"
#include "host/dumps.h"
#include "host/headless.h"
#include "host/key_script.h"
#include "platform/machine.h"

namespace lectern::fuzz {

namespace {

// Passed to start_interpreter as max_statements, so a lesson that loops forever is still cut off.
constexpr uint64_t kStatementBudget = 20000;
constexpr uint32_t kStartTicks = 0x0C0000;  // a little after 10 in the morning
// The memory byte maps linearly between 640 and this: byte 0 gives 640 KB, byte 255 gives 640 -
// 255 * 576 / 255 = 64 KB, byte 128 gives 640 - 73728 / 255 = 351 KB.
constexpr unsigned kLowestMemoryKb = 64;

// Where the lessons' files go; removed when the process ends.
std::string g_work_directory;

// Thrown by end_run, which run_lesson installs as machine->end_of_run, so the end of a lesson
// unwinds out of start_interpreter into run_lesson's catch with its exit code.
struct RunEnded {
    int exit_code = 0;
};

[[noreturn]] void end_run(int exit_code) { throw RunEnded{exit_code}; }

// The headless host without its output: what the program writes to standard
// output is dropped, and the end-of-run dumps are made but not written.
class QuietHost : public HeadlessHost {
  public:
    QuietHost(KeyScript script, bool show) : HeadlessHost(std::move(script), OutputOptions{}), show_(show) {}
    void write_stdout(const char*, size_t) override {}
    // The text, cells and rendered image are still built so that this code runs under the
    // sanitizers; only their combined size is kept.
    void finish(Machine& machine, int exit_code) override {
        const VideoAdapter& video = machine.video;
        const std::string text = screen_text(video);
        const size_t made = text.size() + screen_cells(video).size() + video.render(video.char_height()).rgb.size();
        if (made == SIZE_MAX) std::abort();  // keeps the work from being optimised away
        if (show_) std::fprintf(stderr, "%s[exit status %d]\n", text.c_str(), exit_code);
    }

  private:
    bool show_ = false;
};

// When the text does not parse as a key script, the parse error is dropped and each byte becomes
// one typed key: "ab" gives two items.
KeyScript key_script(const std::string& text) {
    std::string error;
    if (auto script = parse_key_script(text, &error)) return *script;
    KeyScript typed;
    for (unsigned char c : text) {
        ScriptItem item;
        item.key_word = key_word_for_char(c);
        typed.items.push_back(item);
    }
    return typed;
}

// Both ends are clamped to the copy's size, so a range lying past the end, or with from >= to,
// changes nothing.
void blank(std::vector<uint8_t>& memory, uint32_t from, uint32_t to) {
    from = std::min<uint32_t>(from, uint32_t(memory.size()));
    to = std::min<uint32_t>(to, uint32_t(memory.size()));
    if (from < to) std::fill(memory.begin() + from, memory.begin() + to, 0);
}

// The address space without the scratch areas that the line cache leaves
// alone: it keeps its temporaries in its own frame.
std::vector<uint8_t> memory_without_scratch(Machine& machine, const Interpreter& in) {
    std::vector<uint8_t> memory(machine.memory.raw(), machine.memory.raw() + kMemorySize);
    const uint32_t ds = uint32_t(kDataSegment) << 4;
    // The line buffer plus two bytes beyond its stated size.
    blank(memory, ds + ds::kLineBuffer, ds + ds::kLineBuffer + ds::kLineBufferSize + 2);
    // Each area is blanked only when its offset is nonzero, that is, once it has been set up.
    if (in.operand_stack) blank(memory, ds + in.operand_stack, ds + in.operand_stack + 210);
    // Only the span from number_next to number_end is blanked; numbers below number_next stay in
    // the comparison.
    if (in.number_store) blank(memory, ds + in.number_next, ds + in.number_end);
    if (in.string_space) blank(memory, ds + in.string_space, ds + in.string_space_end + 16);
    return memory;
}

// Fixed fields formatted into a 512-byte buffer; snprintf truncates rather than overflows if the
// line grows.
std::string interpreter_state(const Machine& machine, const Interpreter& in) {
    char text[512];
    const ScreenState& s = in.screen;
    const GraphicsState& g = in.graphics;
    std::snprintf(text, sizeof text,
                  "line %u next %u run %llu clock %llu flags %d%d%d len %d match %d,%d,%d use %d labels %u..%u "
                  "scanned %u last label %u cursor %d,%d window %d-%d,%d-%d attr %d mode %d pen %d,%d/%d,%d "
                  "heading %d colour %d",
                  in.current_line, in.next_line, static_cast<unsigned long long>(in.statements_run),
                  static_cast<unsigned long long>(machine.clock.now_ms()), in.error_flag, in.match_flag,
                  in.condition_flag, in.len_value, in.match_start, in.match_length, in.match_number, in.use_depth,
                  in.label_base, in.label_end, in.scanned_to, in.last_label_line, s.cursor_column, s.cursor_row,
                  s.window_left, s.window_right, s.window_top, s.window_bottom, s.attribute, s.video_mode, g.pen_x,
                  g.pen_y, g.pen_x_fraction, g.pen_y_fraction, g.heading, g.pen_colour);
    return text;
}

// Plain components of letters, digits and . _ - under the working
// directory, at most two deep.
bool safe_name(const std::string& name) {
    // "a//b" fails on its empty component and "a/b/c" on its third; the 40-character limit counts
    // the whole name.
    if (name.empty() || name.size() > 40 || name.front() == '/' || name.back() == '/') return false;
    int depth = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string component = name.substr(start, end - start);
        if (component.empty() || component == "." || component == ".." || ++depth > 2) return false;
        for (char c : component)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
        if (end == name.size()) return true;
        start = end + 1;
    }
}

// The extension is compared in upper case, so "lesson.pix" counts as a program file.
bool is_program_file(const std::string& name) {
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = char(std::toupper(static_cast<unsigned char>(c)));
    return extension == ".PIX";
}

// Errors from creating directories or writing are ignored: a file that cannot be made is simply
// absent from the run.
void put_files(const std::vector<LessonFile>& files) {
    namespace fs = std::filesystem;
    for (const LessonFile& file : files) {
        std::error_code error;
        const fs::path path(file.name);
        if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
        std::string bytes = file.content;
        // Program files are stored scrambled with a default PixKey, so the fuzz input can hold the
        // plain text.
        if (is_program_file(file.name))
            scramble(reinterpret_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()), PixKey{});
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
}

}  // namespace

// Example: "A\0K" gives program "A", keys "K" and 640 KB; with no NUL at all the whole input is
// the program and the keys are empty.
LessonInput split_input(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t program_end = std::min(input.find('\0'), input.size());
    const size_t keys_start = std::min(program_end + 1, input.size());
    const size_t keys_end = std::min(input.find('\0', keys_start), input.size());
    LessonInput lesson;
    lesson.program = input.substr(0, program_end);
    lesson.keys = input.substr(keys_start, keys_end - keys_start);
    // No byte after the key script's NUL: the default memory size stays and there are no files.
    if (keys_end + 1 >= input.size()) return lesson;
    lesson.memory_kb = 640 - unsigned(uint8_t(input[keys_end + 1])) * (640 - kLowestMemoryKb) / 255;
    size_t at = keys_end + 2;
    while (at < input.size()) {
        const size_t name_length = uint8_t(input[at]);
        // Past the name length byte, the name and the two length bytes: with name length 3 at
        // offset 10, the name is bytes 11 to 13, the length bytes 14 and 15, and the content
        // starts at 16.
        const size_t content_at = at + 1 + name_length + 2;
        // A file cut short by the end of the input ends parsing; files read before it are kept.
        if (content_at > input.size()) break;
        const size_t content_length =
            uint8_t(input[content_at - 2]) | size_t(uint8_t(input[content_at - 1])) << 8;
        if (content_at + content_length > input.size()) break;
        LessonFile file{input.substr(at + 1, name_length), input.substr(content_at, content_length)};
        // An unsafe name is dropped but parsing continues after its content.
        if (safe_name(file.name)) lesson.files.push_back(std::move(file));
        at = content_at + content_length;
    }
    return lesson;
}

Outcome run_lesson(const LessonInput& input, bool fast_paths) {
    MachineConfig config;
    config.virtual_time = true;
    config.start_ticks = kStartTicks;
    config.date = Date{1989, 9, 4};
    config.memory_kb = input.memory_kb;

    // The handover form reads the text from a stream; its length argument is
    // a 16-bit number, so a longer text is cut where the number wraps.
    std::string text = input.program;
    // The stream reads from text, which stays alive until the fclose at the end of this function.
    if (text.empty()) text.push_back('\0');  // fmemopen wants at least a byte
    std::FILE* stream = ::fmemopen(text.data(), text.size(), "rb");
    if (stream == nullptr) std::abort();
    StartOptions start;
    // The last argument is the program's own length, not that of the padded text, so an empty
    // program still hands over zero bytes.
    start.arguments = {"0", "0", std::to_string(input.program.size())};
    start.handover_input = stream;
    start.max_statements = kStatementBudget;

    // Files go in before the machine exists, so the lesson finds them from its first statement.
    put_files(input.files);
    const char* show = std::getenv("LECTERN_FUZZ_SHOW");
    auto machine = std::make_unique<Machine>(config);
    // The lesson's disk is the working directory and VX: starts nothing:
    // the mutated lessons touch no other file and run no command.
    machine->end_of_run = end_run;
    // Only the first character of LECTERN_FUZZ_SHOW is checked: "1" and "10" both show the screen.
    QuietHost host(key_script(input.keys), show != nullptr && *show == '1');
    machine->host = &host;
    auto interpreter = std::make_unique<Interpreter>(*machine);
    // Dropping the compiled cache sends every line through the ordinary statement loop.
    if (!fast_paths) {
        interpreter->compiled.reset();
        interpreter->pixel_by_pixel = true;
        interpreter->char_by_char = true;
    }
    Outcome outcome;
    // Only RunEnded is caught; if start_interpreter returns normally the exit code stays 0.
    try {
        start_interpreter(*interpreter, start);
    } catch (const RunEnded& ended) {
        outcome.exit_code = ended.exit_code;
    }
    // Collected before the interpreter is destroyed, since the blanked ranges come from its
    // offsets.
    outcome.memory = memory_without_scratch(*machine, *interpreter);
    const std::string video = video_memory(machine->video);
    outcome.video.assign(video.begin(), video.end());
    outcome.state = interpreter_state(*machine, *interpreter);
    // The interpreter goes before the machine it was built on, and the stream is closed only after
    // both.
    interpreter.reset();
    machine.reset();
    std::fclose(stream);
    return outcome;
}

// Removes everything under the current directory, which must be the work directory; errors are
// ignored.
void empty_work_directory() {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(".", error)) fs::remove_all(entry.path(), error);
}

// Keys are paths as the iterator gives them, starting with "./"; an error stops the walk and
// returns what was read so far.
std::map<std::string, std::string> work_directory_files() {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(".", error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        std::ifstream file(it->path(), std::ios::binary);
        files[it->path().string()] = std::string(std::istreambuf_iterator<char>(file), {});
    }
    return files;
}

namespace {
// Registered with atexit: changes back into the directory first, so it acts on it even if the
// working directory moved, and gives up quietly if it cannot.
void remove_work_directory() {
    if (g_work_directory.empty() || ::chdir(g_work_directory.c_str()) != 0) return;
    empty_work_directory();
    if (::chdir("/") == 0) ::rmdir(g_work_directory.c_str());
}
}  // namespace

void enter_work_directory(int* argc, char*** argv) {
    // The fuzzer reads its arguments after this: paths given relative to
    // where it was started must keep meaning the same files, and what it
    // writes (crashing inputs) must land there rather than in the directory
    // that goes away.
    namespace fs = std::filesystem;
    // Static so that the strings and the pointer array handed back through argv stay valid after
    // this returns.
    static std::vector<std::string> kept;  // the rewritten arguments, for the rest of the process
    static std::vector<char*> pointers;
    const fs::path started = fs::current_path();
    auto absolute = [&](const std::string& path) { return path.empty() ? path : (started / path).string(); };
    bool has_artifact_prefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        // Positional arguments such as corpus directories are made absolute against the starting
        // directory; absolute paths and flags are left as they are.
        if (i > 0 && !arg.empty() && arg[0] != '-' && arg[0] != '/') {
            arg = absolute(arg);
        } else if (arg.rfind("-", 0) == 0) {
            const size_t equals = arg.find('=');
            // The flag is the text up to and including '='; an argument without '=' yields an
            // empty flag that matches none of the path flags.
            const std::string flag = arg.substr(0, equals == std::string::npos ? 0 : equals + 1);
            for (const char* path_flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-features_dir="}) {
                if (flag != path_flag) continue;
                // Only a relative value is rewritten, for example "-dict=words" becomes "-dict="
                // followed by the starting directory and "/words".
                if (arg.size() > flag.size() && arg[flag.size()] != '/') arg = flag + absolute(arg.substr(flag.size()));
                if (flag == "-artifact_prefix=") has_artifact_prefix = true;
            }
        }
        kept.push_back(arg);
    }
    // Without this default, crashing inputs would be written into the temporary directory that is
    // removed at exit.
    if (!has_artifact_prefix) kept.push_back("-artifact_prefix=" + started.string() + "/");
    for (std::string& arg : kept) pointers.push_back(arg.data());
    // argv ends with a null pointer, as the fuzzer expects.
    pointers.push_back(nullptr);
    *argc = int(kept.size());
    *argv = pointers.data();

    // mkdtemp replaces the XXXXXX in place, so pattern then holds the directory's name.
    char pattern[] = "/tmp/lectern-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) {
        std::perror("lectern fuzz: cannot make a working directory");
        std::exit(1);
    }
    g_work_directory = pattern;
    std::atexit(remove_work_directory);
    ::unsetenv("PIPATH");
}

}  // namespace lectern::fuzz
