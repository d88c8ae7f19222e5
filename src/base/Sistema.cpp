#include "base/Sistema.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: these need its types.
#include <dpapi.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <sys/stat.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillet::base::so {

namespace {

#ifdef _WIN32
std::string erroDoSistema() {
    const DWORD codigo = GetLastError();
    wchar_t* texto = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
    std::string r = texto ? utf8(std::filesystem::path(texto)) : "erro " + std::to_string(codigo);
    LocalFree(texto);
    while (!r.empty() && (r.back() == '\n' || r.back() == '\r' || r.back() == ' ' || r.back() == '.'))
        r.pop_back();
    return r;
}
#endif

std::string erroDoC() {
    return std::strerror(errno);
}

#ifdef _WIN32
// Six characters for a temporary name, different on every call.
std::string sufixoAleatorio() {
    static constexpr char kLetras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937 gerador{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> d(0, sizeof kLetras - 2);
    std::string s;
    for (int i = 0; i < 6; ++i)
        s += kLetras[d(gerador)];
    return s;
}

std::wstring largo(const std::filesystem::path& p) {
    return p.wstring();
}

// 100 ns intervals from 1601 to 1970.
constexpr std::int64_t kDe1601Para1970 = 116444736000000000LL;
#endif

} // namespace

std::filesystem::path caminho(std::string_view texto) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(texto.data()), texto.size()));
}

