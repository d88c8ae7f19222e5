#pragma once

// Small fiscal XML files as the program keeps them, dated as a test needs, and a reader of the
// ZIP archives the mailing writes (libzip), for the mail, tool and window tests.
#include "base/Sistema.h"
#include "support/TempDir.h"

#include <zip.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

namespace quillet::test {

// yyyy-mm-dd of a day; `days` from it.
inline std::string isoDay(std::chrono::year_month_day d, int days = 0) {
    const std::chrono::year_month_day x{std::chrono::sys_days(d) + std::chrono::days(days)};
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(x.year()), static_cast<unsigned>(x.month()),
                  static_cast<unsigned>(x.day()));
    return out;
}
inline std::string compactDay(const std::string& iso) {
    return iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2);
}

inline std::string cfeXml(const std::string& isoDate, const std::string& key) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe Id=\"CFe" + key +
           "\" versao=\"0.07\"><ide><cUF>35</cUF><mod>59</mod><dEmi>" + compactDay(isoDate) +
           "</dEmi><hEmi>101500</hEmi></ide><emit><xNome>Padaria São João</xNome></emit></infCFe></CFe>\r\n";
}
inline std::string cfeCancXml(const std::string& isoDate, const std::string& soldOn, const std::string& key) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe Id=\"CFe" + key + "\" chCanc=\"CFe" + key +
           "\"><dEmi>" + compactDay(soldOn) + "</dEmi><ide><mod>59</mod><dEmi>" + compactDay(isoDate) +
           "</dEmi></ide></infCFe></CFeCanc>\r\n";
}
inline std::string nfeProcXml(const std::string& isoDate, const std::string& model, const std::string& cStat,
                              const std::string& key) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
           "versao=\"4.00\"><NFe><infNFe Id=\"NFe" +
           key + "\" versao=\"4.00\"><ide><mod>" + model + "</mod><dhEmi>" + isoDate +
           "T23:59:59-03:00</dhEmi></ide></infNFe></NFe><protNFe versao=\"4.00\"><infProt><chNFe>" + key +
           "</chNFe><cStat>" + cStat + "</cStat></infProt></protNFe></nfeProc>";
}
// A signed NF-e not (yet) authorized: what the save folder holds between signing and the answer.
inline std::string nfeSemProtocoloXml(const std::string& isoDate, const std::string& key) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe "
           "Id=\"NFe" +
           key + "\"><ide><mod>65</mod><dhEmi>" + isoDate + "T10:00:00-03:00</dhEmi></ide></infNFe></NFe>";
}
inline std::string procEventoXml(const std::string& isoDate, const std::string& cStat, const std::string& key) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
           "versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110111" +
           key + "01\"><chNFe>" + key + "</chNFe><dhEvento>" + isoDate +
           "T00:00:01-03:00</dhEvento><tpEvento>110111</tpEvento></infEvento></evento><retEvento versao=\"1.00\">"
           "<infEvento><cStat>" +
           cStat + "</cStat></infEvento></retEvento></procEventoNFe>";
}

// Sets a file's modification time to noon of a local calendar day.
inline void setModifiedOn(const std::filesystem::path& file, const std::string& isoDate) {
    std::tm t{};
    t.tm_year = std::stoi(isoDate.substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(isoDate.substr(5, 2)) - 1;
    t.tm_mday = std::stoi(isoDate.substr(8, 2));
    t.tm_hour = 12;
    t.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&t));
    std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(when));
}

// Writes a file and dates its modification (the day it was written, unless told otherwise).
inline std::filesystem::path putFile(const std::filesystem::path& file, const std::string& bytes,
                                     const std::string& modifiedOn) {
    writeFile(file, bytes);
    setModifiedOn(file, modifiedOn);
    return file;
}

// Name -> bytes of every entry of a ZIP archive; empty when it does not open.
inline std::map<std::string, std::string> readZip(const std::filesystem::path& file) {
    std::map<std::string, std::string> out;
    int error = 0;
    zip_t* z = zip_open(base::so::nomeParaC(file).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        std::string bytes(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (f) {
            zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
        }
        out[st.name] = bytes;
    }
    zip_close(z);
    return out;
}

} // namespace quillet::test
