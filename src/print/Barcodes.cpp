#include "print/Barcodes.h"

#include <qrencode.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace quillet::print {

namespace {

struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
struct ZintFree {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

} // namespace

ModuleGrid qrCode(std::string_view utf8, bool bom) {
    // Readers take the byte-order mark as the sign that the bytes are UTF-8 and not Latin-1.
    std::string bytes = bom ? "\xEF\xBB\xBF" : "";
    bytes.append(utf8);
    // encodeData keeps every byte in 8-bit mode, never switching to numeric or alphanumeric.
    std::unique_ptr<QRcode, QrFree> code(QRcode_encodeData(
        static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), 0, QR_ECLEVEL_L));
    if (!code) throw std::runtime_error("Não foi possível gerar o QR Code: texto longo demais");
    constexpr int kQuiet = 1;
    ModuleGrid grid;
    grid.width = grid.height = code->width + 2 * kQuiet;
    grid.dark.assign(static_cast<std::size_t>(grid.width * grid.height), 0);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            const unsigned char module = code->data[y * code->width + x];
            grid.dark[static_cast<std::size_t>((y + kQuiet) * grid.width + x + kQuiet)] = module & 1;
        }
    }
    return grid;
}

ModuleGrid code128(std::string_view digits) {
    std::unique_ptr<zint_symbol, ZintFree> symbol(ZBarcode_Create());
    if (!symbol) throw std::runtime_error("Não foi possível gerar o código de barras");
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0;
    symbol->input_mode = DATA_MODE;
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(digits.data()), static_cast<int>(digits.size()), 0);
    if (rc >= ZINT_ERROR || !symbol->vector) {
        throw std::runtime_error(std::string("Não foi possível gerar o código de barras: ") + symbol->errtxt);
    }
    // The vector output is in module units; turn its bars back into one row of modules.
    ModuleGrid grid;
    grid.width = symbol->width;
    grid.height = 1;
    grid.dark.assign(static_cast<std::size_t>(grid.width), 0);
    const double scale = symbol->vector->width > 0 ? grid.width / static_cast<double>(symbol->vector->width) : 1.0;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        const int from = static_cast<int>(std::lround(r->x * scale));
        const int to = static_cast<int>(std::lround((r->x + r->width) * scale));
        for (int x = std::max(from, 0); x < std::min(to, grid.width); ++x)
            grid.dark[static_cast<std::size_t>(x)] = 1;
    }
    return grid;
}

} // namespace quillet::print