std::string utf8(const std::filesystem::path& c) {
    const std::u8string u = c.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

std::string nomeParaC(const std::filesystem::path& c) {
#ifdef _WIN32
    return utf8(c);
#else
    return c.native();
#endif
}

std::optional<std::string> variavel(const char* nome) {
#ifdef _WIN32
    const std::wstring w = caminho(nome).wstring();
    const wchar_t* v = _wgetenv(w.c_str());
    if (!v || !*v) return std::nullopt;
    return utf8(std::filesystem::path(v));
#else
    const char* v = std::getenv(nome);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
#endif
}

std::filesystem::path pastaDeDados() {
#ifdef _WIN32
    const auto v = variavel("LOCALAPPDATA");
    return v ? caminho(*v) : std::filesystem::path();
#else
    if (const auto xdg = variavel("XDG_DATA_HOME")) return caminho(*xdg);
    const auto home = variavel("HOME");
    return home ? caminho(*home) / ".local" / "share" : std::filesystem::path();
#endif
}

std::filesystem::path pastaDeConfiguracao() {
#ifdef _WIN32
    const auto v = variavel("APPDATA");
    return v ? caminho(*v) : std::filesystem::path();
#else
    if (const auto xdg = variavel("XDG_CONFIG_HOME")) return caminho(*xdg);
    const auto home = variavel("HOME");
    return home ? caminho(*home) / ".config" : std::filesystem::path();
#endif
}

std::filesystem::path pastaDeInicioAutomatico() {
#ifdef _WIN32
    const std::filesystem::path appdata = pastaDeConfiguracao();
    return appdata.empty() ? appdata : appdata / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup";
#else
    const std::filesystem::path config = pastaDeConfiguracao();
    return config.empty() ? config : config / "autostart";
#endif
}

void saidaEmBytes() {
#ifdef _WIN32
    (void)_setmode(_fileno(stdout), _O_BINARY);
    (void)_setmode(_fileno(stderr), _O_BINARY);
#endif
}

std::vector<std::string> argumentos(int argc, char** argv) {
#ifdef _WIN32
    int n = 0;
    if (wchar_t** largos = CommandLineToArgvW(GetCommandLineW(), &n)) {
        std::vector<std::string> r;
        r.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            r.push_back(utf8(std::filesystem::path(largos[i])));
        LocalFree(largos);
        if (n == argc) return r;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path executavel() {
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
}

long idDoProcesso() {
#ifdef _WIN32
    return static_cast<long>(GetCurrentProcessId());
#else
    return static_cast<long>(::getpid());
#endif
}

std::string nomeDoComputador() {
#ifdef _WIN32
    wchar_t nome[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
    return GetComputerNameW(nome, &n) ? utf8(std::filesystem::path(std::wstring(nome, n))) : std::string();
#else
    char nome[256] = {};
    return ::gethostname(nome, sizeof nome - 1) == 0 ? std::string(nome) : std::string();
#endif
}

Result<std::filesystem::path, std::string> gravarTemporario(const std::filesystem::path& destino,
                                                            std::string_view bytes, bool duravel, bool soDono) {
    const std::filesystem::path pasta = destino.has_parent_path() ? destino.parent_path() : ".";
    const std::string nome = "." + utf8(destino.filename()) + ".";
    auto falhou = [&](const std::string& oque, const std::filesystem::path& p) {
        return fail(oque + " '" + utf8(p) + "': " + erroDoC());
    };
#ifdef _WIN32
    (void)soDono; // the user's folders are the user's; Windows has no owner-only mode to set here
    std::filesystem::path temp;
    int fd = -1;
    for (int tentativa = 0; tentativa < 100 && fd < 0; ++tentativa) {
        temp = pasta / caminho(nome + sufixoAleatorio());
        fd = _wopen(temp.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return falhou("Não foi possível criar arquivo temporário para", destino);
    auto abandonar = [&](std::string mensagem) {
        _close(fd);
        _wunlink(temp.c_str());
        return fail(std::move(mensagem));
    };
    std::size_t escritos = 0;
    while (escritos < bytes.size()) {
        const unsigned parte = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - escritos, 1u << 30));
        const int n = _write(fd, bytes.data() + escritos, parte);
        if (n <= 0) return abandonar("Erro ao gravar '" + utf8(temp) + "': " + erroDoC());
        escritos += static_cast<std::size_t>(n);
    }
    if (duravel && _commit(fd) != 0) return abandonar("Erro ao gravar '" + utf8(temp) + "': " + erroDoC());
    _close(fd);
    return temp;
#else
    std::string modelo = (pasta / (nome + "XXXXXX")).native();
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0) return falhou("Não foi possível criar arquivo temporário para", destino);
    const std::filesystem::path temp = modelo;
    auto abandonar = [&](std::string mensagem) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(std::move(mensagem));
    };
    std::size_t escritos = 0;
    while (escritos < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + escritos, bytes.size() - escritos);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return abandonar("Erro ao gravar '" + utf8(temp) + "': " + erroDoC());
        escritos += static_cast<std::size_t>(n);
    }
    // mkstemp creates 0600; a settings or record file gets the usual permissions.
    if (!soDono) ::fchmod(fd, 0644);
    if (duravel && ::fsync(fd) != 0) return abandonar("Erro ao gravar '" + utf8(temp) + "': " + erroDoC());
    ::close(fd);
    return temp;
#endif
}

Result<void, std::string> substituir(const std::filesystem::path& origem, const std::filesystem::path& destino,
                                     bool duravel) {
#ifdef _WIN32
    // MoveFileExW replaces a file another process holds open for reading with sharing, as the
    // readers here do; write-through returns only once the move is on disk.
    // A program that opened it without sharing delete (an editor, an antivirus scan, the
    // Integrador) holds it for a moment only: the move is tried again for up to two seconds.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (duravel ? MOVEFILE_WRITE_THROUGH : 0);
    for (int tentativa = 0;; ++tentativa) {
        if (MoveFileExW(largo(origem).c_str(), largo(destino).c_str(), flags)) return {};
        const DWORD erro = GetLastError();
        if ((erro != ERROR_ACCESS_DENIED && erro != ERROR_SHARING_VIOLATION) || tentativa == 40) break;
        Sleep(50);
    }
    return fail("Erro ao substituir '" + utf8(destino) + "': " + erroDoSistema());
#else
    if (std::rename(origem.c_str(), destino.c_str()) != 0) {
        return fail("Erro ao substituir '" + utf8(destino) + "': " + erroDoC());
    }
    if (!duravel) return {};
    // The rename itself is durable once its folder is.
    const std::filesystem::path pasta = destino.has_parent_path() ? destino.parent_path() : ".";
    const int dir = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
#endif
}

std::optional<std::filesystem::path> nomeNoDisco(const std::filesystem::path& caminho) {
#ifdef _WIN32
    // FindFirstFileW takes a pattern: a name with wildcards names no file of its own.
    const std::wstring nome = caminho.filename().wstring();
    if (nome.empty() || nome.find_first_of(L"*?") != std::wstring::npos) return std::nullopt;
    WIN32_FIND_DATAW dados;
    HANDLE h = FindFirstFileW(largo(caminho).c_str(), &dados);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(h);
    return std::filesystem::path(dados.cFileName);
#else
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(caminho, ec))) return std::nullopt;
    return caminho.filename();
