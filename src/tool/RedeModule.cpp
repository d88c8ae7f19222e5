// The entry point of the network module: `quillet-tool sefaz` and `quillet-tool arquivo` load this
// shared module only when they run, so the other commands start without libcurl and the many
// libraries it brings (TLS, Kerberos, LDAP, compression).
#include "base/Sistema.h"
#include "tool/ArquivoCommand.h"
#include "tool/SefazCommand.h"

#include <iosfwd>
#include <span>
#include <string_view>

extern "C" QUILLET_EXPORTADO int quillet_tool_rede(const std::string_view* args, std::size_t quantos, std::ostream* out,
                                                   std::ostream* err) {
    const std::span<const std::string_view> a(args, quantos);
    if (a.empty()) return 2;
    if (a[0] == "sefaz") return quillet::tool::sefazCommand(a.subspan(1), *out, *err);
    return quillet::tool::arquivoCommand(a.subspan(1), *out, *err);
}
