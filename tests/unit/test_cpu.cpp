// Machine code on the virtual PC's processor: how a call ends, what the
// routine reaches (memory, display memory, ports) and the BIOS and DOS
// services behind its interrupts. The routines are assembled by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bios_data.h"
#include "platform/interrupts.h"
#include "platform/machine.h"

namespace lectern {
namespace {

constexpr uint16_t kCode = 0x3000;  // the routine's paragraph; DS and ES point here

class CpuTest : public ::testing::Test {
  protected:
    static MachineConfig config() {
        MachineConfig c;
        c.start_ticks = 0x1234;
        c.date = Date{1991, 3, 15};
        c.virtual_time = true;
        return c;
    }
    void place(uint16_t offset, const std::vector<uint8_t>& bytes) {
        machine.memory.write_block(kCode, offset, bytes.data(), uint32_t(bytes.size()));
    }
    FarCallResult run(const std::vector<uint8_t>& code, uint64_t budget = Cpu::kInstructionBudget) {
        place(0, code);
        return machine.cpu.far_call(kCode, budget);
    }
    uint16_t word(uint16_t offset) const { return machine.memory.read16(kCode, offset); }
    std::string row_text(int row) const {
        std::string text;
        for (int column = 0; column < machine.video.columns(); ++column)
            text.push_back(char(machine.video.cell_char(row, column)));
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    Machine machine{config()};
};

TEST_F(CpuTest, ACallEndsAtItsFarReturnOrWithTheReasonItStopped) {
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        CpuStop stop;
        uint16_t offset;  // where it stopped, unless it returned
    };
    const Case cases[] = {
        {"far return", {0xCB}, CpuStop::returned, 0},
        {"jmp $", {0xEB, 0xFE}, CpuStop::endless_loop, 0},
        {"xor cx,cx; div cx", {0x31, 0xC9, 0xF7, 0xF1}, CpuStop::division_by_zero, 2},
        {"ud2", {0x0F, 0x0B}, CpuStop::invalid_instruction, 0},
        {"cli; hlt", {0xFA, 0xF4}, CpuStop::halted, 1},
        // A count of 2^31 in one string instruction: stopped before it runs.
        {"mov ecx,0x7fffffff; a32 rep stosb", {0x66, 0xB9, 0xFF, 0xFF, 0xFF, 0x7F, 0x67, 0xF3, 0xAA},
         CpuStop::invalid_instruction, 6},
        // Prefixes enough for an instruction longer than 15 bytes.
        {"60 x rep; nop", [] {
             std::vector<uint8_t> code(60, 0xF3);
             code.push_back(0x90);
             return code;
         }(),
         CpuStop::invalid_instruction, 0},
        {"14 x es:; nop; retf (15 bytes)",
         {0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x90, 0xCB},
         CpuStop::returned, 0},
        // Protected mode is beyond an 8086 routine.
        {"mov eax,cr0; or al,1; mov cr0,eax; retf", {0x0F, 0x20, 0xC0, 0x0C, 0x01, 0x0F, 0x22, 0xC0, 0xCB},
         CpuStop::invalid_instruction, 8},
    };
    for (const Case& c : cases) {
        const FarCallResult result = run(c.code, 100000);
        EXPECT_EQ(result.stop, c.stop) << c.what;
        if (c.stop == CpuStop::returned) continue;
        EXPECT_EQ(result.segment, kCode) << c.what;
        EXPECT_EQ(result.offset, c.offset) << c.what;
    }
    // After a stop the next call starts afresh.
    EXPECT_EQ(run({0xCB}).stop, CpuStop::returned);
}

TEST_F(CpuTest, HaltWithInterruptsEnabledWaitsForTheNextClockTick) {
    const uint32_t before = machine.read_ticks();
    EXPECT_EQ(run({0xFB, 0xF4, 0xCB}).stop, CpuStop::returned);  // sti; hlt; retf
    EXPECT_EQ(machine.read_ticks(), before + 1);
}

TEST_F(CpuTest, RoutineRunsOnItsOwnParagraphAndStackAndReachesDisplayMemoryButNotTheRom) {
    const FarCallResult result = run({
        0x8C, 0x1E, 0x40, 0x00,                    // mov [0x40],ds
        0x8C, 0x06, 0x42, 0x00,                    // mov [0x42],es
        0x8C, 0x16, 0x44, 0x00,                    // mov [0x44],ss
        0x89, 0x26, 0x46, 0x00,                    // mov [0x46],sp
        0xB8, 0x00, 0xB8,                          // mov ax,0xb800
        0x8E, 0xC0,                                // mov es,ax
        0x26, 0xC7, 0x06, 0xAA, 0x00, 0x41, 0x1E,  // mov word es:[0xaa],0x1e41
        0xB8, 0x00, 0xF0,                          // mov ax,0xf000
        0x8E, 0xC0,                                // mov es,ax
        0x26, 0xC6, 0x06, 0xFE, 0xFF, 0x00,        // mov byte es:[0xfffe],0
        0xCB,                                      // retf
    });
    ASSERT_EQ(result.stop, CpuStop::returned);
    EXPECT_EQ(word(0x40), kCode);
    EXPECT_EQ(word(0x42), kCode);
    EXPECT_EQ(word(0x44), kCallStackSegment);
    EXPECT_EQ(word(0x46), kCallStackTop - 4);  // below the far return address
    // Offset 0xAA is cell 85: row 1, column 5 of the 80-column page the
    // machine starts in.
    EXPECT_EQ(machine.video.cell_char(1, 5), 'A');
    EXPECT_EQ(machine.video.cell_attr(1, 5), 0x1E);
    EXPECT_EQ(machine.memory.read8(0xF000, kModelByteOffset), kMachineModel);
}

TEST_F(CpuTest, EgaWindowAndPortsReachTheMachinesDevices) {
    const FarCallResult result = run({
        0xB8, 0x0D, 0x00,                    // mov ax,0x000d
        0xCD, 0x10,                          // int 0x10 (mode 0x0D)
        0xBA, 0xC4, 0x03,                    // mov dx,0x3c4
        0xB0, 0x02,                          // mov al,2 (map mask)
        0xEE,                                // out dx,al
        0x42,                                // inc dx
        0xB0, 0x04,                          // mov al,4 (plane 2 only)
        0xEE,                                // out dx,al
        0xB8, 0x00, 0xA0,                    // mov ax,0xa000
        0x8E, 0xC0,                          // mov es,ax
        0x26, 0xC6, 0x06, 0x00, 0x00, 0xFF,  // mov byte es:[0],0xff
        0xB0, 0xB6,                          // mov al,0xb6 (channel 2, square wave)
        0xE6, 0x43,                          // out 0x43,al
        0xB8, 0xA9, 0x04,                    // mov ax,1193
        0xE6, 0x42,                          // out 0x42,al
        0x88, 0xE0,                          // mov al,ah
        0xE6, 0x42,                          // out 0x42,al
        0xE4, 0x61,                          // in al,0x61
        0x0C, 0x03,                          // or al,3
        0xE6, 0x61,                          // out 0x61,al
        0xCB,                                // retf
    });
    ASSERT_EQ(result.stop, CpuStop::returned);
    EXPECT_EQ(machine.video.mode(), 0x0D);
    EXPECT_EQ(machine.video.ega().plane(2)[0], 0xFF);
    EXPECT_EQ(machine.video.ega().plane(0)[0], 0x00);
    EXPECT_NEAR(machine.speaker.frequency_hz(), 1193182.0 / 1193, 0.01);
}

TEST_F(CpuTest, VectorsAProgramInstallsAreCalledAndMayChainToTheService) {
    place(0x60, {
                    0x2E, 0xFF, 0x06, 0x84, 0x00,  // inc word cs:[0x84]
                    0x2E, 0xFF, 0x2E, 0x80, 0x00,  // jmp far cs:[0x80] (the old vector)
                });
    const uint16_t old_offset = machine.memory.read16(0, 0x40);
    const FarCallResult result = run({
        0x31, 0xC0,                                // xor ax,ax
        0x8E, 0xC0,                                // mov es,ax
        0x26, 0xA1, 0x40, 0x00,                    // mov ax,es:[0x40]
        0xA3, 0x80, 0x00,                          // mov [0x80],ax
        0x26, 0xA1, 0x42, 0x00,                    // mov ax,es:[0x42]
        0xA3, 0x82, 0x00,                          // mov [0x82],ax
        0x26, 0xC7, 0x06, 0x40, 0x00, 0x60, 0x00,  // mov word es:[0x40],0x60
        0x26, 0x8C, 0x0E, 0x42, 0x00,              // mov es:[0x42],cs
        0xB8, 0x41, 0x0E,                          // mov ax,0x0e41 (teletype A)
        0xBB, 0x07, 0x00,                          // mov bx,7
        0xCD, 0x10,                                // int 0x10
        0xA1, 0x80, 0x00,                          // mov ax,[0x80]
        0x26, 0xA3, 0x40, 0x00,                    // mov es:[0x40],ax
        0xA1, 0x82, 0x00,                          // mov ax,[0x82]
        0x26, 0xA3, 0x42, 0x00,                    // mov es:[0x42],ax
        0xCB,                                      // retf
    });
    ASSERT_EQ(result.stop, CpuStop::returned);
    EXPECT_EQ(word(0x84), 1);  // the program's handler ran once
    EXPECT_EQ(machine.video.cell_char(0, 0), 'A');
    EXPECT_EQ(machine.video.cursor(0).column, 1);
    EXPECT_EQ(machine.memory.read16(0, 0x40), old_offset);
    EXPECT_EQ(machine.memory.read16(0, 0x42), kServiceSegment);
}

TEST_F(CpuTest, UnknownServicesLeaveTheRegistersAsTheyWere) {
    const FarCallResult result = run({
        0xB8, 0x12, 0xFF,        // mov ax,0xff12 (video function 0xFF)
        0xBB, 0x56, 0x34,        // mov bx,0x3456
        0xB9, 0x9A, 0x78,        // mov cx,0x789a
        0xBA, 0xDE, 0xBC,        // mov dx,0xbcde
        0xBE, 0x11, 0x11,        // mov si,0x1111
        0xBF, 0x22, 0x22,        // mov di,0x2222
        0xCD, 0x10,              // int 0x10
        0xCD, 0x60,              // int 0x60 (no service at all)
        0xA3, 0x40, 0x00,        // mov [0x40],ax
        0x89, 0x1E, 0x42, 0x00,  // mov [0x42],bx
        0x89, 0x0E, 0x44, 0x00,  // mov [0x44],cx
        0x89, 0x16, 0x46, 0x00,  // mov [0x46],dx
        0x89, 0x36, 0x48, 0x00,  // mov [0x48],si
        0x89, 0x3E, 0x4A, 0x00,  // mov [0x4a],di
        0xCB,                    // retf
    });
    ASSERT_EQ(result.stop, CpuStop::returned);
    const uint16_t expected[] = {0xFF12, 0x3456, 0x789A, 0xBCDE, 0x1111, 0x2222};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(word(uint16_t(0x40 + 2 * i)), expected[i]) << i;
}

TEST_F(CpuTest, KeyboardServicesPeekAndTakeKeysAndReportAnEmptyBufferInTheZeroFlag) {
    machine.keyboard.push(0x2D78);  // x
    machine.keyboard.push(0x1579);  // y
    const FarCallResult result = run({
        0xB4, 0x01,              // mov ah,1
        0xCD, 0x16,              // int 0x16
        0xA3, 0x40, 0x00,        // mov [0x40],ax
        0x9C,                    // pushf
        0x8F, 0x06, 0x42, 0x00,  // pop word [0x42]
        0xB4, 0x00,              // mov ah,0
        0xCD, 0x16,              // int 0x16
        0xA3, 0x44, 0x00,        // mov [0x44],ax
        0xB4, 0x00,              // mov ah,0
        0xCD, 0x16,              // int 0x16
        0xA3, 0x46, 0x00,        // mov [0x46],ax
        0xB4, 0x01,              // mov ah,1
        0xCD, 0x16,              // int 0x16
        0x9C,                    // pushf
        0x8F, 0x06, 0x48, 0x00,  // pop word [0x48]
        0xCB,                    // retf
    });
    ASSERT_EQ(result.stop, CpuStop::returned);
    EXPECT_EQ(word(0x40), 0x2D78);
    EXPECT_EQ(word(0x42) & kZeroFlag, 0);
    EXPECT_EQ(word(0x44), 0x2D78);  // status left the key in the buffer
    EXPECT_EQ(word(0x46), 0x1579);
    EXPECT_NE(word(0x48) & kZeroFlag, 0);
    EXPECT_NE(word(0x48) & kInterruptFlag, 0);  // the caller's flags come back
    EXPECT_TRUE(machine.keyboard.empty());
}

TEST_F(CpuTest, ClockServiceGivesTheTickCount) {
    const FarCallResult result = run({
        0xB4, 0x00,              // mov ah,0
        0xCD, 0x1A,              // int 0x1a
        0x89, 0x16, 0x40, 0x00,  // mov [0x40],dx
        0x89, 0x0E, 0x42, 0x00,  // mov [0x42],cx
        0xCB,                    // retf
    });
    ASSERT_EQ(result.stop, CpuStop::returned);
    EXPECT_EQ(word(0x40), 0x1234);
    EXPECT_EQ(word(0x42), 0);
}

TEST_F(CpuTest, DosConsoleOutputAppearsOnTheScreen) {
    const std::string text = "Hi\tthere$";
    place(0x40, std::vector<uint8_t>(text.begin(), text.end()));
    const FarCallResult result = run({
        0xB4, 0x02,        // mov ah,2
        0xB7, 0x00,        // mov bh,0
        0xBA, 0x00, 0x01,  // mov dx,0x0100 (row 1, column 0)
        0xCD, 0x10,        // int 0x10
        0xBA, 0x40, 0x00,  // mov dx,0x40
        0xB4, 0x09,        // mov ah,9
        0xCD, 0x21,        // int 0x21
        0xB2, 0x21,        // mov dl,'!'
        0xB4, 0x02,        // mov ah,2
        0xCD, 0x21,        // int 0x21
        0xCB,              // retf
    });
    ASSERT_EQ(result.stop, CpuStop::returned);
    EXPECT_EQ(row_text(1), "Hi      there!");
    EXPECT_EQ(machine.video.cursor(0).column, 14);
}

TEST_F(CpuTest, DosFileFunctionsCreateWriteSeekReadAndClose) {
    char directory_template[] = "/tmp/lectern-cpu-XXXXXX";
    ASSERT_NE(mkdtemp(directory_template), nullptr);
    const std::string path = std::string(directory_template) + "/OUT.TXT";
    ASSERT_TRUE(machine.dos.disk().set_drive('C', directory_template));
    const std::string dos_name = "C:\\OUT.TXT";
    std::vector<uint8_t> name(dos_name.begin(), dos_name.end());
    name.push_back(0);
    place(0x100, name);
    place(0x180, {'h', 'e', 'l', 'l', 'o'});
    const FarCallResult result = run({
        0xB4, 0x3C,              // mov ah,0x3c (create)
        0x31, 0xC9,              // xor cx,cx
        0xBA, 0x00, 0x01,        // mov dx,0x100
        0xCD, 0x21,              // int 0x21
        0x89, 0xC3,              // mov bx,ax
        0xB4, 0x40,              // mov ah,0x40 (write)
        0xB9, 0x05, 0x00,        // mov cx,5
        0xBA, 0x80, 0x01,        // mov dx,0x180
        0xCD, 0x21,              // int 0x21
        0xB4, 0x3E,              // mov ah,0x3e (close)
        0xCD, 0x21,              // int 0x21
        0xB8, 0x00, 0x3D,        // mov ax,0x3d00 (open for reading)
        0xBA, 0x00, 0x01,        // mov dx,0x100
        0xCD, 0x21,              // int 0x21
        0x89, 0xC3,              // mov bx,ax
        0xB8, 0x00, 0x42,        // mov ax,0x4200 (seek from the start)
        0x31, 0xC9,              // xor cx,cx
        0xBA, 0x01, 0x00,        // mov dx,1
        0xCD, 0x21,              // int 0x21
        0xB4, 0x3F,              // mov ah,0x3f (read)
        0xB9, 0x03, 0x00,        // mov cx,3
        0xBA, 0xA0, 0x01,        // mov dx,0x1a0
        0xCD, 0x21,              // int 0x21
        0xA3, 0xB0, 0x01,        // mov [0x1b0],ax
        0xB4, 0x3E,              // mov ah,0x3e
        0xCD, 0x21,              // int 0x21
        0xB4, 0x3E,              // mov ah,0x3e (the handle is closed now)
        0xCD, 0x21,              // int 0x21
        0xA3, 0xB2, 0x01,        // mov [0x1b2],ax
        0x9C,                    // pushf
        0x8F, 0x06, 0xB4, 0x01,  // pop word [0x1b4]
        0xCB,                    // retf
    });
    ASSERT_EQ(result.stop, CpuStop::returned);
    std::ifstream file(path, std::ios::binary);
    std::stringstream written;
    written << file.rdbuf();
    EXPECT_EQ(written.str(), "hello");
    EXPECT_EQ(word(0x1B0), 3);
    EXPECT_EQ(machine.memory.read8(kCode, 0x1A0), 'e');
    EXPECT_EQ(machine.memory.read8(kCode, 0x1A2), 'l');
    EXPECT_EQ(word(0x1B2), 6);  // invalid handle
    EXPECT_NE(word(0x1B4) & kCarryFlag, 0);
    std::remove(path.c_str());
    std::remove(directory_template);
}

TEST_F(CpuTest, TeletypeWrapsScrollsAndFollowsControlCodes) {
    struct Case {
        const char* what;
        int row, column;  // cursor before
        std::string text;
        int end_row, end_column;
    };
    const Case cases[] = {
        {"characters", 0, 0, "AB", 0, 2},
        {"end of the line", 0, 39, "X", 1, 0},
        {"carriage return and line feed", 3, 5, "\r\n", 4, 0},
        {"backspace", 3, 3, "\b", 3, 2},
        {"backspace at the left edge", 3, 0, "\b", 3, 0},
        {"bell", 3, 3, "\a", 3, 3},
        {"bottom right", 24, 39, "Z", 24, 0},
    };
    for (const Case& c : cases) {
        machine.video.set_mode(0);
        machine.video.set_cursor(0, uint8_t(c.row), uint8_t(c.column));
        for (char code : c.text) teletype(machine, uint8_t(code), 0, 7);
        const CursorInfo at = machine.video.cursor(0);
        EXPECT_EQ(at.row, c.end_row) << c.what;
        EXPECT_EQ(at.column, c.end_column) << c.what;
    }
    // The last one scrolled: Z moved up with its row.
    EXPECT_EQ(machine.video.cell_char(23, 39), 'Z');
    EXPECT_EQ(row_text(24), "");
}

}  // namespace
}  // namespace lectern
