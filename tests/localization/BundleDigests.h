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
    {"Localization1.txt", "1.09", "English - English", "6fe1fdb7c4b5cf9cb7b5a5e05efb0a1be1fcb636672d80bf11e033efc0d54fb2"},
    {"Localization1.txt", "1.09", "German - Deutsch", "005e45169f10eae1d9d504cd33fc3fc152e1c5fa6314da84251bc8f07d5cbca4"},
    {"LocalizationGlobal.txt", "1.01", "English - English", "bd5948af5217868f3f79d506cbec35da68aaac0210a3abc91805bae96c29e8a0"},
    {"LocalizationGlobal.txt", "1.01", "German - Deutsch", "42b6df3289ae5feb066375346963e74427c266a2521e6aadfa7af1c1f3cf3a60"},
};
// clang-format on
