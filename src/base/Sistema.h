#pragma once

#include "base/Result.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What differs between the systems the program runs on (Linux, Windows), in one place: the rest of
// the program calls these and knows no system call. Texts are UTF-8; paths go through char8_t so a
// file name with accents ("Método_Validar-Erro-Venda-1.txt") means the same file on both.
namespace quillet::base::so {

// ---- paths and the environment ----------------------------------------------------------------

// A path from UTF-8 text, and back. On Windows a std::string names a path in the ANSI code page,
// which mangles what it cannot hold; these never do.
[[nodiscard]] std::filesystem::path caminho(std::string_view utf8);
[[nodiscard]] std::string utf8(const std::filesystem::path& caminho);

// A path as the narrow interfaces of OpenSSL, libzip and libxml2 take it: UTF-8 on Windows (which
// they widen themselves), the file system's own bytes elsewhere.
[[nodiscard]] std::string nomeParaC(const std::filesystem::path& caminho);

// An environment variable as UTF-8; std::nullopt when unset or empty.
[[nodiscard]] std::optional<std::string> variavel(const char* nome);

// The user's folders for the program's data ("~/.local/share" or $XDG_DATA_HOME; %LOCALAPPDATA%),
// settings ("~/.config" or $XDG_CONFIG_HOME; %APPDATA%) and programs started at logon
// ("~/.config/autostart"; the Startup folder). Empty when the system names none.
[[nodiscard]] std::filesystem::path pastaDeDados();
[[nodiscard]] std::filesystem::path pastaDeConfiguracao();
[[nodiscard]] std::filesystem::path pastaDeInicioAutomatico();

// The running program's file, its process number, and this computer's name.
[[nodiscard]] std::filesystem::path executavel();
// Standard output and error carry the program's bytes as they are: on Windows the C runtime would
// otherwise turn every "\n" into "\r\n", and a script reading the JSON or a line would see
// another text than on Linux.
void saidaEmBytes();

// The program's arguments as UTF-8, its name first. Windows hands main() the ANSI code page,
// which turns "Cancelamento por desistência" or a folder "Vendas São Paulo" into other bytes.
[[nodiscard]] std::vector<std::string> argumentos(int argc, char** argv);
[[nodiscard]] long idDoProcesso();
[[nodiscard]] std::string nomeDoComputador();

// ---- files ------------------------------------------------------------------------------------

// Writes `bytes` to a new file beside `destino`, named "." + its name + "." + six characters, and
// flushes it to disk when `duravel`. With `soDono` only the user may read it (POSIX mode 0600;
// Windows keeps its per-user folders so). Returns the new file's path; on failure nothing is left.
[[nodiscard]] Result<std::filesystem::path, std::string>
gravarTemporario(const std::filesystem::path& destino, std::string_view bytes, bool duravel, bool soDono = false);

// Puts `origem` in the place of `destino` in one step, whatever a reader of `destino` does: a
// crash leaves one or the other, never a mix. With `duravel` the replacement itself reaches the
// disk before this returns (the folder flushed on POSIX; write-through on Windows).
[[nodiscard]] Result<void, std::string> substituir(const std::filesystem::path& origem,
                                                   const std::filesystem::path& destino, bool duravel);

// The name `caminho`'s last part has on disk, when it exists: on a file system that ignores case
// (Windows) "xml" may name the folder "XML". std::nullopt when nothing is there.
[[nodiscard]] std::optional<std::filesystem::path> nomeNoDisco(const std::filesystem::path& caminho);

// The whole of a file. On Windows it is opened sharing read, write and delete, so a replacement
// by substituir() is not refused while this reads (as a plain C or C++ stream would make it).
[[nodiscard]] Result<std::string, std::string> lerArquivo(const std::filesystem::path& arquivo);

// Creates `arquivo` with `bytes` only if it does not exist, readable by the user alone, flushed to
// disk. false (and no error) when another process made it first.
[[nodiscard]] Result<bool, std::string> criarExclusivo(const std::filesystem::path& arquivo, std::string_view bytes);

// Whether this user may create files in `pasta` (on Windows by trying: its rights are not in the
// attributes the C library reads).
[[nodiscard]] bool gravavel(const std::filesystem::path& pasta);

// Which file a path is now and when it last changed: a file rewritten in place under the same
// name, or replaced by another, reads as a different one, even within the same second.
struct IdentidadeArquivo {
    std::uint64_t volume = 0, indice = 0; // the file itself (device and inode; volume and file index)
    std::int64_t modificado = 0;          // nanoseconds since 1970 (100 ns steps on Windows)
    std::uint64_t tamanho = 0;
    friend bool operator==(const IdentidadeArquivo&, const IdentidadeArquivo&) = default;
};
// A regular file's identity; std::nullopt when there is none (missing, a folder).
[[nodiscard]] std::optional<IdentidadeArquivo> identidade(const std::filesystem::path& arquivo);

// ---- secrets ----------------------------------------------------------------------------------

// Binds bytes to this user of this computer (DPAPI on Windows, whose files have no owner-only
// mode); on POSIX the file's mode does that and the bytes go as they are. `desproteger` gives
// std::nullopt for bytes another user or computer protected.
[[nodiscard]] std::string proteger(std::string_view bytes);
[[nodiscard]] std::optional<std::string> desproteger(std::string_view protegidos);

// ---- one program per folder ---------------------------------------------------------------------

// An exclusive lock the system releases when the process ends in any way: flock(2) on the folder
// itself on POSIX (deleting the lock file cannot undo it), LockFileEx on the lock file on Windows
// (which cannot open a folder). The lock file holds the holder's description, readable by others.
class Trava {
public:
    enum class Estado { Tomada, DeOutro, Impossivel };
    // Tries once; never waits.
    [[nodiscard]] static Trava tomar(const std::filesystem::path& pasta, const std::filesystem::path& arquivo,
                                     std::string_view dono);
    Trava(Trava&&) noexcept;
    Trava& operator=(Trava&&) noexcept;
    ~Trava();
    [[nodiscard]] Estado estado() const { return m_estado; }
    [[nodiscard]] const std::string& erro() const { return m_erro; }

private:
    Trava() = default;
    struct Sistema;
    std::unique_ptr<Sistema> m_s;
    Estado m_estado = Estado::Impossivel;
    std::string m_erro;
};

// ---- loadable modules -----------------------------------------------------------------------------

// Marks a module's entry point as exported: a DLL that links static libraries carrying their own
// exports (libxml2's) exports nothing else unless told.
#ifdef _WIN32
#define QUILLET_EXPORTADO __declspec(dllexport)
#else
#define QUILLET_EXPORTADO __attribute__((visibility("default")))
#endif

// A shared library loaded for the rest of the process (dlopen; LoadLibraryW).
class Modulo {
public:
    [[nodiscard]] static Result<Modulo, std::string> carregar(const std::filesystem::path& arquivo);
    // The address of an exported function; nullptr when the module has none of that name.
    [[nodiscard]] void* simbolo(const char* nome) const;

private:
    explicit Modulo(void* h) : m_h(h) {}
    void* m_h = nullptr;
};
// How the system names a module file: "quillet-tool-print.so", "quillet-tool-print.dll".
[[nodiscard]] std::string nomeDeModulo(std::string_view base);

// ---- time -------------------------------------------------------------------------------------

// An instant's calendar parts in this computer's zone, and in UTC; and back from UTC parts.
[[nodiscard]] std::tm horaLocal(std::time_t instante);
[[nodiscard]] std::tm horaUtc(std::time_t instante);
[[nodiscard]] std::time_t deHoraUtc(std::tm partes);
// The offset east of UTC, in minutes, of this computer's zone at an instant (daylight saving
// included).
[[nodiscard]] int deslocamentoLocal(std::time_t instante);

// ---- stopping ---------------------------------------------------------------------------------

// Blocks until the system asks the process to end: SIGINT or SIGTERM on POSIX; Ctrl+C, the console
// closed, the user logging off or the system shutting down on Windows. Returns what asked, for
// the log. Call it from one thread only, once; call prepararParada() first, before other threads
// start, so that the request reaches this wait and nothing else.
void prepararParada();
[[nodiscard]] std::string esperarParada();

} // namespace quillet::base::so
