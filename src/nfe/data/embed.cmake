# Turns a data file into a C++ source defining quillet::nfe::detalhe::kUrlsNFCeTsv.
file(READ "${IN}" conteudo)
file(WRITE "${OUT}" "// Generated from nfce-urls.tsv; do not edit.\n#include <string_view>\n"
  "namespace quillet::nfe::detalhe {\nextern const std::string_view kUrlsNFCeTsv;\n"
  "const std::string_view kUrlsNFCeTsv = R\"tsv(${conteudo})tsv\";\n}\n")
