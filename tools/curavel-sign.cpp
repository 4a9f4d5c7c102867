// Signs report-layout packages for the update server, with Ed25519 (libsodium).
//   curavel-sign keygen SECRET-FILE      a new key pair; prints the public key (hex)
//   curavel-sign public SECRET-FILE      prints the public key of a secret key (hex)
//   curavel-sign sign SECRET-FILE PACKAGE   writes PACKAGE.sig (64 bytes)
// The secret key never goes into the repository: the maker keeps it, and the
// program carries only the public key (src/updates/updates.cpp).
#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> readAll(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

bool writeAll(const std::string &path, const unsigned char *data, std::size_t n)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), std::streamsize(n));
    return bool(out);
}

void printHex(const unsigned char *data, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) std::printf("%02x", data[i]);
    std::printf("\n");
}

int usage()
{
    std::fprintf(stderr,
                 "usage: curavel-sign keygen SECRET-FILE | public SECRET-FILE | sign SECRET-FILE PACKAGE\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    if (sodium_init() < 0) return 1;
    if (argc < 3) return usage();
    const std::string what = argv[1];
    if (what == "keygen" && argc == 3) {
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        if (!writeAll(argv[2], sk, sizeof sk)) return 1;
        printHex(pk, sizeof pk);
        return 0;
    }
    const std::vector<unsigned char> sk = readAll(argv[2]);
    if (sk.size() != crypto_sign_SECRETKEYBYTES) {
        std::fprintf(stderr, "%s is not a secret key\n", argv[2]);
        return 1;
    }
    if (what == "public" && argc == 3) {
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        crypto_sign_ed25519_sk_to_pk(pk, sk.data());
        printHex(pk, sizeof pk);
        return 0;
    }
    if (what == "sign" && argc == 4) {
        const std::vector<unsigned char> data = readAll(argv[3]);
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, data.data(), data.size(), sk.data());
        return writeAll(std::string(argv[3]) + ".sig", sig, sizeof sig) ? 0 : 1;
    }
    return usage();
}
