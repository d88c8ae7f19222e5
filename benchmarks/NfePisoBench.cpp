// The floor under "sign + validate" of an NF-e: each step that both quillet-tool and the Python
// lxml + xmlsec baseline hand to the same libraries, timed on the bare library calls with none of
// our code around them. Parsing, the canonical form of infNFe and the RSA signature follow one
// another (each needs the one before), so their sum bounds any implementation built on libxml2
// and OpenSSL, however the validation is arranged.
//
//   bench-nfe-piso SIGNED.xml KEY.pem SCHEMA.xsd [benchmark options]
#include <benchmark/benchmark.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string g_documento;
std::string g_signedInfo;
EVP_PKEY* g_chave = nullptr;
xmlSchemaPtr g_schema = nullptr;

constexpr int kOpcoes = XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_COMPACT;

xmlDocPtr ler() {
    return xmlReadMemory(g_documento.data(), static_cast<int>(g_documento.size()), nullptr, nullptr, kOpcoes);
}

xmlNode* primeiro(xmlNode* no, const char* nome) {
    for (; no; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) continue;
        if (std::strcmp(reinterpret_cast<const char*>(no->name), nome) == 0) return no;
        if (xmlNode* achado = primeiro(no->children, nome)) return achado;
    }
    return nullptr;
}

int dentro(void* raiz, xmlNode* no, xmlNode* pai) {
    const xmlNode* alvo = (no == nullptr || no->type == XML_NAMESPACE_DECL) ? pai : no;
    for (; alvo; alvo = alvo->parent)
        if (alvo == raiz) return 1;
    return 0;
}

std::string canonico(xmlDocPtr doc, xmlNode* raiz) {
    xmlOutputBufferPtr buffer = xmlAllocOutputBuffer(nullptr);
    xmlC14NExecute(doc, dentro, raiz, XML_C14N_1_0, nullptr, 0, buffer);
    std::string texto(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer)), xmlOutputBufferGetSize(buffer));
    xmlOutputBufferClose(buffer);
    return texto;
}

std::string assinar(const std::string& texto) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string assinatura(static_cast<std::size_t>(EVP_PKEY_get_size(g_chave)), '\0');
    std::size_t tamanho = assinatura.size();
    EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, g_chave);
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho,
                   reinterpret_cast<const unsigned char*>(texto.data()), texto.size());
    assinatura.resize(tamanho);
    return assinatura;
}

void BM_Parse(benchmark::State& state) {
    for (auto _ : state) {
        xmlDocPtr doc = ler();
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_CanonicalInfNFe(benchmark::State& state) {
    xmlDocPtr doc = ler();
    xmlNode* inf = primeiro(xmlDocGetRootElement(doc), "infNFe");
    for (auto _ : state)
        benchmark::DoNotOptimize(canonico(doc, inf));
    xmlFreeDoc(doc);
}
BENCHMARK(BM_CanonicalInfNFe)->Unit(benchmark::kMillisecond);

void BM_RsaSha1(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(assinar(g_signedInfo));
}
BENCHMARK(BM_RsaSha1)->Unit(benchmark::kMillisecond);

void BM_Validate(benchmark::State& state) {
    xmlDocPtr doc = ler();
    xmlSchemaValidCtxtPtr ctx = xmlSchemaNewValidCtxt(g_schema);
    for (auto _ : state) {
        if (xmlSchemaValidateDoc(ctx, doc) != 0) state.SkipWithError("documento inválido para o schema");
    }
    xmlSchemaFreeValidCtxt(ctx);
    xmlFreeDoc(doc);
}
BENCHMARK(BM_Validate)->Unit(benchmark::kMillisecond);

// The chain that cannot be split: parse, canonical form of infNFe, digest into SignedInfo, sign.
void BM_SerialChain(benchmark::State& state) {
    for (auto _ : state) {
        xmlDocPtr doc = ler();
        const std::string c = canonico(doc, primeiro(xmlDocGetRootElement(doc), "infNFe"));
        unsigned char resumo[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_Digest(c.data(), c.size(), resumo, &n, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(assinar(g_signedInfo + std::string(reinterpret_cast<char*>(resumo), n)));
        xmlFreeDoc(doc);
    }
}
BENCHMARK(BM_SerialChain)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "uso: bench-nfe-piso ASSINADO.xml CHAVE.pem SCHEMA.xsd [opções do benchmark]\n");
        return 2;
    }
    if (FILE* f = std::fopen(argv[1], "rb")) {
        char bloco[65536];
        for (std::size_t n; (n = std::fread(bloco, 1, sizeof bloco, f)) > 0;)
            g_documento.append(bloco, n);
        std::fclose(f);
    }
    if (FILE* f = std::fopen(argv[2], "r")) {
        g_chave = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
        std::fclose(f);
    }
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(argv[3]);
    g_schema = xmlSchemaParse(pc);
    xmlSchemaFreeParserCtxt(pc);
    xmlDocPtr doc = ler();
    if (g_documento.empty() || !g_chave || !g_schema || !doc) {
        std::fprintf(stderr, "bench-nfe-piso: documento, chave ou schema não lidos\n");
        return 1;
    }
    g_signedInfo = canonico(doc, primeiro(xmlDocGetRootElement(doc), "SignedInfo"));
    xmlFreeDoc(doc);
    argv[3] = argv[0];
    int resto = argc - 3;
    benchmark::Initialize(&resto, argv + 3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
