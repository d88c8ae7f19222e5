#include "print/Barcodes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillet::print {
namespace {

// Byte mode at level L with the three-byte mark: 17 bytes are the most a version 1 symbol holds
// at level L (14 at M), so 14 characters give 21 modules and one more needs version 2. The
// quiet zone adds one module on each side.
TEST(Barcodes, QrEmModoByteNivelLComMargemDeUmModulo) {
    const ModuleGrid v1 = qrCode("ABCDEFGHIJKLMN");
    EXPECT_EQ(v1.width, 21 + 2);
    EXPECT_EQ(qrCode("ABCDEFGHIJKLMNO").width, 25 + 2);
    for (int i = 0; i < v1.width; ++i) {
        EXPECT_FALSE(v1.at(i, 0));
        EXPECT_FALSE(v1.at(0, i));
        EXPECT_FALSE(v1.at(i, v1.height - 1));
        EXPECT_FALSE(v1.at(v1.width - 1, i));
    }
    EXPECT_TRUE(v1.at(1, 1)); // the finder pattern starts right inside the quiet zone
}

// Set C packs two digits per symbol: start, 11 pairs, check (11 modules each) and the stop (13)
// are 156 modules; in set B the same 22 digits would take 277.
TEST(Barcodes, Code128DaMetadeDaChaveEmConjuntoC) {
    const ModuleGrid g = code128("3515070872321800018659");
    EXPECT_EQ(g.width, 156);
    EXPECT_TRUE(g.at(0, 0));
    EXPECT_TRUE(g.at(g.width - 1, 0));
}

TEST(Barcodes, TextoQueNaoCabeNoQrEErro) {
    EXPECT_THROW((void)qrCode(std::string(3000, 'x')), std::runtime_error);
}

} // namespace
} // namespace quillet::print
