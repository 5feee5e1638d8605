#ifdef __EMSCRIPTEN__
#include "host/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/dumps.h"
#include "host/key_feed.h"
#include "host/web_keys.h"
#include "platform/machine.h"

namespace lectern {

namespace {

// Text modes are drawn with the 8 x 16 font of a VGA-era card.
constexpr int kTextCellHeight = 16;
// A computation that does not wait hands the browser a turn this often,
// which is also how often the page sees what it draws.
constexpr uint64_t kFrameMs = 16;

// The page's side (src/host/web/lectern-page.js): it sets Module.page.
EM_JS(void, page_show_frame,
      (const uint8_t* rgb, int width, int height, int text_columns, int text_rows, int cursor_row,
       int cursor_column, int cursor_first, int cursor_last, int cursor_rgb),
      {
          Module.page.showFrame(HEAPU8.subarray(rgb, rgb + width * height * 3), width, height, {
              columns : text_columns,
              rows : text_rows,
              row : cursor_row,
              column : cursor_column,
              first : cursor_first,
              last : cursor_last,
              rgb : cursor_rgb
          });
      });
EM_ASYNC_JS(void, page_sleep, (double timeout_ms), { await Module.page.sleep(timeout_ms); });
EM_JS(void, page_write_stdout, (const char* text, int length),
      { Module.page.writeStdout(HEAPU8.slice(text, text + length)); });
EM_JS(void, page_ended, (int exit_code), { Module.page.ended(exit_code); });
EM_JS(void, page_tone, (double frequency_hz), { Module.page.tone(frequency_hz); });

class WebHost;
WebHost* the_host = nullptr;
Machine* the_machine = nullptr;

class WebHost : public Host {
  public:
    WebHost() { the_host = this; }
    ~WebHost() override { the_host = nullptr; }

    void wait(Machine& machine, std::optional<uint64_t> deadline_ms) override {
        feed_.deliver(machine, true);
        if (!machine.keyboard.empty()) return;
        present(machine);
        double timeout_ms = -1;  // no deadline: until a key comes
        if (deadline_ms) {
            const uint64_t now_ms = machine.clock.now_ms();
            timeout_ms = *deadline_ms > now_ms ? double(*deadline_ms - now_ms) : 0;
        }
        page_sleep(timeout_ms);
        last_turn_ms_ = machine.clock.now_ms();
        feed_.deliver(machine, true);
    }

    bool nap(Machine& machine, uint64_t deadline_ms) override {
        present(machine);
        const uint64_t now_ms = machine.clock.now_ms();
        page_sleep(deadline_ms > now_ms ? double(deadline_ms - now_ms) : 0);
        last_turn_ms_ = machine.clock.now_ms();
        return true;
    }

    // The key function found no key: a millisecond passes, as a PC program
    // polling the keyboard lets time go by.
    void offer_key(Machine& machine) override { wait(machine, machine.clock.now_ms() + 1); }

    bool wants_pump() const override { return true; }

    void pump(Machine& machine) override {
        feed_.deliver(machine, false);
        const uint64_t now_ms = machine.clock.now_ms();
        // The first picture is shown at once, later ones once a frame.
        const bool first = shown_.width == 0 && machine.screen_started;
        if (!first && now_ms < last_turn_ms_ + kFrameMs) return;
        present(machine);
        page_sleep(0);
        last_turn_ms_ = machine.clock.now_ms();
        feed_.deliver(machine, false);
    }

    void write_stdout(const char* text, size_t length) override { page_write_stdout(text, int(length)); }

    void finish(Machine& machine, int exit_code) override {
        std::fflush(nullptr);
        if (machine.screen_started) present(machine);
        page_ended(exit_code);
    }

    void type(uint16_t key_word) { feed_.add(key_word); }

  private:
    // The text cursor as the page draws it: a bar of scan lines of the
    // 16-line cell; columns is 0 when none shows.
    struct Cursor {
        int columns = 0, rows = 0, row = 0, column = 0, first = 0, last = 0, rgb = 0;
        bool operator==(const Cursor&) const = default;
    };

