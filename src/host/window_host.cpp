#if LECTERN_HAVE_SDL2
#include "host/window_host.h"

#include "host/sdl_api.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "host/key_feed.h"
#include "host/png_writer.h"
#include "host/screen_picture.h"
#include "host/window_keys.h"
#include "platform/bios_data.h"
#include "platform/machine.h"

namespace lectern {

namespace {

// The smallest the window may get.
constexpr int kBaseWidth = 320, kBaseHeight = 240;
// How long the title shows the name of a screenshot just saved.
constexpr auto kNoticeTime = std::chrono::seconds(3);
// How long a window manager has to make the window full screen.
constexpr auto kFullscreenAnswerTime = std::chrono::milliseconds(300);
// A PC cursor is on for 16 frames and off for 16 at 60 Hz.
constexpr uint64_t kCursorBlinkMs = 267;
// Presents while the lesson runs come at most this often.
constexpr uint64_t kFrameMs = 16;
constexpr uint8_t kCursorHidden = 0x20;
constexpr uint16_t kTextSegment = 0xB800;
constexpr uint32_t kTextMemoryBytes = 0x4000;

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest 4:3 box that fits the window, centred: on a projector or in
// full screen the lesson fills the height.
Box picture_box(int window_w, int window_h) {
    const int h = std::max(1, std::min(window_h, window_w * 3 / 4));
    const int w = std::max(1, h * 4 / 3);
    return Box{(window_w - w) / 2, (window_h - h) / 2, w, h};
}

// The size X really gave the window (SDL reports the screen's size for a
// full-screen window whether or not a window manager made it so); nullopt
// on other video drivers. Xlib is already loaded by SDL's X11 driver.
std::optional<SDL_Rect> x11_window_size(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl().GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    using GetGeometry =
        int (*)(Display*, ::Window, ::Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return std::nullopt;
    const auto get_geometry = reinterpret_cast<GetGeometry>(dlsym(xlib, "XGetGeometry"));
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    const bool known = get_geometry && get_geometry(info.info.x11.display, info.info.x11.window, &root, &x,
                                                    &y, &w, &h, &border, &depth) != 0;
    dlclose(xlib);
    if (!known) return std::nullopt;
    return SDL_Rect{x, y, int(w), int(h)};
}

class WindowHost : public Host {
  public:
    WindowHost(KeyScript script, OutputOptions out, std::string title, WindowSettings settings)
        : feed_(std::move(script)), out_(std::move(out)), title_(std::move(title)), settings_(settings) {}
    ~WindowHost() override { close_window(); }

    void wait(Machine& machine, std::optional<uint64_t> deadline_ms) override;
    void offer_key(Machine& machine) override { wait(machine, machine.clock.now_ms() + 1); }
    bool wants_pump() const override { return true; }
    void pump(Machine& machine) override;
    void write_stdout(const char* text, size_t length) override { std::fwrite(text, 1, length, stdout); }
    void finish(Machine& machine, int exit_code) override;

  private:
    // Alt+Enter, F11, F12 and Pause: the window's, never the lesson's.
    void act(Machine& machine, WindowControl control);
    // Holds the lesson, its clock and its sound until Pause comes again.
    void pause(Machine& machine);
    void save_screenshot(const Machine& machine);
    // The title: the lesson's name and what the window is doing.
    void show_title();
    // A notice in the title has had its time (and full screen is checked).
    void expire_notice();
    // When expire_notice() has something to do next.
    std::optional<std::chrono::steady_clock::time_point> next_timer() const;
    void set_fullscreen(bool full);
    // Full screen was asked for a moment ago: did the window get it?
    void check_fullscreen();
    bool open(Machine& machine);
    void close_window();
    void handle(Machine& machine, const SDL_Event& event);
    // Draws the display when it changed, the window was resized or the
    // cursor blinked; `force` draws regardless.
    void present(Machine& machine, bool force);
    // The text and CGA display may differ from what was drawn (always true
    // in the EGA modes, whose pictures are compared instead).
    bool display_changed(const Machine& machine);
    // The frame into the textures, scaled for `box`.
    void upload(const Frame& frame, const Box& box);
    void draw_cursor(const Machine& machine, const Box& box) const;
    bool cursor_on(const Machine& machine) const;

    KeyFeed feed_;
    OutputOptions out_;
    std::string title_;
    WindowSettings settings_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* frame_texture_ = nullptr;   // the frame, one texel per pixel
    SDL_Texture* scaled_texture_ = nullptr;  // the frame blown up by whole factors
    SDL_Texture* box_texture_ = nullptr;     // and smoothed to the 4:3 box
    int frame_w_ = 0, frame_h_ = 0, scaled_w_ = 0, scaled_h_ = 0, box_w_ = 0, box_h_ = 0;
    Frame shown_;
    std::vector<uint8_t> seen_;
    bool shown_cursor_ = false;
    bool dirty_ = true;
    uint64_t last_present_ms_ = 0;
    bool frame_owed_ = false;
    bool opened_ = false, finished_ = false;
    bool suppress_text_ = false;
    bool any_key_ = false;
    bool paused_ = false;
    bool fullscreen_ = false;  // asked for by --fullscreen, Alt+Enter or F11
    bool covering_ = false;    // full screen by covering it: no window manager did it
    SDL_Rect windowed_{};      // where the window was before full screen
    std::chrono::steady_clock::time_point fullscreen_check_{};  // when to see whether full screen came
    std::string notice_;  // shown in the title until notice_until_
    std::chrono::steady_clock::time_point notice_until_{};
};

std::string screenshot_stem(const std::string& lesson) {
    // The lesson's name without a directory: the file goes where the user is.
    const size_t slash = lesson.find_last_of('/');
    const std::string name = slash == std::string::npos ? lesson : lesson.substr(slash + 1);
    return name.empty() ? std::string("lectern") : name;
}

void WindowHost::show_title() {
    if (window_ == nullptr) return;
    std::string title = title_.empty() ? std::string("lectern") : title_ + " - lectern";
    if (finished_) title += " - ended - press a key or close";
    if (paused_) title += " - paused - press Pause to go on";
    if (!notice_.empty()) title += " - " + notice_;
    sdl().SetWindowTitle(window_, title.c_str());
}

std::optional<std::chrono::steady_clock::time_point> WindowHost::next_timer() const {
    std::optional<std::chrono::steady_clock::time_point> next;
    if (!notice_.empty()) next = notice_until_;
    if (fullscreen_check_ != std::chrono::steady_clock::time_point{} && (!next || fullscreen_check_ < *next))
        next = fullscreen_check_;
    return next;
}

void WindowHost::expire_notice() {
    check_fullscreen();
    if (notice_.empty() || std::chrono::steady_clock::now() < notice_until_) return;
    notice_.clear();
    show_title();
}

void WindowHost::save_screenshot(const Machine& machine) {
    std::string name, error;
    if (write_numbered_png(screenshot_stem(title_), screen_picture(machine.video), &name, &error)) {
        notice_ = "saved " + name;
    } else {
        notice_ = "cannot save a screenshot: " + error;
    }
    notice_until_ = std::chrono::steady_clock::now() + kNoticeTime;
    show_title();
}

void WindowHost::act(Machine& machine, WindowControl control) {
    switch (control) {
        case WindowControl::toggle_fullscreen:
            set_fullscreen(!fullscreen_);
            break;
        case WindowControl::screenshot:
            save_screenshot(machine);
            break;
        case WindowControl::pause:
            if (!finished_) pause(machine);
            break;
        case WindowControl::none:
            break;
    }
}

void WindowHost::set_fullscreen(bool full) {
    if (window_ == nullptr) return;
    fullscreen_ = full;
    dirty_ = true;
    if (full) {
        sdl().GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        sdl().GetWindowSize(window_, &windowed_.w, &windowed_.h);
        sdl().SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        fullscreen_check_ = std::chrono::steady_clock::now() + kFullscreenAnswerTime;
        return;
    }
    fullscreen_check_ = {};
    sdl().SetWindowFullscreen(window_, 0);
    if (!covering_) return;
    covering_ = false;
    sdl().SetWindowBordered(window_, SDL_TRUE);
    sdl().SetWindowSize(window_, windowed_.w, windowed_.h);
    sdl().SetWindowPosition(window_, windowed_.x, windowed_.y);
}

void WindowHost::check_fullscreen() {
    if (fullscreen_check_ == std::chrono::steady_clock::time_point{} ||
        std::chrono::steady_clock::now() < fullscreen_check_)
        return;
    fullscreen_check_ = {};
    // Full screen is the window manager's to grant. With none (a kiosk that
    // runs lectern alone under X, say) nothing happens, so the window
    // covers the screen itself, without a border.
    SDL_Rect screen{};
    if (sdl().GetDisplayBounds(std::max(0, sdl().GetWindowDisplayIndex(window_)), &screen) != 0) return;
    const std::optional<SDL_Rect> real = x11_window_size(window_);
    if (!real || (real->w == screen.w && real->h == screen.h)) return;
    sdl().SetWindowFullscreen(window_, 0);
    sdl().SetWindowBordered(window_, SDL_FALSE);
    sdl().SetWindowPosition(window_, screen.x, screen.y);
    sdl().SetWindowSize(window_, screen.w, screen.h);
    covering_ = true;
    dirty_ = true;
}

void WindowHost::pause(Machine& machine) {
    paused_ = true;
    show_title();
    machine.speaker.pause_listeners(true);
    const auto start = std::chrono::steady_clock::now();
    SDL_Event event;
    // Keys other than the window's are dropped: a paused lesson takes none.
    while (paused_) {
        const bool for_ever = !next_timer();
        const bool got = for_ever ? sdl().WaitEvent(&event) != 0 : sdl().WaitEventTimeout(&event, 100) != 0;
        expire_notice();
        if (!got) {
            if (for_ever) paused_ = false;  // SDL can wait no more
            continue;
        }
        if (event.type == SDL_QUIT) {
            paused_ = false;
            handle(machine, event);  // ends the run
        } else if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            const WindowControl control = window_control(event.key.keysym.scancode, event.key.keysym.mod);
            if (control == WindowControl::pause) {
                paused_ = false;
            } else {
                act(machine, control);
            }
        } else if (event.type == SDL_WINDOWEVENT) {
            dirty_ = true;
        }
        present(machine, false);
    }
    const auto held = std::chrono::steady_clock::now() - start;
    machine.clock.hold_ms(uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(held).count()));
    machine.speaker.pause_listeners(false);
    show_title();
}

bool WindowHost::open(Machine& machine) {
    if (opened_) return window_ != nullptr;
    if (!machine.screen_started || finished_) return false;
    opened_ = true;
    // --scale, or the largest whole multiple of 640 x 480 that leaves room
    // on the desktop.
    int scale = settings_.scale;
    SDL_Rect usable{};
    if (scale <= 0) {
        scale = 1;
        if (sdl().GetDisplayUsableBounds(0, &usable) == 0)
            while (640 * (scale + 1) <= usable.w * 9 / 10 && 480 * (scale + 1) <= usable.h * 9 / 10) ++scale;
    }
    const std::string title = title_.empty() ? std::string("lectern") : title_ + " - lectern";
    window_ = sdl().CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                 480 * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        std::fprintf(stderr, "lectern: cannot open a window: %s\n", sdl().GetError());
        machine.exit(2);
    }
    sdl().SetWindowMinimumSize(window_, kBaseWidth, kBaseHeight);
    renderer_ = sdl().CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) renderer_ = sdl().CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
        std::fprintf(stderr, "lectern: cannot draw in the window: %s\n", sdl().GetError());
        machine.exit(2);
    }
    sdl().StartTextInput();
    if (settings_.fullscreen) set_fullscreen(true);
    return true;
}

