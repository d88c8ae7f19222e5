#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// How CF-e documents become bytes and come back from them.
namespace quillet::cfe {

// True when the first 50 bytes, lower-cased, hold "encoding" and, after it, "utf-8".
[[nodiscard]] bool declaraUtf8(std::string_view bytes);

// Text for the readers: a document declaring UTF-8 loses its declaration ("<?" to "?>"). The
// bytes are read as UTF-8 where they are valid UTF-8 and as Windows-1252 elsewhere, so both an
// undeclared UTF-8 document and an ANSI one read correctly.
[[nodiscard]] std::string textoParaLeitura(std::string_view bytes);

// What the writers produced, made into document bytes: the text passes through Windows-1252
// (characters it cannot hold become "?") and stays UTF-8; the UTF-8 declaration is put in front
// unless the text declares UTF-8 itself.
[[nodiscard]] std::string bytesDoDocumento(std::string_view textoEscrito);

// The bytes of a document file, unchanged, except that a UTF-16 file (by its byte-order mark)
// becomes UTF-8. Throws base::FileError.
[[nodiscard]] std::string lerBytesDoArquivo(const std::filesystem::path& arquivo);

// Writes the bytes atomically; an existing file is left untouched when `bytes` is empty.
// Throws base::FileError.
void gravarBytesNoArquivo(const std::filesystem::path& arquivo, std::string_view bytes);

} // namespace quillet::cfe
