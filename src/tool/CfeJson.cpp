#include "tool/CfeJson.h"

#include "tool/CfeJsonVisita.h"

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>

namespace quillet::tool {
namespace {

using nlohmann::ordered_json;

// Model to JSON. It takes the model by non-const reference only because the field list is shared
// with the reader; it never changes it.
class EscritorJson {
public:
    explicit EscritorJson(ordered_json& j) : m_j(j) {}

    void texto(const char* n, const std::string& v) { m_j[n] = v; }
    void inteiro(const char* n, int v) { m_j[n] = v; }
    void dinheiro(const char* n, base::Money v) { m_j[n] = v.toDouble(); }
    void real(const char* n, double v) { m_j[n] = v; }
    void logico(const char* n, bool v) { m_j[n] = v; }
    void emissao(cfe::DataHoraEmissao& e) {
        m_j["dEmi"] = dataHora(e.dEmi());
        m_j["hEmi"] = dataHora(e.hEmi());
    }
    template <class E> void enumeracao(const char* n, E v, std::string_view (*paraTexto)(E), int /*membros*/) {
        m_j[n] = std::string(paraTexto(v));
    }
    template <class F> void objeto(const char* n, F&& visitar) {
        ordered_json o = ordered_json::object();
        EscritorJson sub(o);
        visitar(sub);
        m_j[n] = std::move(o);
    }
    template <class T> void lista(const char* n, std::vector<T>& itens) {
        ordered_json a = ordered_json::array();
        for (T& item : itens) {
            ordered_json o = ordered_json::object();
            EscritorJson sub(o);
            visita::campos(sub, item);
            a.push_back(std::move(o));
        }
        m_j[n] = std::move(a);
    }

private:
    static ordered_json dataHora(base::DateTime v) {
        return v.isZero() ? ordered_json(nullptr) : ordered_json(v.toIso());
    }
    ordered_json& m_j;
};

struct ErroJson : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// JSON to model: every value is checked for its kind and every key must be a field of the model.
class LeitorJson {
public:
    LeitorJson(const ordered_json& j, std::string caminho) : m_j(j), m_caminho(std::move(caminho)) {
        if (!m_j.is_object()) throw ErroJson(m_caminho + ": esperado um objeto");
    }

    void texto(const char* n, std::string& v) {
        if (const auto* x = valor(n)) v = x->is_string() ? x->get<std::string>() : falha<std::string>(n, "um texto");
    }
    void inteiro(const char* n, int& v) {
        if (const auto* x = valor(n)) {
            if (!x->is_number_integer() || x->get<long long>() < INT32_MIN || x->get<long long>() > INT32_MAX) {
                falha<int>(n, "um número inteiro de 32 bits");
            }
            v = x->get<int>();
        }
    }
    void dinheiro(const char* n, base::Money& v) {
        if (const auto* x = valor(n)) {
            const auto m = x->is_number() ? base::Money::fromDouble(x->get<double>()) : std::nullopt;
            v = m ? *m : falha<base::Money>(n, "um número de até 922 trilhões");
        }
    }
    void real(const char* n, double& v) {
        if (const auto* x = valor(n)) v = x->is_number() ? x->get<double>() : falha<double>(n, "um número");
    }
    void logico(const char* n, bool& v) {
        if (const auto* x = valor(n)) v = x->is_boolean() ? x->get<bool>() : falha<bool>(n, "true ou false");
    }
    void emissao(cfe::DataHoraEmissao& e) {
        if (const auto d = dataHora("dEmi")) e.setDEmi(*d);
        if (const auto h = dataHora("hEmi")) e.setHEmi(*h);
    }
    template <class E> void enumeracao(const char* n, E& v, std::string_view (*paraTexto)(E), int membros) {
        const auto* x = valor(n);
        if (!x) return;
        if (!x->is_string()) falha<int>(n, "um texto");
        const std::string t = x->get<std::string>();
        for (int i = 0; i < membros; ++i) {
            if (paraTexto(static_cast<E>(i)) == t) {
                v = static_cast<E>(i);
                return;
            }
        }
        throw ErroJson(onde(n) + ": valor '" + t + "' desconhecido");
    }
    template <class F> void objeto(const char* n, F&& visitar) {
        if (const auto* x = valor(n)) {
            LeitorJson sub(*x, onde(n));
            visitar(sub);
            sub.conferirCampos();
        }
    }
    template <class T> void lista(const char* n, std::vector<T>& itens) {
        const auto* x = valor(n);
        if (!x) return;
        if (!x->is_array()) falha<int>(n, "uma lista");
        itens.clear();
        for (std::size_t i = 0; i < x->size(); ++i) {
            LeitorJson sub((*x)[i], onde(n) + "[" + std::to_string(i) + "]");
            visita::campos(sub, itens.emplace_back());
            sub.conferirCampos();
        }
    }

    void conferirCampos() const {
        for (const auto& [chave, _] : m_j.items()) {
            if (!m_lidos.contains(chave)) throw ErroJson(onde(chave.c_str()) + ": campo desconhecido");
        }
    }

private:
    const ordered_json* valor(const char* n) {
        m_lidos.insert(n);
        const auto it = m_j.find(n);
        return it == m_j.end() || it->is_null() ? nullptr : &*it;
    }
    std::optional<base::DateTime> dataHora(const char* n) {
        m_lidos.insert(n);
        const auto it = m_j.find(n);
        if (it == m_j.end()) return std::nullopt;
        if (it->is_null()) return base::DateTime();
        const auto dt = it->is_string() ? base::DateTime::parseIso(it->get<std::string>()) : std::nullopt;
        if (!dt) throw ErroJson(onde(n) + ": esperado \"aaaa-mm-ddThh:mm:ss\" ou null");
        return dt;
    }
    std::string onde(const char* n) const { return m_caminho.empty() ? std::string(n) : m_caminho + "." + n; }
    template <class T> [[noreturn]] T falha(const char* n, const char* esperado) const {
        throw ErroJson(onde(n) + ": esperado " + esperado);
    }

    const ordered_json& m_j;
    std::string m_caminho;
    std::set<std::string, std::less<>> m_lidos;
};

} // namespace

ordered_json cfeParaJson(const cfe::TCFe& cfe) {
    ordered_json j = ordered_json::object();
    EscritorJson e(j);
    // The cast holds only while the methods of EscritorJson just read; one that assigned through
    // its reference would change the caller's const model.
    visita::campos(e, const_cast<cfe::TCFe&>(cfe));
    return j;
}

ordered_json cfeCancParaJson(const cfe::TCFeCanc& canc) {
    ordered_json j = ordered_json::object();
    EscritorJson e(j);
    visita::campos(e, const_cast<cfe::TCFeCanc&>(canc));
    return j;
}

Result<void, std::string> jsonParaCfe(const ordered_json& json, cfe::TCFe& cfe) {
    try {
        LeitorJson l(json, "");
        visita::campos(l, cfe);
        // Checks the top-level keys; nested groups and list items were checked as each was
        // visited.
        l.conferirCampos();
        return {};
    } catch (const ErroJson& e) {
        return fail(std::string(e.what()));
    }
}

} // namespace quillet::tool
