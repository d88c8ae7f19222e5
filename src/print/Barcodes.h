#pragma once

#include <string>
#include <string_view>
#include <vector>

// The two symbols of a receipt, as module grids the renderer scales to its boxes. The encoders
// (libqrencode, zint) stay behind this header.
namespace quillet::print {

struct ModuleGrid {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> dark; // row by row, 1 for a dark module

    [[nodiscard]] bool at(int x, int y) const { return dark[static_cast<std::size_t>(y * width + x)] != 0; }
};

// The QR code of a receipt: the text as UTF-8 bytes (after a UTF-8 byte-order mark with `bom`,
// which the CF-e extrato's readers expect and the NFC-e's must not get), all in byte mode,
// error-correction level L, smallest version that holds it, with a quiet zone of one module on
// every side. Throws std::runtime_error (Portuguese) when the text does not fit a QR code.
[[nodiscard]] ModuleGrid qrCode(std::string_view utf8, bool bom = true);

// One row of Code 128 modules for a text of digits, without quiet zones; an even count of
// digits is encoded in set C. Throws std::runtime_error (Portuguese) when the encoder refuses
// the text.
[[nodiscard]] ModuleGrid code128(std::string_view digits);

} // namespace quillet::print
