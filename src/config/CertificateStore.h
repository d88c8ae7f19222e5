#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The program's certificate store: the PKCS#12 files (".pfx" or ".p12", any case) of the folder
// "Certificados" under the program folder, all opened with the certificate password setting.
// The settings screen lists them; signing later finds the file of the chosen serial number.
namespace quillet::config {

struct CertificateInfo {
    std::string serialNumber;  // upper-case hexadecimal, no separators ("0A1B2C")
    std::string razaoSocial;   // the subject's company name
    std::string cnpj;          // 14 characters (letters in an alphanumeric CNPJ); empty when none
    std::string validade;      // expiry date as DD/MM/YYYY
    std::string certificadora; // the issuer's name
    std::filesystem::path file;
};

struct CertificateListing {
    // One entry per file that opened, in file-name order.
    std::vector<CertificateInfo> certificates;
    // Files that could not be read or opened with the password, one Portuguese line each. The
    // password itself never appears here.
    std::vector<std::string> problems;
};

// The folder of the store: "Certificados" under `home`, matched without regard to case.
[[nodiscard]] std::filesystem::path certificateFolder(const std::filesystem::path& home);

// Reads the signing certificate (the one holding the private key) of every PKCS#12 file of
// `folder`. A missing folder gives an empty listing.
[[nodiscard]] CertificateListing listCertificates(const std::filesystem::path& folder, const std::string& password);

// The file of the store whose certificate has `serialNumber` (compared without regard to case,
// blanks and leading zeros); std::nullopt when none has it.
[[nodiscard]] std::optional<std::filesystem::path>
findCertificateFile(const std::filesystem::path& folder, const std::string& password, const std::string& serialNumber);

} // namespace quillet::config
