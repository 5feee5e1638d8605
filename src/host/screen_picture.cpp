/*
 * Builds the frame a screenshot saves. Graphics modes are rendered as they are. Text modes are
 * rendered with a 14- or 16-line cell, then widened by a whole factor to reach 640 pixels.
 */
#include "host/screen_picture.h"

namespace lectern {

int shown_cell_height(const VideoAdapter& video) { return video.char_height() == 14 ? 14 : 16; }

Frame screen_picture(const VideoAdapter& video) {
    if (!video.is_text_mode()) return video.render();
    Frame frame = video.render(shown_cell_height(video));
    if (frame.width <= 0 || frame.width >= 640) return frame;
    // A 320-wide frame gives factor 2, so each pixel is written twice across. The height is left
    // unchanged.
    const int factor = 640 / frame.width;
    Frame wide;
    wide.width = frame.width * factor;
    wide.height = frame.height;
    wide.rgb.resize(size_t(wide.width) * size_t(wide.height) * 3);
    uint8_t* out = wide.rgb.data();
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* in = frame.rgb.data() + size_t(y) * size_t(frame.width) * 3;
        for (int x = 0; x < frame.width; ++x, in += 3)
            for (int k = 0; k < factor; ++k, out += 3) out[0] = in[0], out[1] = in[1], out[2] = in[2];
    }
    return wide;
}

}  // namespace lectern
