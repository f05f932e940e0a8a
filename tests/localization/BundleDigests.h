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
    {"Localization1.txt", "1.08", "English - English", "84e527d92b2499a5953b091dee2d265c4fb58520fa6c15c71781ca7066b398c9"},
    {"Localization1.txt", "1.08", "German - Deutsch", "d3506468d63a7b86f8ff4424af99d15e3a7193f358109b54daf37a4350a65635"},
    {"LocalizationGlobal.txt", "1.01", "English - English", "bd5948af5217868f3f79d506cbec35da68aaac0210a3abc91805bae96c29e8a0"},
    {"LocalizationGlobal.txt", "1.01", "German - Deutsch", "42b6df3289ae5feb066375346963e74427c266a2521e6aadfa7af1c1f3cf3a60"},
};
// clang-format on
