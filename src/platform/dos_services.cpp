// Interrupt 0x21: the DOS functions of the platform, as machine code calls
// them with the function in AH. The console is the screen (through the
// BIOS teletype, on the displayed page) and the keyboard; files go through
// the same handle table as the interpreter's own.
#include <algorithm>
#include <string>

#include "platform/interrupts.h"
#include "platform/machine.h"

namespace lectern {

namespace {

constexpr uint8_t kTab = 9, kBackspace = 8, kCarriageReturn = 13, kLineFeed = 10;
constexpr uint8_t kConsoleColour = 0x07;
constexpr int kTabStop = 8;
constexpr size_t kLongestName = 128;

// DOS error codes returned in AX with the carry flag.
constexpr uint16_t kFileNotFound = 2, kAccessDenied = 5, kInvalidHandle = 6, kNoMemory = 8, kInvalidFunction = 1;

// Standard handles: 0 input, 1 output, 2 error, 3 auxiliary, 4 printer.
constexpr int kStandardInput = 0, kStandardOutput = 1, kStandardError = 2, kPrinter = 4, kStandardHandles = 5;

void succeed(CpuRegisters& regs) { set_flag(regs.flags, kCarryFlag, false); }
void fail(CpuRegisters& regs, uint16_t error) {
    regs.ax = error;
    set_flag(regs.flags, kCarryFlag, true);
}

void console_out(Machine& machine, uint8_t code) {
    VideoAdapter& video = machine.video;
    if (code == kTab) {
        const uint8_t page = video.display_page();
        do {
            teletype(machine, ' ', page, kConsoleColour);
        } while (video.cursor(page).column % kTabStop != 0);
        return;
    }
    teletype(machine, code, video.display_page(), kConsoleColour);
}

// A character from the keyboard, without echo: an extended key gives 0,
// and its scan code on the next read.
uint8_t console_key(Machine& machine, ServiceState& state) {
    if (state.pending_scan_code != 0) {
        const uint8_t scan = state.pending_scan_code;
        state.pending_scan_code = 0;
        return scan;
    }
    const uint16_t word = machine.bios_read_key();
    if (low(word) == 0) state.pending_scan_code = high(word);
    return low(word);
}

bool console_key_waiting(Machine& machine, const ServiceState& state) {
    if (state.pending_scan_code != 0) return true;
    if (machine.keyboard.empty() && machine.host != nullptr) machine.host->offer_key(machine);
    return !machine.keyboard.empty();
}

// A line typed at the keyboard with echo, ended by Enter; at most `room`
// - 1 characters, so that the carriage return still fits.
std::string console_line(Machine& machine, ServiceState& state, size_t room) {
    std::string line;
    for (;;) {
        const uint8_t code = console_key(machine, state);
        if (code == 0) {
            console_key(machine, state);  // extended keys do not edit
        } else if (code == kCarriageReturn) {
            console_out(machine, kCarriageReturn);
            return line;
        } else if (code == kBackspace) {
            if (!line.empty()) {
                line.pop_back();
                for (uint8_t c : {kBackspace, uint8_t(' '), kBackspace}) console_out(machine, c);
            }
        } else if (line.size() + 1 < room) {
            line.push_back(char(code));
            console_out(machine, code);
        }
    }
}

std::string name_at(const Memory& memory, uint16_t segment, uint16_t offset) {
    std::string name;
    for (size_t i = 0; i < kLongestName; ++i) {
        const uint8_t c = memory.read8(segment, uint16_t(offset + i));
        if (c == 0) break;
        name.push_back(char(c));
    }
    return name;
}

bool is_open(Dos& dos, int handle) { return handle < kStandardHandles || dos.size(handle) >= 0; }

uint16_t read_handle(Machine& machine, ServiceState& state, CpuRegisters& regs) {
    const int handle = regs.bx;
    if (handle == kStandardInput) {
        std::string line = console_line(machine, state, regs.cx < 2 ? 2 : regs.cx - 1);
        console_out(machine, kLineFeed);
        line += "\r\n";
        const uint16_t count = uint16_t(std::min<size_t>(line.size(), regs.cx));
        machine.memory.write_block(regs.ds, regs.dx, reinterpret_cast<const uint8_t*>(line.data()), count);
        return count;
    }
    if (handle < kStandardHandles) return 0;
    return uint16_t(machine.dos.read(handle, regs.ds, regs.dx, regs.cx));
}

uint16_t write_handle(Machine& machine, CpuRegisters& regs) {
    const int handle = regs.bx;
    if (handle == kStandardOutput || handle == kStandardError || handle == kPrinter) {
        for (uint16_t i = 0; i < regs.cx; ++i) {
            const uint8_t code = machine.memory.read8(regs.ds, uint16_t(regs.dx + i));
            if (handle == kPrinter)
                machine.dos.printer_output(code);
            else
                console_out(machine, code);
        }
        return regs.cx;
    }
    if (handle < kStandardHandles) return regs.cx;  // the auxiliary device takes everything
    return uint16_t(machine.dos.write(handle, regs.ds, regs.dx, regs.cx));
}

void file_service(Machine& machine, ServiceState& state, CpuRegisters& regs) {
    Dos& dos = machine.dos;
    const uint8_t function = high(regs.ax);
    if (function == 0x3C || function == 0x3D) {
        const std::string name = name_at(machine.memory, regs.ds, regs.dx);
        static constexpr OpenMode kModes[3] = {OpenMode::read, OpenMode::write, OpenMode::read_write};
        const int access = low(regs.ax) & 7;
        if (function == 0x3D && access > 2) return fail(regs, kInvalidFunction);
        const int handle = function == 0x3C ? dos.create(name) : dos.open(name, kModes[access]);
        if (handle < 0 || handle > 0xFFFF) return fail(regs, function == 0x3C ? kAccessDenied : kFileNotFound);
        regs.ax = uint16_t(handle);
        return succeed(regs);
    }
    const int handle = regs.bx;
    if (!is_open(dos, handle)) return fail(regs, kInvalidHandle);
    switch (function) {
        case 0x3E:
            if (handle >= kStandardHandles) dos.close(handle);
            break;
        case 0x3F: regs.ax = read_handle(machine, state, regs); break;
        case 0x40: regs.ax = write_handle(machine, regs); break;
        case 0x42: {
            if (low(regs.ax) > 2) return fail(regs, kInvalidFunction);
            const int32_t offset = int32_t(uint32_t(regs.cx) << 16 | regs.dx);
            const int64_t position = handle < kStandardHandles ? 0 : dos.seek(handle, offset, low(regs.ax));
            if (position < 0) return fail(regs, kInvalidFunction);
            regs.ax = uint16_t(position);
            regs.dx = uint16_t(position >> 16);
            break;
        }
        default: break;
    }
    succeed(regs);
}

int day_of_week(const Date& date) {  // 0 Sunday
    static constexpr int kMonthOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int year = date.month < 3 ? date.year - 1 : date.year;
    return (year + year / 4 - year / 100 + year / 400 + kMonthOffsets[(date.month - 1) % 12] + date.day) % 7;
}

}  // namespace

void dos_service(Machine& machine, ServiceState& state, CpuRegisters& regs) {
    Memory& memory = machine.memory;
    const uint8_t al = low(regs.ax), dl = low(regs.dx);
    switch (high(regs.ax)) {
        case 0x00: machine.exit(0);
        case 0x4C: machine.exit(al);
        case 0x01: {
            const uint8_t code = console_key(machine, state);
            if (code != 0) console_out(machine, code);
            set_low(regs.ax, code);
            break;
        }
        case 0x02: console_out(machine, dl); break;
        case 0x05: machine.dos.printer_output(dl); break;
        case 0x06:
            if (dl != 0xFF) {
                console_out(machine, dl);
            } else if (console_key_waiting(machine, state)) {
                set_low(regs.ax, console_key(machine, state));
                set_flag(regs.flags, kZeroFlag, false);
            } else {
                set_low(regs.ax, 0);
                set_flag(regs.flags, kZeroFlag, true);
            }
            break;
        case 0x07:
        case 0x08: set_low(regs.ax, console_key(machine, state)); break;
        case 0x09:
            for (uint16_t i = 0; i < 0xFFFF; ++i) {
                const uint8_t code = memory.read8(regs.ds, uint16_t(regs.dx + i));
                if (code == '$') break;
                console_out(machine, code);
            }
            break;
        case 0x0A: {
            const uint8_t room = memory.read8(regs.ds, regs.dx);
            if (room == 0) break;
            const std::string line = console_line(machine, state, room);
            memory.write8(regs.ds, uint16_t(regs.dx + 1), uint8_t(line.size()));
            memory.write_block(regs.ds, uint16_t(regs.dx + 2), reinterpret_cast<const uint8_t*>(line.data()),
                               uint32_t(line.size()));
            memory.write8(regs.ds, uint16_t(regs.dx + 2 + line.size()), kCarriageReturn);
            break;
        }
        case 0x0B: {
            bool ready = state.pending_scan_code != 0 || machine.dos_key_ready();
            if (!ready && machine.host != nullptr) {
                machine.host->offer_key(machine);
                ready = machine.dos_key_ready();
            }
            set_low(regs.ax, ready ? 0xFF : 0x00);
            break;
        }
        case 0x25:
            memory.write16(0, uint16_t(al * 4), regs.dx);
            memory.write16(0, uint16_t(al * 4 + 2), regs.ds);
            break;
        case 0x2A: {
            const Date date = machine.clock.date();
            regs.cx = uint16_t(date.year);
            regs.dx = uint16_t(date.month << 8 | date.day);
            set_low(regs.ax, uint8_t(day_of_week(date)));
            break;
        }
        case 0x2C: {
            const uint64_t hundredths = uint64_t(machine.read_ticks()) * 65536 * 100 / 1193182;
            const uint64_t seconds = hundredths / 100;
            regs.cx = uint16_t((seconds / 3600 % 24) << 8 | seconds / 60 % 60);
            regs.dx = uint16_t((seconds % 60) << 8 | hundredths % 100);
            break;
        }
        case 0x30:
            regs.ax = 0x1E03;  // 3.30
            regs.bx = 0;
            regs.cx = 0;
            break;
        case 0x35:
            regs.bx = memory.read16(0, uint16_t(al * 4));
            regs.es = memory.read16(0, uint16_t(al * 4 + 2));
            break;
        case 0x3C:
        case 0x3D:
        case 0x3E:
        case 0x3F:
        case 0x40:
        case 0x42: file_service(machine, state, regs); break;
        case 0x48: {
            const uint16_t segment = machine.dos.allocate_paragraphs(regs.bx);
            if (segment == 0) {
                regs.bx = machine.dos.largest_free();
                fail(regs, kNoMemory);
            } else {
                regs.ax = segment;
                succeed(regs);
            }
            break;
        }
        case 0x49:
            machine.dos.free_paragraphs(regs.es);
            succeed(regs);
            break;
        default: break;
    }
}

}  // namespace lectern
