#include "mail/ArquivoXml.h"

#include "base/Sistema.h"
#include "config/PastasDocumentos.h"
#include "config/ProgramFolder.h"
#include "config/Settings.h"
#include "mail/MailTexts.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace quillet::mail {
namespace fs = std::filesystem;

namespace {

bool isXmlName(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".xml";
}

std::string pastaDoTipo(TipoDocumento tipo, const std::string& pastaDaOrigem) {
    switch (tipo) {
    case TipoDocumento::CFe:
    case TipoDocumento::CFeCanc:
        return "CFe";
    case TipoDocumento::NFCe:
        return "NFCe";
    case TipoDocumento::NFe:
        return "NFe";
    case TipoDocumento::Evento:
        return "Eventos";
    case TipoDocumento::NaoDocumento:
    case TipoDocumento::Ilegivel:
        break;
    }
    return pastaDaOrigem;
}

// The same folder named twice (two settings, or another spelling) is searched once.
fs::path identity(const fs::path& folder) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(folder, ec);
    return ec ? folder.lexically_normal() : canonical;
}

std::optional<Data> modificationDay(const fs::path& file) {
    std::error_code ec;
    const auto written = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    return diaLocal(std::chrono::file_clock::to_sys(written));
}

bool sameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

// "x.xml" taken by another file of different content becomes "x-2.xml", "x-3.xml"...
std::string freeName(const std::set<std::string>& taken, const std::string& folder, const fs::path& file) {
    const std::string stem = file.stem().string(), ext = file.extension().string();
    for (int n = 2;; ++n) {
        std::string name = folder + "/" + stem + "-" + std::to_string(n) + ext;
        if (!taken.contains(name)) return name;
    }
}

struct ZipFree {
    void operator()(zip_t* z) const {
        if (z) zip_discard(z);
    }
};

} // namespace

std::vector<PastaDocumentos> pastasDocumentos(const config::Settings& settings) {
    using config::Key;
    const fs::path& home = settings.home();
    // The save and event folders where the workflows write them (an empty setting falls back as it
    // does for them). The program writes nothing into the cancellation folders, which may still
    // hold an older installation's files: an empty one is not searched.
    std::vector<PastaDocumentos> all = {
        {config::resolvePath(home, "xml/cfe/Autorizados"), "CFe"},
        {config::resolvePath(home, "xml/cfe/Cancelados"), "CFe"},
        {config::pastaDosXml(settings, 65), "NFCe"},
        {config::pastaDosXml(settings, 55), "NFe"},
        {config::pastaDosEventos(settings, 65), "Eventos"},
        {config::pastaDosEventos(settings, 55), "Eventos"},
    };
    for (Key key : {Key::PathCanNFCe, Key::PathCanNFe}) {
        if (auto pasta = config::pastaConfigurada(settings, key)) all.push_back({std::move(*pasta), "Eventos"});
    }
    std::vector<PastaDocumentos> out;
    std::set<fs::path> seen;
    for (auto& p : all) {
        if (seen.insert(identity(p.pasta)).second) out.push_back(std::move(p));
    }
    return out;
}

ColetaPeriodo coletarDocumentos(const config::Settings& settings, const Periodo& periodo) {
    ColetaPeriodo coleta;
    std::map<std::string, DocumentoArquivado> byName;
    for (const PastaDocumentos& pasta : pastasDocumentos(settings)) {
        std::error_code ec;
        if (!fs::exists(pasta.pasta, ec)) continue;
        std::vector<fs::path> files;
        fs::directory_iterator it(pasta.pasta, ec);
        for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (it->is_regular_file(typeError) && isXmlName(it->path())) files.push_back(it->path());
        }
        if (ec) {
            coleta.avisos.push_back(textoPastaIlegivel(pasta.pasta.string(), ec.message()));
            continue;
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const LeituraDocumento lido = lerDocumentoArquivo(file);
            const auto modified = modificationDay(file);
            if (lido.tipo == TipoDocumento::NaoDocumento) {
                if (modified && periodo.contem(*modified)) coleta.ignorados.push_back({file, lido.motivo});
                continue;
            }
            const bool byModification = lido.tipo == TipoDocumento::Ilegivel;
            const std::optional<Data> day = byModification ? modified : lido.emissao;
            if (!day || !periodo.contem(*day)) continue;

            const std::string folder = pastaDoTipo(lido.tipo, pasta.destino);
            std::string name = folder + "/" + file.filename().string();
            if (const auto same = byName.find(name); same != byName.end()) {
                if (sameBytes(same->second.origem, file)) continue; // a copy of a file already taken
                std::set<std::string> taken;
                for (const auto& [n, _] : byName)
                    taken.insert(n);
                name = freeName(taken, folder, file);
            }
            byName.emplace(name, DocumentoArquivado{file, name, lido.tipo, *day, byModification});
        }
    }
    for (auto& [_, doc] : byName)
        coleta.documentos.push_back(std::move(doc));
    return coleta;
}

fs::path caminhoDoArquivo(const fs::path& home, Data hoje) {
    char name[32];
    std::snprintf(name, sizeof name, "XMLs-%02d_%02u_%02u.Zip", static_cast<int>(hoje.year()) % 100,
                  static_cast<unsigned>(hoje.month()), static_cast<unsigned>(hoje.day()));
    return config::resolvePath(home, "tmp") / name;
}

Result<void, std::string> gravarZip(const std::vector<DocumentoArquivado>& documentos, const fs::path& zip) {
    std::error_code ec;
    fs::create_directories(zip.parent_path(), ec);
    int error = 0;
    // libzip writes a temporary file beside the archive and renames it on close, so a failure
    // leaves no half-written archive behind.
    std::unique_ptr<zip_t, ZipFree> archive(
        zip_open(base::so::nomeParaC(zip).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_error_t why;
        zip_error_init_with_code(&why, error);
        const std::string text = zip_error_strerror(&why);
        zip_error_fini(&why);
        return fail(textoFalhaArquivo(zip.string(), text));
    }
    for (const DocumentoArquivado& doc : documentos) {
        zip_source_t* source = zip_source_file(archive.get(), base::so::nomeParaC(doc.origem).c_str(), 0, 0);
        const zip_int64_t index =
            source ? zip_file_add(archive.get(), doc.nome.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            return fail(textoFalhaArquivo(zip.string(), doc.origem.string() + ": " + zip_strerror(archive.get())));
        }
        const auto written = fs::last_write_time(doc.origem, ec);
        if (!ec) {
            const auto when = std::chrono::file_clock::to_sys(written);
            (void)zip_file_set_mtime(archive.get(), static_cast<zip_uint64_t>(index),
                                     std::chrono::system_clock::to_time_t(when), 0);
        }
    }
    if (zip_close(archive.get()) != 0) {
        const std::string text = zip_strerror(archive.get());
        return fail(textoFalhaArquivo(zip.string(), text));
    }
    (void)archive.release();
    return {};
}

Result<ArquivoPeriodo, std::string> gerarArquivoPeriodo(const config::Settings& settings, const Periodo& periodo,
                                                        Data hoje) {
    ArquivoPeriodo out;
    out.periodo = periodo;
    const fs::path zip = caminhoDoArquivo(settings.home(), hoje);
    std::error_code ec;
    fs::remove(zip, ec);
    if (ec) return fail(textoFalhaArquivo(zip.string(), ec.message()));
    out.coleta = coletarDocumentos(settings, periodo);
    if (out.coleta.documentos.empty()) return out;
    if (auto written = gravarZip(out.coleta.documentos, zip); !written) return fail(written.error());
    out.zip = zip;
    return out;
}

} // namespace quillet::mail