#endif
}

Result<std::string, std::string> lerArquivo(const std::filesystem::path& arquivo) {
#ifdef _WIN32
    HANDLE h = CreateFileW(largo(arquivo).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail("não foi possível abrir '" + utf8(arquivo) + "': " + erroDoSistema());
    std::string bytes;
    char bloco[65536];
    for (;;) {
        DWORD lidos = 0;
        if (!ReadFile(h, bloco, sizeof bloco, &lidos, nullptr)) {
            const std::string erro = erroDoSistema();
            CloseHandle(h);
            return fail("erro ao ler '" + utf8(arquivo) + "': " + erro);
        }
        if (lidos == 0) break;
        bytes.append(bloco, lidos);
    }
    CloseHandle(h);
    return bytes;
#else
    std::FILE* f = std::fopen(arquivo.c_str(), "rb");
    if (!f) return fail("não foi possível abrir '" + utf8(arquivo) + "': " + erroDoC());
    std::string bytes;
    char bloco[65536];
    std::size_t lidos = 0;
    while ((lidos = std::fread(bloco, 1, sizeof bloco, f)) > 0)
        bytes.append(bloco, lidos);
    const bool falhou = std::ferror(f) != 0;
    const std::string erro = falhou ? erroDoC() : std::string();
    std::fclose(f);
    if (falhou) return fail("erro ao ler '" + utf8(arquivo) + "': " + erro);
    return bytes;
#endif
}

Result<bool, std::string> criarExclusivo(const std::filesystem::path& arquivo, std::string_view bytes) {
#ifdef _WIN32
    const int fd = _wopen(arquivo.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
#endif
    if (fd < 0) {
        if (errno == EEXIST) return false;
        return fail("Não foi possível criar '" + utf8(arquivo) + "': " + erroDoC());
    }
    bool ok = true;
    std::size_t escritos = 0;
    while (ok && escritos < bytes.size()) {
#ifdef _WIN32
        const int n = _write(fd, bytes.data() + escritos, static_cast<unsigned>(bytes.size() - escritos));
#else
        const ssize_t n = ::write(fd, bytes.data() + escritos, bytes.size() - escritos);
        if (n < 0 && errno == EINTR) continue;
#endif
        ok = n > 0;
        if (ok) escritos += static_cast<std::size_t>(n);
    }
#ifdef _WIN32
    ok = ok && _commit(fd) == 0;
    _close(fd);
    if (!ok) _wunlink(arquivo.c_str());
#else
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) ::unlink(arquivo.c_str());
#endif
    if (!ok) return fail("Erro ao gravar '" + utf8(arquivo) + "': " + erroDoC());
    return true;
}

bool gravavel(const std::filesystem::path& pasta) {
#ifdef _WIN32
    const auto temp = gravarTemporario(pasta / "quillet-gravavel", {}, false);
    if (!temp) return false;
    std::error_code ec;
    std::filesystem::remove(*temp, ec);
    return true;
#else
    return ::access(pasta.c_str(), W_OK) == 0;
#endif
}

std::optional<IdentidadeArquivo> identidade(const std::filesystem::path& arquivo) {
#ifdef _WIN32
    // The C library's stat gives Windows no file index and whole seconds: a file rewritten within
    // the same second would look the same.
    HANDLE h = CreateFileW(largo(arquivo).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    IdentidadeArquivo id;
    id.volume = info.dwVolumeSerialNumber;
    id.indice = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    const std::int64_t intervalos =
        (static_cast<std::int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    id.modificado = (intervalos - kDe1601Para1970) * 100;
    id.tamanho = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return id;
#else
    struct stat st {};
    if (::stat(arquivo.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    IdentidadeArquivo id;
    id.volume = static_cast<std::uint64_t>(st.st_dev);
    id.indice = static_cast<std::uint64_t>(st.st_ino);
    id.modificado = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    id.tamanho = static_cast<std::uint64_t>(st.st_size);
    return id;
#endif
}

std::string proteger(std::string_view bytes) {
#ifdef _WIN32
    DATA_BLOB entrada{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
    DATA_BLOB saida{};
    if (!CryptProtectData(&entrada, L"Quillet", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &saida))
        return {};
    std::string r(reinterpret_cast<const char*>(saida.pbData), saida.cbData);
    LocalFree(saida.pbData);
    return r;
#else
    return std::string(bytes);
#endif
}

std::optional<std::string> desproteger(std::string_view protegidos) {
#ifdef _WIN32
    DATA_BLOB entrada{static_cast<DWORD>(protegidos.size()),
                      reinterpret_cast<BYTE*>(const_cast<char*>(protegidos.data()))};
    DATA_BLOB saida{};
    if (!CryptUnprotectData(&entrada, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &saida))
        return std::nullopt;
    std::string r(reinterpret_cast<const char*>(saida.pbData), saida.cbData);
    SecureZeroMemory(saida.pbData, saida.cbData);
    LocalFree(saida.pbData);
    return r;
#else
    return std::string(protegidos);
#endif
}

// ---- Trava ------------------------------------------------------------------------------------

struct Trava::Sistema {
#ifdef _WIN32
    HANDLE arquivo = INVALID_HANDLE_VALUE;
    ~Sistema() {
        if (arquivo != INVALID_HANDLE_VALUE) CloseHandle(arquivo); // releases the lock
    }
#else
    int arquivo = -1;
    int pasta = -1;
    ~Sistema() {
        if (pasta >= 0) ::close(pasta); // releases the lock
        if (arquivo >= 0) ::close(arquivo);
    }
#endif
};

Trava::Trava(Trava&&) noexcept = default;
Trava& Trava::operator=(Trava&&) noexcept = default;
Trava::~Trava() = default;

Trava Trava::tomar(const std::filesystem::path& pasta, const std::filesystem::path& arquivo, std::string_view dono) {
    Trava t;
    t.m_s = std::make_unique<Sistema>();
#ifdef _WIN32
    (void)pasta;
    t.m_s->arquivo = CreateFileW(largo(arquivo).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (t.m_s->arquivo == INVALID_HANDLE_VALUE) {
        t.m_erro = erroDoSistema();
        return t;
    }
    // A byte far past the holder's text: others still read who holds it.
    OVERLAPPED o{};
    o.Offset = 0xFFFFFFFEu;
    o.OffsetHigh = 0x7FFFFFFFu;
    if (!LockFileEx(t.m_s->arquivo, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) {
        t.m_estado = GetLastError() == ERROR_LOCK_VIOLATION ? Estado::DeOutro : Estado::Impossivel;
        t.m_erro = erroDoSistema();
        return t;
    }
    t.m_estado = Estado::Tomada;
    SetFilePointer(t.m_s->arquivo, 0, nullptr, FILE_BEGIN);
    DWORD escritos = 0;
    (void)WriteFile(t.m_s->arquivo, dono.data(), static_cast<DWORD>(dono.size()), &escritos, nullptr);
    (void)SetEndOfFile(t.m_s->arquivo);
#else
    t.m_s->arquivo = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (t.m_s->arquivo < 0) {
        t.m_erro = erroDoC();
        return t;
    }
    t.m_s->pasta = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (t.m_s->pasta < 0) {
        t.m_erro = erroDoC();
        return t;
    }
    if (::flock(t.m_s->pasta, LOCK_EX | LOCK_NB) != 0) {
        t.m_estado = errno == EWOULDBLOCK ? Estado::DeOutro : Estado::Impossivel;
        t.m_erro = erroDoC();
        return t;
    }
    t.m_estado = Estado::Tomada;
    if (::ftruncate(t.m_s->arquivo, 0) == 0) (void)!::pwrite(t.m_s->arquivo, dono.data(), dono.size(), 0);
#endif
    return t;
}

// ---- Modulo -----------------------------------------------------------------------------------

Result<Modulo, std::string> Modulo::carregar(const std::filesystem::path& arquivo) {
#ifdef _WIN32
    HMODULE h = LoadLibraryW(largo(arquivo).c_str());
    if (!h) return fail(utf8(arquivo) + ": " + erroDoSistema());
    return Modulo(reinterpret_cast<void*>(h));
#else
    void* h = ::dlopen(arquivo.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = ::dlerror();
        return fail(std::string(e ? e : utf8(arquivo).c_str()));
    }
    return Modulo(h);
#endif
}

void* Modulo::simbolo(const char* nome) const {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(m_h), nome));
#else
    return ::dlsym(m_h, nome);
#endif
}

std::string nomeDeModulo(std::string_view base) {
#ifdef _WIN32
    return std::string(base) + ".dll";
#else
    return std::string(base) + ".so";
#endif
}

// ---- time -------------------------------------------------------------------------------------

std::tm horaLocal(std::time_t instante) {
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &instante);
#else
    localtime_r(&instante, &tm);
#endif
    return tm;
}

std::tm horaUtc(std::time_t instante) {
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &instante);
#else
    gmtime_r(&instante, &tm);
#endif
    return tm;
}

std::time_t deHoraUtc(std::tm partes) {
#ifdef _WIN32
    return _mkgmtime(&partes);
#else
    return timegm(&partes);
#endif
}

int deslocamentoLocal(std::time_t instante) {
#ifdef _WIN32
    // The local parts read as UTC are as far ahead of the instant as the zone is east of UTC.
    return static_cast<int>((deHoraUtc(horaLocal(instante)) - instante) / 60);
#else
    return static_cast<int>(horaLocal(instante).tm_gmtoff / 60);
#endif
}

// ---- stopping ---------------------------------------------------------------------------------

namespace {
#ifdef _WIN32
std::mutex g_paradaTrava;
std::condition_variable g_paradaSinal;
std::string g_parada;

BOOL WINAPI aoControleDoConsole(DWORD tipo) {
    const char* oque = tipo == CTRL_C_EVENT        ? "Ctrl+C"
                       : tipo == CTRL_BREAK_EVENT  ? "Ctrl+Break"
                       : tipo == CTRL_CLOSE_EVENT  ? "console fechado"
                       : tipo == CTRL_LOGOFF_EVENT ? "fim da sessão do usuário"
                                                   : "desligamento do sistema";
    {
        std::lock_guard g(g_paradaTrava);
        if (g_parada.empty()) g_parada = oque;
    }
    g_paradaSinal.notify_all();
    if (tipo == CTRL_C_EVENT || tipo == CTRL_BREAK_EVENT) return TRUE;
    // Returning ends the process at once: wait for the main thread to finish the cycle and
    // return from main, which ends it (Windows allows a few seconds).
    Sleep(INFINITE);
    return TRUE;
}
#else
sigset_t g_sinais;
#endif
} // namespace

void prepararParada() {
#ifdef _WIN32
    SetConsoleCtrlHandler(aoControleDoConsole, TRUE);
#else
    sigemptyset(&g_sinais);
    sigaddset(&g_sinais, SIGINT);
    sigaddset(&g_sinais, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &g_sinais, nullptr);
#endif
}

std::string esperarParada() {
#ifdef _WIN32
    std::unique_lock g(g_paradaTrava);
    g_paradaSinal.wait(g, [] { return !g_parada.empty(); });
    return g_parada;
#else
    int recebido = 0;
    sigwait(&g_sinais, &recebido);
    return recebido == SIGINT ? "SIGINT" : "SIGTERM";
#endif
}

} // namespace quillet::base::so
