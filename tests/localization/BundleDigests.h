#pragma once
// What each group of the shipped language texts held at its file version. Written by
// refresh_bundle_digests.py (run it after raising a file's version); not edited by hand.

struct BundleDigest {
    const char* file;
    const char* version;
    const char* group;
    const char* sha256;
};

// clang-format off
inline constexpr BundleDigest kBundleDigests[] = {
    {"Localization1.txt", "1.08", "English - English", "b1733e5aa2c4d26cd99e0ee51af170b4d99d49e4bf4f602f2c2f918407683225"},
    {"Localization1.txt", "1.08", "German - Deutsch", "cf942fd83499e936b18b5cd45181ca94deb5daae551814e9f30c7577c12cc212"},
    {"LocalizationGlobal.txt", "1.01", "English - English", "bd5948af5217868f3f79d506cbec35da68aaac0210a3abc91805bae96c29e8a0"},
    {"LocalizationGlobal.txt", "1.01", "German - Deutsch", "42b6df3289ae5feb066375346963e74427c266a2521e6aadfa7af1c1f3cf3a60"},
};
// clang-format on