void WindowHost::close_window() {
    if (box_texture_) sdl().DestroyTexture(box_texture_);
    if (scaled_texture_) sdl().DestroyTexture(scaled_texture_);
    if (frame_texture_) sdl().DestroyTexture(frame_texture_);
    if (renderer_) sdl().DestroyRenderer(renderer_);
    if (window_) sdl().DestroyWindow(window_);
    box_texture_ = scaled_texture_ = frame_texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

bool WindowHost::cursor_on(const Machine& machine) const {
    const VideoAdapter& video = machine.video;
    if (!video.is_text_mode()) return false;
    const CursorInfo cursor = video.cursor(video.display_page());
    if (cursor.start_line & kCursorHidden) return false;
    return (machine.clock.now_ms() / kCursorBlinkMs) % 2 == 0;
}

bool WindowHost::display_changed(const Machine& machine) {
    const VideoAdapter& video = machine.video;
    if (video.is_ega_mode()) return true;  // its planes are compared as a picture
    // Text and CGA modes: the BIOS data that shapes the picture, the
    // palette and the 16 KiB at B800 decide it all.
    std::vector<uint8_t> now;
    now.reserve(kTextMemoryBytes + 64);
    const uint8_t* bda = machine.memory.at(bda::kSegment);
    now.insert(now.end(), bda + bda::kVideoMode, bda + bda::kActivePage + 1);
    now.push_back(bda[bda::kPalette]);
    for (uint8_t i = 0; i < 16; ++i) now.push_back(uint8_t(video.colour_rgb(i) >> 8 ^ video.colour_rgb(i)));
    const uint8_t* cells = machine.memory.at(kTextSegment);
    now.insert(now.end(), cells, cells + kTextMemoryBytes);
    if (now == seen_) return false;
    seen_ = std::move(now);
    return true;
}

void WindowHost::draw_cursor(const Machine& machine, const Box& box) const {
    const VideoAdapter& video = machine.video;
    const CursorInfo cursor = video.cursor(video.display_page());
    const int columns = video.columns(), rows = video.rows();
    if (cursor.row >= rows || cursor.column >= columns) return;
    // Cursor lines count in the card's own cell: 8 lines, or 14 when a
    // program set EGA-style values.
    const int lines = (cursor.end_line & 0x1F) >= 8 ? 14 : 8;
    const int first = std::min(cursor.start_line & 0x1F, lines - 1);
    const int last = std::clamp(int(cursor.end_line & 0x1F), first, lines - 1);
    const double cell_w = double(box.w) / columns, cell_h = double(box.h) / rows;
    const int top = box.y + int((cursor.row + double(first) / lines) * cell_h);
    const int bottom = box.y + int((cursor.row + double(last + 1) / lines) * cell_h);
    const SDL_Rect rect{box.x + int(cursor.column * cell_w), top, int(cell_w + 0.5), std::max(1, bottom - top)};
    const uint32_t colour = video.colour_rgb(video.cell_attr(cursor.row, cursor.column) & 0x0F);
    sdl().SetRenderDrawColor(renderer_, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 255);
    sdl().RenderFillRect(renderer_, &rect);
}

void WindowHost::upload(const Frame& frame, const Box& box) {
    // Sharp scaling: blow the frame up by whole factors without smoothing
    // to at least the box's size, then smooth only the last, fractional
    // step down to the 4:3 box. At a whole multiple that step does nothing.
    const int kx = std::max(1, (box.w + frame.width - 1) / frame.width);
    const int ky = std::max(1, (box.h + frame.height - 1) / frame.height);
    if (frame_texture_ == nullptr || frame_w_ != frame.width || frame_h_ != frame.height) {
        if (frame_texture_) sdl().DestroyTexture(frame_texture_);
        frame_texture_ = sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                           frame.width, frame.height);
        sdl().SetTextureScaleMode(frame_texture_, SDL_ScaleModeNearest);
        frame_w_ = frame.width;
        frame_h_ = frame.height;
    }
    if (scaled_texture_ == nullptr || scaled_w_ != frame.width * kx || scaled_h_ != frame.height * ky) {
        if (scaled_texture_) sdl().DestroyTexture(scaled_texture_);
        scaled_w_ = frame.width * kx;
        scaled_h_ = frame.height * ky;
        scaled_texture_ = sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                            scaled_w_, scaled_h_);
        sdl().SetTextureScaleMode(scaled_texture_, SDL_ScaleModeLinear);
    }
    // The finished picture at the box's size, so that a cursor blink only
    // copies it.
    if (box_texture_ == nullptr || box_w_ != box.w || box_h_ != box.h) {
        if (box_texture_) sdl().DestroyTexture(box_texture_);
        box_w_ = box.w;
        box_h_ = box.h;
        box_texture_ = sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                         std::max(1, box.w), std::max(1, box.h));
        sdl().SetTextureScaleMode(box_texture_, SDL_ScaleModeNearest);
    }
    sdl().UpdateTexture(frame_texture_, nullptr, frame.rgb.data(), frame.width * 3);
    if (scaled_texture_ && box_texture_ && sdl().SetRenderTarget(renderer_, scaled_texture_) == 0) {
        sdl().RenderCopy(renderer_, frame_texture_, nullptr, nullptr);
        sdl().SetRenderTarget(renderer_, box_texture_);
        sdl().RenderCopy(renderer_, scaled_texture_, nullptr, nullptr);
        sdl().SetRenderTarget(renderer_, nullptr);
    }
}

