# Turns the service table into a C++ source defining quillet::sefaz::detalhe::kNFeServicosIni.
file(READ "${IN}" conteudo)
file(WRITE "${OUT}" "// Generated from NFeServicos.ini; do not edit.\n#include <string_view>\n"
  "namespace quillet::sefaz::detalhe {\nextern const std::string_view kNFeServicosIni;\n"
  "const std::string_view kNFeServicosIni = R\"ini(${conteudo})ini\";\n}\n")
