// lectern [OPTION...] NAME [SIZE]            run NAME.PIX
// lectern [OPTION...] SEGMENT OFFSET LENGTH  run a program handed over on standard input
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/checker.h"
#include "core/interpreter.h"
#include "core/startup.h"
#include "authoring/trace.h"
#include "host/audio_out.h"
#include "host/cp437.h"
#include "host/headless.h"
#include "host/host_choice.h"
#include "host/key_script.h"
#include "platform/machine.h"

namespace {

// --help prints this to standard output as it stands. Every option named here is matched by name
// either in parse or in parse_presentation_option.
constexpr const char* kUsage =
    "Usage: lectern [OPTION...] NAME [SIZE]\n"
    "       lectern [OPTION...] SEGMENT OFFSET LENGTH   (program text on standard input)\n"
    "Runs the lesson NAME.PIX, or the program file NAME.EXT (.pil, .PIX, ...) as named.\n"
    "\n"
    "  --display=auto|window|terminal|none   where the screen goes (default auto)\n"
    "  --keys=SCRIPT          scripted keystrokes (in a window or terminal: typed\n"
    "                         first, then the keyboard takes over)\n"
    "  --keys-file=PATH       scripted keystrokes from a file\n"
    "  --dump-screen=PATH     write the final text screen as UTF-8 (- for standard output)\n"
    "  --dump-cells=PATH      write the final screen cells as hex character+attribute\n"
    "  --dump-video=PATH      write the final display memory\n"
    "  --screenshot=PATH      write the final picture as a PNG\n"
    "  --wav=PATH             write everything the speaker played as a WAV file\n"
    "  --printer=PATH         where printer output goes\n"
    "  --ticks=N              clock tick count at start\n"
    "  --date=YYYY-MM-DD      the date\n"
    "  --memory=KB            conventional memory size (default 640)\n"
    "  --max-statements=N     end the run after N statements\n"
    "  --trace=PATH           write each statement run to PATH (- for standard error)\n"
    "  --check                run nothing; list what would fail in NAME and its modules\n"
    "  --drive=C:DIR          the lesson's drive C: (any letter; repeatable) is the folder\n"
    "                         DIR (default: C: is the working directory); the lesson\n"
    "                         reaches no file outside its drives\n"
    "  --allow-commands       let VX: run host commands (a lesson from elsewhere could\n"
    "                         otherwise run anything as you)\n"
    "  --terminal-graphics=auto|sixel|kitty|iterm|symbols\n"
    "                         how the terminal shows graphics modes (default auto)\n"
    "  --fullscreen           start the window full screen (Alt+Enter or F11 toggles)\n"
    "  --scale=N              start the window at N times 640 x 480\n"
    "  --volume=0..100        loudness of the speaker (default 100)\n"
    "  --mute                 no sound\n"
    "  --speed=N              run at most N statements a second\n"
    "  -h, --help, --version\n"
    "The lesson language is described in lectern-language(7).\n";

// Everything parse gathers, before anything is built. A field keeps its default when its option is
// absent. machine configures the Machine, output and window go into the HostRequest, and start
// goes to start_interpreter or check_program.
struct CommandLine {
    lectern::MachineConfig machine;
    lectern::OutputOptions output;
    lectern::StartOptions start;
    std::string display = "auto";
    std::string keys;
    bool have_keys = false;
    // Chooses which parser main uses on keys: parse_key_file for a file's contents,
    // parse_key_script for --keys text.
    bool keys_from_file = false;
    std::string printer;
    std::string trace;
    bool check = false;
    // set_up_dos applies these in command-line order, each one through Disk::set_drive.
    std::vector<std::pair<char, std::string>> drives;
    bool allow_commands = false;
    // How the lesson is shown and heard.
    lectern::WindowSettings window;
    lectern::TerminalGraphics terminal_graphics = lectern::TerminalGraphics::automatic;
    // 0, from --volume=0 or --mute, means main attaches no AudioOut at all.
    int volume_percent = 100;
};

// Prints "lectern: " and the message to standard error, then exits with status 2. It never
// returns, so callers go on as if the value was good.
[[noreturn]] void bad_option(const std::string& message) {
    std::fprintf(stderr, "lectern: %s\n", message.c_str());
    std::exit(2);
}

// Accepts only ASCII digits, with no sign, spaces or separators. Zero passes whenever limit
// allows, so callers needing a positive count also test number < 1. With limit 640, "640" is
// stored while "641" and "" return false and leave *out untouched.
bool read_unsigned(const std::string& text, uint64_t limit, uint64_t* out) {
    // Nineteen nines is below 2^64 - 1 (about 1.8 * 10^19), so the loop below cannot wrap.
    if (text.empty() || text.size() > 19) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > limit) return false;
    *out = value;
    return true;
}