void WindowHost::present(Machine& machine, bool force) {
    if (window_ == nullptr) return;
    const uint64_t now_ms = machine.clock.now_ms();
    const bool cursor = cursor_on(machine);
    const bool due = force || dirty_ || now_ms >= last_present_ms_ + kFrameMs;
    // A frame skipped here is owed: wait() wakes for it rather than block
    // with the lesson's last drawing unseen.
    frame_owed_ = !due;
    if (!due && cursor == shown_cursor_) return;
    int out_w = 0, out_h = 0;
    sdl().GetRendererOutputSize(renderer_, &out_w, &out_h);
    const Box box = picture_box(out_w, out_h);
    bool redraw = force || dirty_ || cursor != shown_cursor_;
    if (due && display_changed(machine)) {
        last_present_ms_ = now_ms;
        Frame frame = machine.video.render(shown_cell_height(machine.video));
        if (frame.width <= 0 || frame.height <= 0) return;
        if (force || dirty_ || frame.width != shown_.width || frame.height != shown_.height || frame.rgb != shown_.rgb) {
            upload(frame, box);
            shown_ = std::move(frame);
            redraw = true;
        }
    } else if (dirty_ && shown_.width > 0) {
        upload(shown_, box);  // a new window size may want other whole factors
    }
    if (!redraw || shown_.width <= 0) return;
    dirty_ = false;
    shown_cursor_ = cursor;
    sdl().SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    sdl().RenderClear(renderer_);
    const SDL_Rect dest{box.x, box.y, box.w, box.h};
    sdl().RenderCopy(renderer_, box_texture_ ? box_texture_ : frame_texture_, nullptr, &dest);
    if (cursor) draw_cursor(machine, box);
    sdl().RenderPresent(renderer_);
}

