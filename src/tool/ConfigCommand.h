#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace quillet::tool {

// `config dump --home DIR [--key-file FILE]`: every key of CFe.ini with its loaded value, as
// {"<section>": {"<key>": "<text>"}}, each text as saving would write it, secrets as "***".
int configDump(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace quillet::tool
