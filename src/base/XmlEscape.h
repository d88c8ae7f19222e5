#pragma once

#include <string>
#include <string_view>

namespace quillet::base {

// What a value must survive once it is inside an XML document.
enum class XmlEscape {
    Text,      // element content: "&", "<" and ">" (">" too, so "]]>" cannot appear)
    Attribute, // also the quotes ("&quot;", "&#39;"), for a value between either kind of quote
    // Attribute, and line breaks and tabs as character references ("&#13;", "&#10;", "&#9;") so
    // that a CR LF inside a value survives the reader's normalisation; the control characters
    // that XML 1.0 cannot carry at all become "?".
    Preserving,
};

// `text` escaped for XML. Bytes above 0x7F pass unchanged: the caller decides the encoding.
// escapeXml("a < b & \"c\"") is "a &lt; b &amp; \"c\""; with XmlEscape::Attribute the quotes
// become "&quot;" and "&#39;".
[[nodiscard]] std::string escapeXml(std::string_view text, XmlEscape mode = XmlEscape::Text);

} // namespace quillet::base
