// Fuzz target for the sale-message loader: any bytes, any settings, must load, refuse or report
// a conversion error, without crashing or reading out of bounds. Built as a libFuzzer target
// with QUILLET_BUILD_FUZZERS, otherwise as a program that replays the files it is given.
#include "base/Cp1252.h"
#include "sale/SaleLoader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillet::sale;
    if (size == 0) return 0;
    // The first byte picks the settings, the rest is the message.
    const std::uint8_t flags = data[0];
    LoadOptions options;
    options.nfe = flags & 1;
    options.nfce = flags & 2;
    options.prodLinha2 = flags & 4;
    options.regime = (flags & 8) ? RegimeTributario::Normal : RegimeTributario::Simples;
    const std::string text =
        quillet::base::decodeUtf8OrCp1252(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    const auto message = (flags & 16) ? SaleMessage::fromServiceText(text) : SaleMessage::fromTestFile(text);
    if (message.nothingPending()) return 0;
    SaleTables tables;
    const auto result = loadSale(message, options, tables);
    if (result) {
        // A loaded sale always has its row and at most two payments.
        if (!tables.rxVenda || tables.rxPgto.size() > 2) __builtin_trap();
    }
    return 0;
}