std::optional<lectern::Date> read_date(const std::string& text) {
    int y, m, d;
    char tail;
    // A matching trailing %c raises the count to 4, so exactly 3 means nothing follows the day:
    // "1990-01-15" is accepted and "1990-01-15x" is refused. %2d also takes one digit, so
    // "1990-1-5" is accepted.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
    // These are range checks on each field alone.
    if (y < 1980 || y > 2099 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    return lectern::Date{y, m, d};
}

// The options of the window, the terminal, the sound and the pace: true
// when `name` is one of them.
bool parse_presentation_option(const std::string& name, const std::string& value, bool has_value,
                               CommandLine& cl) {
    // A false result means the name is none of these, and parse then reports it as an unknown
    // option.
    uint64_t number = 0;
    if (name == "--terminal-graphics") {
        auto kind = lectern::terminal_graphics_named(value);
        if (!kind) bad_option("--terminal-graphics must be auto, sixel, kitty, iterm or symbols");
        cl.terminal_graphics = *kind;
    } else if (name == "--fullscreen" && !has_value) {
        cl.window.fullscreen = true;
    } else if (name == "--scale") {
        // 0 is refused, so the WindowSettings default of 0 (as large as the desktop allows) comes
        // only from leaving --scale out.
        if (!read_unsigned(value, 16, &number) || number < 1)
            bad_option("--scale needs a whole number from 1 to 16");
        cl.window.scale = int(number);
    } else if (name == "--volume") {
        // 0 is accepted and has the same effect as --mute. The later option wins, so "--mute
        // --volume=50" plays at 50.
        if (!read_unsigned(value, 100, &number)) bad_option("--volume needs a number from 0 to 100");
        cl.volume_percent = int(number);
    } else if (name == "--mute" && !has_value) {
        cl.volume_percent = 0;
    } else if (name == "--speed") {
        if (!read_unsigned(value, 1'000'000'000, &number) || number < 1)
            bad_option("--speed needs a number of statements a second from 1 to 1000000000");
        cl.start.statements_per_second = number;
    } else {
        return false;
    }
    return true;
}

// Walks argv once, left to right. A repeated option overwrites the earlier value, except --drive,
// which adds to the list. Any word not starting with "--", a lone "-" included, is a positional
// argument for start.arguments. Each error ends the process through bad_option, so a returned
// CommandLine has passed every check.
CommandLine parse(int argc, char** argv) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Rewritten before the single-dash test below, so -h is the one short option that
        // survives.
        if (arg == "-h") arg = "--help";
        // "-x" and longer single-dash words are refused. "-" alone is size 1 and falls through as
        // an argument.
        if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-')
            bad_option("unknown option " + arg + " (see lectern --help)");
        if (arg.rfind("--", 0) != 0) {
            cl.start.arguments.push_back(arg);
            continue;
        }
        // The name runs up to the first '=' and the value is the rest. "--keys=" gives has_value
        // true with an empty value.
        auto eq = arg.find('=');
        std::string name = arg.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
        bool has_value = eq != std::string::npos;
        // Refuses both a missing '=' and an empty value, so "--trace=" is an error.
        auto need_value = [&] {
            if (!has_value || value.empty()) bad_option(name + " needs a value");
        };
        uint64_t number = 0;
        // "--help=x" fails this test and ends at the unknown-option branch.
        if (name == "--help" && !has_value) {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (name == "--version" && !has_value) {
            std::puts("lectern 0.1.0");
            std::exit(0);
        } else if (name == "--display") {
            need_value();
            if (value != "auto" && value != "window" && value != "terminal" && value != "none")
                bad_option("--display must be auto, window, terminal or none");
            cl.display = value;
        } else if (name == "--keys") {
            // Only the '=' is required, so "--keys=" stores an empty script.
            if (!has_value) bad_option("--keys needs a value");
            cl.keys = value;
            cl.have_keys = true;
        } else if (name == "--keys-file") {
            need_value();
            // Read in binary so the bytes reach the key-file parser unchanged.
            std::ifstream file(value, std::ios::binary);
            if (!file) bad_option("cannot read the keys file " + value);
            std::stringstream contents;
            contents << file.rdbuf();
            std::string error;
            // Parsed here only so that a bad file is reported as an option error. The raw text is
            // stored, and main parses it again.
            auto script = lectern::parse_key_file(contents.str(), &error);
            if (!script) bad_option("--keys-file: " + error);
            cl.keys = contents.str();
            cl.have_keys = true;
            cl.keys_from_file = true;
        } else if (name == "--dump-screen") {
            need_value();
            cl.output.dump_screen = value;
        } else if (name == "--dump-cells") {
            need_value();
            cl.output.dump_cells = value;
        } else if (name == "--dump-video") {
            need_value();
            cl.output.dump_video = value;
        } else if (name == "--screenshot") {
            need_value();
            cl.output.screenshot = value;
        } else if (name == "--wav") {
            need_value();
            cl.output.wav = value;
        } else if (name == "--printer") {
            need_value();
            cl.printer = value;
        } else if (name == "--ticks") {
            // The limit is one less than kTicksPerDay, the last tick of a day, which matches the
            // message's "below 1573040".
            if (!read_unsigned(value, 0x1800AF, &number)) bad_option("--ticks needs a tick count below 1573040");
            cl.machine.start_ticks = uint32_t(number);
        } else if (name == "--date") {
            auto date = read_date(value);
            if (!date) bad_option("--date needs a date as YYYY-MM-DD");
            cl.machine.date = *date;
        } else if (name == "--memory") {
            if (!read_unsigned(value, 640, &number) || number < 1) bad_option("--memory needs a size in KB from 1 to 640");
            cl.machine.memory_kb = unsigned(number);
        } else if (name == "--trace") {
            need_value();
            cl.trace = value;
        } else if (name == "--check" && !has_value) {
            cl.check = true;
        } else if (name == "--max-statements") {
            // Zero is refused, so every run given this option has at least one statement.
            if (!read_unsigned(value, UINT64_MAX / 2, &number) || number < 1)
                bad_option("--max-statements needs a positive count");
            cl.start.max_statements = number;
        } else if (name == "--drive") {
            // Needs a letter, a colon and at least one folder character: "C:lessons" gives ('C',
            // "lessons"), while "C:" or "1:x" is refused. The letter keeps the case it was typed
            // in.
            const bool letter =
                value.size() >= 3 && value[1] == ':' && std::isalpha(static_cast<unsigned char>(value[0]));
            if (!letter) bad_option("--drive needs a drive letter and a folder, such as --drive=C:lessons");
            cl.drives.emplace_back(value[0], value.substr(2));
        } else if (name == "--allow-commands" && !has_value) {
            cl.allow_commands = true;
        } else if (parse_presentation_option(name, value, has_value, cl)) {
        } else {
            bad_option("unknown option " + name + " (see lectern --help)");
        }
    }
    return cl;
}

// The lesson's disk and what it may do beyond it.
void set_up_dos(const CommandLine& cl, lectern::Dos& dos) {
    // Called for every Machine that main or check builds, so both see the same drives. A folder
    // that set_drive refuses ends the run, naming the folder.
    for (const auto& [letter, folder] : cl.drives)
        if (!dos.disk().set_drive(letter, folder))
            bad_option("--drive=" + std::string(1, letter) + ":" + folder + ": there is no folder " + folder);
    if (cl.allow_commands) dos.allow_commands();
}

// --check: the program is read, not run; no host and no screen.
int check(const CommandLine& cl, const lectern::PixKey& pix_key) {
    // This Machine has no host, printer, trace or speaker listener. The exit status is whatever
    // check_program returns.
    auto machine = std::make_unique<lectern::Machine>(cl.machine);
    set_up_dos(cl, machine->dos);
    auto interpreter = std::make_unique<lectern::Interpreter>(*machine);
    interpreter->pix_key = pix_key;
    return lectern::check_program(*interpreter, {cl.start.arguments, cl.start.handover_input}, stdout);
}

std::FILE* open_trace(const std::string& path) {
    // "-" writes to standard error. Any other path is created or truncated.
    std::FILE* out = path == "-" ? stderr : std::fopen(path.c_str(), "wb");
    if (!out) bad_option("cannot write the trace file " + path);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // Keys, the environment key and --check are settled before any output file is opened or a host
    // is chosen. So a bad option or --check never opens a window or creates a trace file.
    CommandLine cl = parse(argc, argv);
    std::string error;
    std::optional<lectern::KeyScript> script =
        cl.keys_from_file ? lectern::parse_key_file(cl.keys, &error) : lectern::parse_key_script(cl.keys, &error);
    if (!script) bad_option(std::string(cl.keys_from_file ? "--keys-file: " : "--keys: ") + error);

    std::string pix_error;
    lectern::PixKey pix_key = lectern::pix_key_from_environment(&pix_error);
    // bad_option adds its own "lectern: ", so that many characters are cut from the front of the
    // message.
    if (!pix_error.empty()) bad_option(pix_error.substr(std::strlen("lectern: ")));
    if (cl.check) return check(cl, pix_key);
    std::FILE* trace = cl.trace.empty() ? nullptr : open_trace(cl.trace);

    // The first positional argument is passed as the program name, or an empty string when there
    // is none. The key script is moved in, so script is not used again.
    lectern::HostRequest request{cl.display, std::move(*script), cl.output,
                                 cl.start.arguments.empty() ? std::string() : cl.start.arguments[0], cl.window,
                                 cl.terminal_graphics};
    std::optional<lectern::HostChoice> choice = lectern::choose_host(std::move(request), &error);
    if (!choice) bad_option(error);
    // Set before the Machine is made from the config, so the machine runs on the host's kind of
    // time.
    cl.machine.virtual_time = choice->virtual_time;
    auto machine = std::make_unique<lectern::Machine>(cl.machine);
    set_up_dos(cl, machine->dos);
    // Only with --wav does the speaker keep a record of what it played.
    if (!cl.output.wav.empty()) machine->speaker.keep_record();
    std::FILE* printer = nullptr;
    // The printer file is created only when --printer is given, and a path that cannot be created
    // ends the run.
    if (!cl.printer.empty()) {
        printer = std::fopen(cl.printer.c_str(), "wb");
        if (!printer) bad_option("cannot write the printer file " + cl.printer);
        machine->dos.set_printer(printer);
    }
    auto host = std::move(choice->host);
    // The machine keeps only a raw pointer. host stays owned by the unique_ptr until its release
    // below.
    machine->host = host.get();
    // Interactive runs sound the speaker on the sound device; it lives
    // until the process ends.
    if (!choice->virtual_time && cl.volume_percent > 0)
        machine->speaker.add_listener(new lectern::AudioOut(
            cl.volume_percent, [host = machine->host](const std::string& line) { host->write_stderr(line); }));

    static lectern::Interpreter* interpreter = nullptr;  // lives until the process ends
    interpreter = new lectern::Interpreter(*machine);
    interpreter->pix_key = pix_key;
    if (trace) {
        // Someone may follow the trace of an interactive run as it grows.
        std::setvbuf(trace, nullptr, choice->virtual_time ? _IOFBF : _IOLBF, 1 << 16);
        // Each statement's text is written to the trace as UTF-8 through append_cp437_utf8.
        interpreter->trace = new lectern::Trace(trace, lectern::append_cp437_utf8);
    }
    // After these releases nothing in main destroys the machine or the host. The raw pointers held
    // by the interpreter, the speaker's listener and machine->host stay valid for the rest of the
    // process.
    machine.release();
    host.release();
    lectern::start_interpreter(*interpreter, cl.start);
}
