#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text helpers of the XML engine. All text is UTF-8.
namespace quillet::xml {

// Field text as the writer puts it between tags, in this order:
//  1. with `retirarAcentos`, the text is taken in Windows-1252 (what it cannot hold becomes "?"),
//     accented letters become plain ones ("Pão" gives "Pao", "Ø" gives "0", "÷" gives "/") and
//     every character but backspace, LF, CR and printable ASCII becomes a blank;
//  2. characters Windows-1252 cannot hold become "?", control characters XML does not allow
//     (all below 32 but tab, LF and CR) become blanks, and & < > " ' are escaped ("&#39;" for ');
//  3. with `retirarEspacos`, every run of blanks becomes one blank;
//  4. each CR LF, lone CR and lone LF is replaced by `quebraLinha`;
//  5. the result is trimmed.
// filtrarTextoXML("Pão  &  Cia", true, true, "") is "Pao &amp; Cia".
[[nodiscard]] std::string filtrarTextoXML(std::string_view texto, bool retirarAcentos, bool retirarEspacos,
                                          std::string_view quebraLinha);

// True when filtrarTextoXML would return the text unchanged whatever the options: printable
// ASCII without & < > " ', blanks at the ends or two blanks in a row.
[[nodiscard]] bool dispensaFiltro(std::string_view texto);

// Undoes the escaping of a field text, trimmed. With "<![CDATA[" in it, the first "<![CDATA["
// and the first "]]>" are removed and nothing is decoded. Otherwise &amp; &lt; &gt; &quot; &#39;
// and hexadecimal references ("&#xE9;") are replaced once each, left to right: "A &amp;lt; B"
// gives "A &lt; B". A hexadecimal reference whose digits are not hexadecimal is replaced by its
// digits; one naming no character (zero, a surrogate, beyond U+10FFFF) is kept as written.
[[nodiscard]] std::string reverterFiltroTextoXML(std::string_view texto);

// & < > " ' escaped and control characters XML does not allow made blanks, nothing else changed:
// for attribute values put inside a start tag.
[[nodiscard]] std::string escaparAtributo(std::string_view texto);

// The trimmed street number; with `ajustar` a number of one or two digits is zero-filled to
// three ("5" gives "005", "12" gives "012"). Other texts ("S/N", "123A") are kept.
[[nodiscard]] std::string executarAjusteTagNro(bool ajustar, std::string_view nro);

// The 1-based position of the last occurrence of `subStr` in `texto`, 0 when absent.
[[nodiscard]] std::size_t posLast(std::string_view subStr, std::string_view texto);

// Only the ASCII digits of the text.
[[nodiscard]] std::string somenteNumeros(std::string_view texto);

// True for a non-empty text made of ASCII digits only.
[[nodiscard]] bool ehNumero(std::string_view texto);

// Position of `agulha` in `texto` at or after `inicio`, comparing ASCII letters without regard to
// case; std::string_view::npos when absent.
[[nodiscard]] std::size_t buscarSemCaixa(std::string_view texto, std::string_view agulha, std::size_t inicio = 0);

// Position of `agulha` in `texto` at or after `inicio`, case-sensitive; npos when absent.
[[nodiscard]] std::size_t buscar(std::string_view texto, std::string_view agulha, std::size_t inicio = 0);

// Position of the next "<" at or after `inicio` followed by `a` or `b`, or by "/" and then `a` or
// `b`: the start or end tag of a name beginning with that letter in either case. npos when none.
// The reader's field search runs on it.
[[nodiscard]] std::size_t proximaMarca(std::string_view texto, std::size_t inicio, char a, char b);

// ASCII upper case; other bytes (UTF-8 sequences included) unchanged, so positions stay.
[[nodiscard]] std::string maiusculasAscii(std::string_view texto);

} // namespace quillet::xml
