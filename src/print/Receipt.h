#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A receipt on a roll as a list of blocks printed one below the other: what the layouts decide,
// free of the toolkit that draws it. Lengths are report pixels (1/96 inch); font sizes are
// points. Texts are UTF-8.
namespace quillet::print {

// Arial-compatible sans serif, or the monospace face, at a size in points.
struct FontStyle {
    double points = 7;
    bool bold = false;
    bool mono = false;
    bool italic = false;
    friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

// A font size given as the reference layouts give it, in pixels of a 96 dpi report.
[[nodiscard]] constexpr double pontosDePixels(double pixels) {
    return pixels * 72.0 / 96.0;
}

enum class Align { Left, Center, Right };

// Text wrapped to the width at blanks; "\n" breaks a line. With `shrinkToFit` a text too wide for
// one line first goes down one point at a time, to `minPoints` at least, before it wraps.
// `shaded` lays a light grey band behind the block; `padRight` keeps that many pixels free at the
// right end of its lines.
struct TextBlock {
    std::string text;
    FontStyle font;
    Align align = Align::Left;
    bool shrinkToFit = false;
    double minPoints = 6;
    unsigned color = 0x000000; // RGB
    bool shaded = false;
    double padRight = 0;
};

// A label and a value on one line, the label in its font and the value in its own right after
// it ("SAT N°: " + serial in bold). When both do not fit, the value goes to the next line.
struct PairBlock {
    std::string label;
    std::string value;
    FontStyle labelFont;
    FontStyle valueFont;
    Align align = Align::Left;
};

// A label on the left (wrapped when long) and an amount right-aligned on its first line.
struct RowBlock {
    std::string left;
    std::string right;
    FontStyle leftFont;
    FontStyle rightFont;
};

// An item line: its number on the left, its value on the right, its text wrapped between.
struct ItemBlock {
    std::string number;
    std::string text;
    std::string value;
    FontStyle font;
};

// A horizontal line across the width, centred in a strip of `strip` pixels.
struct RuleBlock {
    bool dotted = false;
    double thickness = 0.75;
    double strip = 5;
};

struct GapBlock {
    double height = 4;
};

// A Code 128 barcode of the digits across the width (set C for an even count of digits).
struct BarcodeBlock {
    std::string digits;
    double height = 28;
};

using PanelLine = std::variant<TextBlock, PairBlock>;

// A QR code in a box `size` pixels high. `lateral`: the code takes the left half and the panel
// the right half, `top` lines from its top and `bottom` lines against its bottom; otherwise the
// code is centred across the width and the panel lines are not used.
struct QrBlock {
    std::string text; // encoded as UTF-8 (after a byte-order mark with `bom`), byte mode, level L
    double size = 135;
    bool lateral = false;
    std::vector<PanelLine> top;
    std::vector<PanelLine> bottom;
    bool bom = true;
};

// The logo, when its file loads, beside (`lateral`) or above the heading lines; a logo that is
// missing or does not load leaves the heading alone. A box of 0 by 0 takes the picture's
// proportions, at most a third of the width and 60 pixels high.
struct HeaderBlock {
    std::filesystem::path logo;
    double logoWidth = 77;
    double logoHeight = 50;
    bool stretch = true; // fill the box, ignoring the picture's proportions
    bool center = true;  // centre an unstretched picture in its box
    bool lateral = true;
    bool leftWhenLogo = false; // the lines are left-aligned when the logo shows
    std::vector<TextBlock> lines;
};

using Block =
    std::variant<TextBlock, PairBlock, RowBlock, ItemBlock, RuleBlock, GapBlock, BarcodeBlock, QrBlock, HeaderBlock>;

// The paper: width in millimetres, margins in millimetres; the page is exactly as long as the
// content (continuous form).
struct Receipt {
    std::string title;
    double widthMm = 80;
    double marginTopMm = 0;
    double marginBottomMm = 4;
    double marginLeftMm = 1;
    double marginRightMm = 1;
    std::vector<Block> blocks;

    static constexpr double kPixelsPerMm = 3.7795275590551181;
    // The width the blocks are laid out in, in report pixels.
    [[nodiscard]] double contentWidth() const { return (widthMm - marginLeftMm - marginRightMm) * kPixelsPerMm; }
};

// Text widths in report pixels from real font metrics, for layout decisions made before drawing.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    [[nodiscard]] virtual double width(std::string_view text, const FontStyle& font) const = 0;
};

// The columns of an ItemBlock, shared by the layout (which fits descriptions to the text column)
// and the renderer: the number column fits "000 ", the value column "99.999,99".
struct ItemColumns {
    double numberWidth = 0;
    double valueWidth = 0;
    double textWidth = 0;
};
[[nodiscard]] ItemColumns itemColumns(const TextMeasure& measure, const FontStyle& font, double contentWidth);

} // namespace quillet::print
