#pragma once

#include "base/Result.h"

#include <string>

namespace quillet::config {
enum class Key;
}
namespace quillet::engine {
class WorkflowContext;
}

namespace quillet::dfe {

// The last number a model used, kept in CFe.ini (section Geral): edtSeqNfce for the NFC-e,
// edtSeqNfe for the NF-e. The file is the truth, read afresh each time (the settings page may
// have changed it meanwhile); every write also reaches the settings in use and the page.
//
// A number is reserved before its document goes to the authority and given back only when the
// authority never took it and no later number went out; so a crash, a time-out or a lost answer
// never hands one number to two documents.
class Numeracao {
public:
    Numeracao(engine::WorkflowContext& ctx, config::Key chave) : m_ctx(ctx), m_chave(chave) {}

    // The last number used: the file's, or the settings' when the file does not have it. An
    // error names the key when its value is not a number.
    [[nodiscard]] Result<int, std::string> ultimo() const;
    // Makes `n` the last number used unless a later one is already (a reservation, or what a
    // pending document is found to have taken).
    [[nodiscard]] Result<void, std::string> reservar(int n);
    // Gives `n` back when it is still the last number used; false when a later one went out,
    // so `n` is a gap the shop must void.
    [[nodiscard]] Result<bool, std::string> devolver(int n);

private:
    [[nodiscard]] Result<void, std::string> gravar(int n);

    engine::WorkflowContext& m_ctx;
    config::Key m_chave;
};

} // namespace quillet::dfe
