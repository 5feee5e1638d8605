/*
 * Turns the adapter's state into the bytes of the end-of-run dumps and writes them. screen_text
 * and screen_cells walk the text page row by row and give empty strings in graphics modes.
 * video_memory copies display memory unchanged, and write_file sends any of them to a file or to
 * standard output.
 */
#include "host/dumps.h"

#include <cstdio>

#include "host/cp437.h"

namespace lectern {

std::string screen_text(const VideoAdapter& video) {
    std::string out;
    if (!video.is_text_mode()) return out;
    for (int row = 0; row < video.rows(); ++row) {
        std::string line;
        for (int column = 0; column < video.columns(); ++column)
            append_cp437_utf8(line, video.cell_char(row, column));
        // Trailing blanks are plain spaces (codes 0 and 32) only.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    }
    return out;
}

std::string screen_cells(const VideoAdapter& video) {
    std::string out;
    if (!video.is_text_mode()) return out;
    for (int row = 0; row < video.rows(); ++row) {
        for (int column = 0; column < video.columns(); ++column) {
            // Four hex digits and the terminating NUL: character 0x41 with attribute 0x07 prints
            // as "4107".
            char cell[6];
            std::snprintf(cell, sizeof cell, "%02x%02x", video.cell_char(row, column),
                          video.cell_attr(row, column));
            if (column > 0) out += ' ';
            out += cell;
        }
        out += '\n';
    }
    return out;
}

std::string video_memory(const VideoAdapter& video) {
    const std::vector<uint8_t> bytes = video.dump_memory();
    return std::string(bytes.begin(), bytes.end());
}

bool write_file(const std::string& path, const std::string& bytes) {
    if (path == "-") {  // as for --trace: a pipe to the next tool
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
        return std::fflush(stdout) == 0 && written;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    // The file is closed even after a short write, and a failed close, with buffered bytes lost,
    // also gives false.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace lectern
