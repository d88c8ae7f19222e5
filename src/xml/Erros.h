#pragma once

#include <stdexcept>

// The only errors the XML engine raises. Writers never raise for a bad field value (they collect
// alerts); readers never raise for a missing group or field (they leave the default).
namespace quillet::xml {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A date, time or integer text that cannot be converted ("'20151340' não é uma data válida"),
// or a date value that cannot be written.
class ConversionError : public Error {
public:
    using Error::Error;
};

// A field read with a type the reader cannot read (tcBoolStr, tcStrOrig, tcNumStr):
// "Tag <TAG> com conteúdo inválido. " followed by the content.
class UnsupportedTypeError : public Error {
public:
    using Error::Error;
};

} // namespace quillet::xml
