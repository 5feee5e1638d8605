// TerminalImage through libchafa: the terminal's kind of picture as chafa
// detects it, and the frame printed in the box picture_cells gives.
#include <algorithm>

#include "host/chafa_api.h"
#include "host/terminal_image.h"

extern char** environ;

namespace lectern {

namespace {

// What a terminal that does not say its cell size most likely has.
constexpr int kGuessedCellWidth = 10, kGuessedCellHeight = 20;

void move_to(std::string& out, int row, int column) {
    out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

ChafaPixelMode pixel_mode(TerminalGraphics kind) {
    switch (kind) {
        case TerminalGraphics::sixel:
            return CHAFA_PIXEL_MODE_SIXELS;
        case TerminalGraphics::kitty:
            return CHAFA_PIXEL_MODE_KITTY;
        case TerminalGraphics::iterm:
            return CHAFA_PIXEL_MODE_ITERM2;
        default:
            return CHAFA_PIXEL_MODE_SYMBOLS;
    }
}

}  // namespace

struct TerminalImage::Chafa {
    const ChafaApi& api;
    ChafaTermInfo* info = nullptr;
};

TerminalImage::TerminalImage(TerminalGraphics wanted, bool true_colour, ChafaLoader load_chafa)
    : kind_(wanted), true_colour_(true_colour), load_chafa_(load_chafa) {}

TerminalImage::~TerminalImage() {
    if (chafa_ && chafa_->info) chafa_->api.term_info_unref(chafa_->info);
}

bool TerminalImage::open_chafa() {
    if (chafa_tried_) return chafa_ != nullptr;
    chafa_tried_ = true;
    const ChafaApi* api = load_chafa_();
    if (api == nullptr) {
        kind_ = TerminalGraphics::symbols;
        return false;
    }
    chafa_.reset(new Chafa{*api});
    ChafaTermDb* db = api->term_db_get_default();
    chafa_->info = api->term_db_detect(db, environ);
    if (kind_ != TerminalGraphics::automatic) {
        // A kind asked for by name is drawn even where the terminal's name
        // does not promise it: chafa's sequences for every kind fill the gaps.
        ChafaTermInfo* fallback = api->term_db_get_fallback_info(db);
        api->term_info_supplement(chafa_->info, fallback);
        api->term_info_unref(fallback);
        return true;
    }
    // In chafa's own order of preference.
    const ChafaTermInfo* info = chafa_->info;
    if (api->term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        kind_ = TerminalGraphics::kitty;
    else if (api->term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE))
        kind_ = TerminalGraphics::iterm;
    else if (api->term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
        kind_ = TerminalGraphics::sixel;
    else
        kind_ = TerminalGraphics::symbols;
    return true;
}

std::string TerminalImage::draw(const Frame& frame, TerminalSize size) {
    std::string out;
    if (frame.width <= 0 || frame.height <= 0) return out;
    if (!open_chafa()) return picture_notice("(a picture: install libchafa to see it in a terminal)", size);
    const ChafaApi& chafa = chafa_->api;
    const CellBox box = picture_cells(size);
    const bool pixels = kind_ != TerminalGraphics::symbols;
    ChafaCanvasConfig* config = chafa.canvas_config_new();
    chafa.canvas_config_set_geometry(config, box.columns, box.rows);
    chafa.canvas_config_set_pixel_mode(config, pixel_mode(kind_));
    if (pixels) {
        const bool known = size.cell_width > 0 && size.cell_height > 0;
        chafa.canvas_config_set_cell_geometry(config, known ? size.cell_width : kGuessedCellWidth,
                                              known ? size.cell_height : kGuessedCellHeight);
    } else {
        // The PC's 16 colours are the terminal's 16 unless it shows more.
        chafa.canvas_config_set_canvas_mode(
            config, true_colour_ ? CHAFA_CANVAS_MODE_TRUECOLOR : CHAFA_CANVAS_MODE_INDEXED_16);
        // A PC picture has flat colours and sharp edges: no dithering, and
        // the colours a cell really holds rather than their mean.
        chafa.canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
        chafa.canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    }
    ChafaCanvas* canvas = chafa.canvas_new(config);
    chafa.canvas_config_unref(config);
    chafa.canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, frame.rgb.data(), frame.width, frame.height,
                                 frame.width * 3);
    GString* printed = chafa.canvas_print(canvas, chafa_->info);
    chafa.canvas_unref(canvas);
    const std::string_view text(printed->str, printed->len);
    if (kind_ == TerminalGraphics::kitty) out += "\x1b_Ga=d\x1b\\";  // the terminal keeps images until told
    if (pixels) {
        move_to(out, box.row, box.column);
        out += text;
    } else {
        // Row by row, each placed: the terminal's own line feeds would
        // start every row at its left edge.
        size_t start = 0;
        for (int row = 0; row < box.rows && start <= text.size(); ++row) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            move_to(out, box.row + row, box.column);
            out += text.substr(start, end - start);
            start = end + 1;
        }
    }
    out += "\x1b[0m";
    chafa.string_free(printed, TRUE);
    return out;
}

}  // namespace lectern