    static Cursor text_cursor(const VideoAdapter& video) {
        Cursor shown;
        if (!video.is_text_mode()) return shown;
        const CursorInfo cursor = video.cursor(video.display_page());
        const int columns = video.columns(), rows = video.rows();
        // Bit 5 of the start line hides the cursor.
        if ((cursor.start_line & 0x20) || cursor.row >= rows || cursor.column >= columns) return shown;
        // Cursor lines count in the card's own cell: 8 lines, or 14 when a
        // program set EGA-style values.
        const int lines = (cursor.end_line & 0x1F) >= 8 ? 14 : 8;
        const int start = std::min(cursor.start_line & 0x1F, lines - 1);
        const int end = std::clamp(int(cursor.end_line & 0x1F), start, lines - 1);
        shown.columns = columns;
        shown.rows = rows;
        shown.row = cursor.row;
        shown.column = cursor.column;
        shown.first = start * kTextCellHeight / lines;
        shown.last = (end + 1) * kTextCellHeight / lines - 1;
        shown.rgb = int(video.colour_rgb(video.cell_attr(cursor.row, cursor.column) & 0x0F));
        return shown;
    }

    // The displayed picture onto the canvas, when it changed.
    void present(Machine& machine) {
        if (!machine.screen_started) return;
        Frame frame = machine.video.render(kTextCellHeight);
        if (frame.width <= 0 || frame.height <= 0) return;
        const Cursor cursor = text_cursor(machine.video);
        if (cursor == shown_cursor_ && frame.width == shown_.width && frame.height == shown_.height &&
            frame.rgb == shown_.rgb)
            return;
        page_show_frame(frame.rgb.data(), frame.width, frame.height, cursor.columns, cursor.rows, cursor.row,
                        cursor.column, cursor.first, cursor.last, cursor.rgb);
        shown_ = std::move(frame);
        shown_cursor_ = cursor;
    }

    KeyFeed feed_;
    Frame shown_;
    Cursor shown_cursor_{-1};
    uint64_t last_turn_ms_ = 0;
};

class WebAudio : public ToneListener {
  public:
    void tone_changed(const ToneEvent& event) override { page_tone(event.frequency_hz); }
    void speaker_stopped() override { page_tone(0); }
};

}  // namespace

std::unique_ptr<Host> make_web_host() { return std::make_unique<WebHost>(); }
std::unique_ptr<ToneListener> make_web_audio() { return std::make_unique<WebAudio>(); }

void set_web_machine(Machine* machine) { the_machine = machine; }

}  // namespace lectern

// The page's calls into the running lesson. They run while the lesson is
// asleep in a wait (or between its turns), never in the middle of a
// statement.
extern "C" {

// A key-down event; true when the lesson takes the key (the page then
// keeps the browser from acting on it).
EMSCRIPTEN_KEEPALIVE int lectern_key(const char* key, const char* code, int modifiers) {
    const auto word = lectern::web_key_word(key, code, unsigned(modifiers));
    if (!word) return 0;
    if (lectern::the_host) lectern::the_host->type(*word);
    return 1;
}

// Text from an on-screen keyboard or an input method, as typed characters.
EMSCRIPTEN_KEEPALIVE void lectern_text(const char* utf8) {
    if (!lectern::the_host) return;
    std::string_view text(utf8);
    while (!text.empty()) {
        size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[0]);
        if ((lead & 0xE0) == 0xC0)
            length = 2;
        else if ((lead & 0xF0) == 0xE0)
            length = 3;
        else if ((lead & 0xF8) == 0xF0)
            length = 4;
        length = std::min(length, text.size());
        const std::string_view one = text.substr(0, length);
        const auto word = one == "\n" ? std::optional<uint16_t>(0x1C0D) : lectern::web_key_word(one, "", 0);
        if (word) lectern::the_host->type(*word);
        text.remove_prefix(length);
    }
}

// The displayed text page as --dump-screen writes it.
EMSCRIPTEN_KEEPALIVE const char* lectern_screen_text() {
    static std::string text;
    text = lectern::the_machine ? lectern::screen_text(lectern::the_machine->video) : std::string();
    return text.c_str();
}
}
#endif
