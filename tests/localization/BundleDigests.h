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
    {"Localization1.txt", "1.16", "English - English", "8e06dbdc7d1b28b29d57d013ccd99a0a60839d9cf74d01d99e3b7319a4d5e4fc"},
    {"Localization1.txt", "1.16", "German - Deutsch", "8807c1b0eb272202a7773a8f6907927d01da0e0474ff7fe8b2dfcd9b978e9f86"},
    {"LocalizationGlobal.txt", "1.01", "English - English", "bd5948af5217868f3f79d506cbec35da68aaac0210a3abc91805bae96c29e8a0"},
    {"LocalizationGlobal.txt", "1.01", "German - Deutsch", "42b6df3289ae5feb066375346963e74427c266a2521e6aadfa7af1c1f3cf3a60"},
};
// clang-format on
