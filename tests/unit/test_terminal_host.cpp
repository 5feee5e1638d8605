// The terminal host on a pseudo-terminal, with libchafa had through a
// loader the test chooses: a machine where chafa cannot be opened still
// shows its text modes, names a graphics mode in the picture's box rather
// than drawing it, and leaves the terminal as it found it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/terminal_host.h"
#include "platform/machine.h"

namespace lectern {
namespace {

constexpr char kFrameEnd[] = "\x1b[?2026l";  // each graphics frame ends so
constexpr char kNoChafaNotice[] = "(a picture: install libchafa to see it in a terminal)";

int chafa_loads = 0;
const ChafaApi* no_chafa() {
    ++chafa_loads;
    return nullptr;
}

class TerminalHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        winsize size{};
        size.ws_row = 30;
        size.ws_col = 100;
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        ASSERT_EQ(tcgetattr(slave_, &before_), 0);
        chafa_loads = 0;
    }
    void TearDown() override {
        close(slave_);
        close(master_);
    }
    // What the host wrote to the terminal, up to and with `until` (the
    // pseudo-terminal passes it on a moment after the write).
    std::string read_until(const std::string& until) {
        std::string out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (out.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, 50) <= 0) continue;
            char bytes[4096];
            const ssize_t n = read(master_, bytes, sizeof bytes);
            if (n > 0) out.append(bytes, size_t(n));
        }
        return out;
    }
    void type(Machine& machine, uint8_t row, uint8_t column, const std::string& text) {
        for (char c : text) {
            machine.video.set_cursor(0, row, column++);
            machine.video.write_char_attr(uint8_t(c), 0x1E, 0, 1);
        }
    }
    int master_ = -1, slave_ = -1;
    termios before_{};
};

TEST_F(TerminalHostTest, WithoutChafaTextIsShownAndGraphicsModesAreNamed) {
    Machine machine{MachineConfig{}};
    TerminalHost host(slave_, slave_, KeyScript{}, OutputOptions{}, TerminalGraphics::automatic, no_chafa);
    machine.video.set_mode(1);
    type(machine, 2, 3, "Hello");
    machine.screen_started = true;
    host.pump(machine);
    EXPECT_NE(read_until("Hello").find("Hello"), std::string::npos);
    EXPECT_EQ(chafa_loads, 0);  // a lesson in text modes never loads it

    machine.video.set_mode(4);
    for (uint16_t x = 0; x < 320; ++x) machine.video.write_pixel(x, 100, 3);
    host.pump(machine);
    std::string out = read_until(kFrameEnd);
    EXPECT_NE(out.find(kNoChafaNotice), std::string::npos) << out;
    for (const char* picture : {"\x1bP", "\x1b_G", "\x1b]1337", "\u2580", "\u2584", "\u2588"})
        EXPECT_EQ(out.find(picture), std::string::npos) << "drawn after all: " << out;

    // A changed picture says the same; the library is sought once a run.
    machine.video.write_pixel(5, 5, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // past the least time between frames
    host.pump(machine);
    EXPECT_NE(read_until(kFrameEnd).find(kNoChafaNotice), std::string::npos);
    EXPECT_EQ(chafa_loads, 1);

    machine.video.set_mode(1);
    type(machine, 0, 0, "Again");
    host.pump(machine);
    EXPECT_NE(read_until("Again").find("Again"), std::string::npos);

    host.finish(machine, 0);
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_oflag, before_.c_oflag);
}

// The same host with the library of this machine draws the picture.
TEST_F(TerminalHostTest, WithChafaGraphicsModesAreDrawn) {
    ASSERT_NE(installed_chafa(), nullptr) << "libchafa, a build requirement, cannot be opened";
    Machine machine{MachineConfig{}};
    TerminalHost host(slave_, slave_, KeyScript{}, OutputOptions{}, TerminalGraphics::symbols);
    machine.video.set_mode(4);
    for (uint16_t y = 0; y < 200; ++y) machine.video.write_pixel_row(0, 320, y, 3);
    machine.screen_started = true;
    host.pump(machine);
    const std::string out = read_until(kFrameEnd);
    EXPECT_EQ(out.find(kNoChafaNotice), std::string::npos) << out;
    EXPECT_NE(out.find("107m"), std::string::npos) << out;  // the picture's bright white
    host.finish(machine, 0);
}

}  // namespace
}  // namespace lectern
