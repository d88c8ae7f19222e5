#pragma once

#include "base/DateTime.h"
#include "base/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillet::dfe {

// The documents issued offline (tpEmis 9) that have not reached the authority yet: one file per
// document in "Notas/NFCe/Contingencia" under the program folder, named
// "<issue time yyyymmddhhnnss>-<sale>-<key>-nfe.xml" so that the folder lists them oldest first,
// holding the signed XML exactly as printed. A document leaves the queue when the authority
// authorized it, or goes to "Rejeitadas" with a text file of the reason when it refused it: the
// sale was documented with it, so a person must look at it.
class FilaContingencia {
public:
    struct Item {
        std::filesystem::path arquivo;
        std::string emitidaEm; // yyyymmddhhnnss, local time
        int venda = 0;
        std::string chave;
    };

    explicit FilaContingencia(std::filesystem::path pasta) : m_pasta(std::move(pasta)) {}
    [[nodiscard]] static FilaContingencia daNfce(const std::filesystem::path& home);

    // Adds a signed document; the file is written atomically and flushed before this returns.
    [[nodiscard]] Result<Item, std::string> guardar(int venda, const std::string& chave, base::DateTime emitidaEm,
                                                    const std::string& xmlAssinado);
    // The documents waiting, oldest first. Files that do not follow the naming are left alone.
    [[nodiscard]] std::vector<Item> itens() const;
    [[nodiscard]] bool vazia() const { return itens().empty(); }
    // The signed XML of a waiting document.
    [[nodiscard]] Result<std::string, std::string> xml(const Item& item) const;
    // The authority has it: it leaves the queue.
    [[nodiscard]] Result<void, std::string> concluir(const Item& item);
    // The authority refused it: it moves to "Rejeitadas" with "<name>.txt" holding the reason.
    [[nodiscard]] Result<void, std::string> rejeitar(const Item& item, const std::string& motivo);

    [[nodiscard]] const std::filesystem::path& pasta() const { return m_pasta; }

private:
    std::filesystem::path m_pasta;
};

} // namespace quillet::dfe
