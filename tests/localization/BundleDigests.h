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
    {"Localization1.txt", "1.08", "English - English", "63ac68d1a221da7fdb74f54bf2825b724fe3a36c905806ce94d8a8a7405fb658"},
    {"Localization1.txt", "1.08", "German - Deutsch", "7527e12472ee72fdbf9c8bae3a4558434f3a45febf540b9187821db2178928b6"},
    {"LocalizationGlobal.txt", "1.01", "English - English", "bd5948af5217868f3f79d506cbec35da68aaac0210a3abc91805bae96c29e8a0"},
    {"LocalizationGlobal.txt", "1.01", "German - Deutsch", "42b6df3289ae5feb066375346963e74427c266a2521e6aadfa7af1c1f3cf3a60"},
};
// clang-format on
