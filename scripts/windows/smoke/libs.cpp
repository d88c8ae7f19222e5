// Links every static library of the Windows prefix into one program and uses each a little, so a
// library that is missing, half-built or needs a define or system library nobody listed fails here
// (at link time or under Wine), not in the project's first Windows build.
#include <curl/curl.h>
#include <httplib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <qrencode.h>
#include <tl/expected.hpp>
#include <zint.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>

static int failures = 0;

static void check(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

static void openssl() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest("abc", 3, digest, &length, EVP_sha256(), nullptr);
    static const unsigned char expected[4] = {0xba, 0x78, 0x16, 0xbf};
    check(length == 32 && std::memcmp(digest, expected, 4) == 0, "OpenSSL SHA-256");
    unsigned char random[16];
    check(RAND_bytes(random, sizeof random) == 1, "OpenSSL random bytes (the Windows entropy source)");
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    check(ctx != nullptr, "OpenSSL TLS client context");
    SSL_CTX_free(ctx);
    // Certificates exported with RC2-40 or 3DES open only through the legacy provider, which a
    // static libcrypto must hold within itself (there is no module folder beside the programs).
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    check(legacy != nullptr, "OpenSSL legacy provider built in");
    EVP_CIPHER* rc2 = EVP_CIPHER_fetch(nullptr, "RC2-40-CBC", nullptr);
    check(rc2 != nullptr, "OpenSSL RC2-40 (old PFX files)");
    EVP_CIPHER_free(rc2);
    if (legacy) OSSL_PROVIDER_unload(legacy);
}

static void libxml2() {
    const char text[] = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"/></NFe>";
    xmlDocPtr doc = xmlReadMemory(text, sizeof text - 1, "nfe.xml", nullptr, XML_PARSE_NONET);
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
    check(root && xmlStrcmp(root->name, BAD_CAST "NFe") == 0, "libxml2 parses a document");
    xmlFreeDoc(doc);
}

static void libcurl() {
    check(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK, "libcurl initializes");
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    check(info->ssl_version && std::strstr(info->ssl_version, "OpenSSL"), "libcurl uses OpenSSL");
    check((info->features & CURL_VERSION_LIBZ) != 0, "libcurl has zlib");
    CURL* easy = curl_easy_init();
    check(easy != nullptr, "libcurl easy handle");
    curl_easy_cleanup(easy);
    curl_global_cleanup();
}

static void libzip() {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_TRUNCATE, &error) : nullptr;
    check(archive != nullptr, "libzip opens an archive in memory");
    if (archive) {
        static const char content[] = "<CFe/>";
        zip_source_t* file = zip_source_buffer(archive, content, sizeof content - 1, 0);
        check(zip_file_add(archive, "CFe/a.xml", file, ZIP_FL_ENC_UTF_8) == 0, "libzip adds a file");
        zip_discard(archive);
    }
    check(zip_encryption_method_supported(ZIP_EM_AES_256, 1) == 1, "libzip AES through Windows crypto");
    zip_error_fini(&error);
}

static void zint() {
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_CODE128;
    const unsigned char key[] = "35250112345678000195650010000012341000012345";
    check(ZBarcode_Encode(symbol, key, sizeof key - 1) == 0 && symbol->width > 0, "zint Code 128");
    ZBarcode_Clear(symbol);
    symbol->symbology = BARCODE_QRCODE;
    const unsigned char url[] = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=1";
    check(ZBarcode_Encode(symbol, url, sizeof url - 1) == 0 && symbol->rows > 20, "zint QR code");
    ZBarcode_Delete(symbol);
}

static void qrencode() {
    QRcode* code =
        QRcode_encodeString("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=1", 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    check(code && code->width > 20, "qrencode QR code");
    QRcode_free(code);
}

static void zlib() {
    const char text[] = "quillet quillet quillet quillet";
    unsigned char packed[128];
    uLongf packedLength = sizeof packed;
    char unpacked[64] = {};
    uLongf unpackedLength = sizeof unpacked;
    bool ok = compress(packed, &packedLength, reinterpret_cast<const Bytef*>(text), sizeof text) == Z_OK &&
              uncompress(reinterpret_cast<Bytef*>(unpacked), &unpackedLength, packed, packedLength) == Z_OK;
    check(ok && std::strcmp(unpacked, text) == 0, "zlib round trip");
}

static void headerOnly() {
    auto json = nlohmann::json::parse(R"({"cStat": 100})");
    check(json["cStat"] == 100, "nlohmann-json parses");
    tl::expected<int, std::string> value = 7;
    check(value.has_value() && *value == 7, "tl-expected");
    // Nothing listens there: the TLS client only has to build and fail cleanly.
    httplib::SSLClient client("127.0.0.1", 9);
    client.set_connection_timeout(1, 0);
    check(!client.Get("/"), "cpp-httplib TLS client");
}

int main() {
    openssl();
    libxml2();
    libcurl();
    libzip();
    zint();
    qrencode();
    zlib();
    headerOnly();
    std::printf("%s\n", failures == 0 ? "all libraries work" : "some libraries failed");
    return failures == 0 ? 0 : 1;
}
