#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillet::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        // A name nobody else has: create_directory fails on one that exists, so a clash draws again.
        static constexpr char kLetras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::random_device origem;
        for (int tentativa = 0; tentativa < 100; ++tentativa) {
            std::string nome = "quillet-test-";
            for (int i = 0; i < 6; ++i)
                nome += kLetras[origem() % (sizeof kLetras - 1)];
            const auto candidata = std::filesystem::temp_directory_path() / nome;
            std::error_code ec;
            if (std::filesystem::create_directory(candidata, ec)) {
                m_path = candidata;
                return;
            }
        }
        throw std::runtime_error("pasta temporária não criada");
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / std::filesystem::path(name); }

private:
    std::filesystem::path m_path;
};

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps line ends exactly as given.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

} // namespace quillet::test
