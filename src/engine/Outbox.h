#pragma once

#include "base/Result.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quillet::engine {

// Result lines the ERP did not take (it refused the call, timed out, or could not be reached),
// kept in the program folder until it does: one file per line in "ResultadosPendentes", named by
// a growing sequence number so that they go out oldest first. A line is posted once: its file is
// removed as soon as the ERP took it, and one whose file cannot be removed is remembered for the
// rest of the run.
class Outbox {
public:
    struct Entrada {
        std::filesystem::path arquivo;
        int venda = 0;
        std::string linha;
    };

    explicit Outbox(std::filesystem::path home);

    // The waiting lines, oldest first. A file that cannot be read or is damaged is skipped (and
    // stays for a person to look at).
    [[nodiscard]] std::vector<Entrada> pendentes() const;
    [[nodiscard]] bool vazia() const { return pendentes().empty(); }
    // Keeps a line for sale `venda`, written atomically and flushed: it must survive a crash. The
    // same line for the same sale already waiting is not kept twice.
    [[nodiscard]] Result<void, std::string> guardar(int venda, const std::string& linha);
    // The ERP took the line.
    void enviada(const Entrada& entrada);

    [[nodiscard]] std::filesystem::path pasta() const;

private:
    std::filesystem::path m_home;
    std::set<std::string> m_enviadas; // files posted whose removal failed
};

} // namespace quillet::engine