void WindowHost::handle(Machine& machine, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // Closing the window stops the lesson, as a user stopping a
            // DOS program: a clean end.
            if (!finished_) {
                finished_ = true;
                machine.exit(0);
            }
            any_key_ = true;
            break;
        case SDL_KEYDOWN: {
            any_key_ = true;
            const SDL_Keysym& key = event.key.keysym;
            if (const WindowControl control = window_control(key.scancode, key.mod);
                control != WindowControl::none) {
                suppress_text_ = true;
                if (!event.key.repeat) act(machine, control);
                break;
            }
            const std::optional<uint16_t> word = window_key_word(key.scancode, key.sym, key.mod);
            suppress_text_ = word.has_value() && is_combination(key.mod);
            if (word) feed_.add(*word);
            break;
        }
        case SDL_TEXTINPUT:
            if (suppress_text_) break;
            for (uint16_t word : text_key_words(event.text.text)) feed_.add(word);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED)
                dirty_ = true;
            break;
        default:
            break;
    }
}

void WindowHost::wait(Machine& machine, std::optional<uint64_t> deadline_ms) {
    open(machine);
    feed_.deliver(machine, true);
    if (!machine.keyboard.empty()) return;
    present(machine, false);
    const uint64_t now_ms = machine.clock.now_ms();
    std::optional<uint64_t> wake_ms = deadline_ms;
    if (machine.video.is_text_mode() && window_ != nullptr) {
        const uint64_t blink_ms = (now_ms / kCursorBlinkMs + 1) * kCursorBlinkMs;
        if (!wake_ms || blink_ms < *wake_ms) wake_ms = blink_ms;
    }
    if (auto due = feed_.script_due_ms(); due && (!wake_ms || *due < *wake_ms)) wake_ms = due;
    if (const auto timer = next_timer()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*timer - std::chrono::steady_clock::now());
        const uint64_t notice_ms = now_ms + uint64_t(std::max<int64_t>(0, left.count()));
        if (!wake_ms || notice_ms < *wake_ms) wake_ms = notice_ms;
    }
    if (const uint64_t frame_ms = last_present_ms_ + kFrameMs;
        frame_owed_ && (!wake_ms || frame_ms < *wake_ms))
        wake_ms = frame_ms;
    SDL_Event event;
    const bool got = wake_ms ? sdl().WaitEventTimeout(&event, int(std::min<uint64_t>(
                                   *wake_ms > now_ms ? *wake_ms - now_ms : 0, 60'000)))
                             : sdl().WaitEvent(&event);
    if (got) {
        handle(machine, event);
        while (sdl().PollEvent(&event)) handle(machine, event);
    }
    expire_notice();
    feed_.deliver(machine, true);
    if (machine.keyboard.empty()) present(machine, false);
}

void WindowHost::pump(Machine& machine) {
    if (!open(machine)) return;
    SDL_Event event;
    while (sdl().PollEvent(&event)) handle(machine, event);
    expire_notice();
    feed_.deliver(machine, false);
    present(machine, false);
}

void WindowHost::finish(Machine& machine, int) {
    const bool closed = finished_;
    if (!closed) open(machine);  // a lesson that never waited shows its screen now
    finished_ = true;
    if (window_ != nullptr && !closed) {
        // As on a PC after the program ends, the last screen stays; the
        // window closes at a key or its close button.
        show_title();
        present(machine, true);
        sdl().FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);  // keys typed while it ran
        SDL_Event event;
        for (;;) {
            const bool for_ever = !next_timer();
            const bool got =
                for_ever ? sdl().WaitEvent(&event) != 0 : sdl().WaitEventTimeout(&event, 100) != 0;
            expire_notice();
            if (!got) {
                if (for_ever) break;  // SDL can wait no more
                continue;
            }
            if (event.type == SDL_KEYDOWN) {
                // Full screen and screenshots still work on the last screen.
                const WindowControl control = window_control(event.key.keysym.scancode, event.key.keysym.mod);
                if (control == WindowControl::none) break;
                if (!event.key.repeat) act(machine, control);
                present(machine, true);
                continue;
            }
            if (event.type == SDL_QUIT || event.type == SDL_MOUSEBUTTONDOWN) break;
            if (event.type == SDL_WINDOWEVENT) present(machine, true);
        }
    }
    close_window();
    // The speaker has let go of the sound device by now: all of SDL can go,
    // and with it what SDL keeps open (its D-Bus connection among them).
    sdl().Quit();
    std::fflush(stdout);
    write_dumps(machine, out_);
}

}  // namespace

std::unique_ptr<Host> make_window_host(KeyScript script, OutputOptions out, std::string lesson,
                                       WindowSettings settings, std::string* error) {
    // A window needs a display server. Without one SDL would fall back to
    // drawing off screen, where nobody sees the lesson; a choice made with
    // SDL_VIDEODRIVER is left alone.
    auto named = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (sdl_api() == nullptr) {
        *error = "cannot open a window: the SDL2 library (libSDL2-2.0.so.0) cannot be loaded";
        return nullptr;
    }
    if (!named("SDL_VIDEODRIVER")) {
        if (!named("DISPLAY") && !named("WAYLAND_DISPLAY")) {
            *error = "cannot open a window: no display server (DISPLAY and WAYLAND_DISPLAY are not set)";
            return nullptr;
        }
        // Asking Wayland with no WAYLAND_DISPLAY only prints complaints.
        if (!named("WAYLAND_DISPLAY")) sdl().SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("cannot open a window: ") + sdl().GetError();
        return nullptr;
    }
    return std::make_unique<WindowHost>(std::move(script), std::move(out), std::move(lesson), settings);
}

}  // namespace lectern
#endif
