#pragma once
// What each group of the shipped language texts held at its file version. Written by
// refresh_bundle_digests.py (run it after raising a file's version); not edited by hand.

struct BundleDigest {
    const char* file;
    const char* version;
    const char* group;
    const char* sha256;
};

inline constexpr BundleDigest kBundleDigests[] = {
    {"Localization1.txt", "1.01", "English - English", "a7dea74cf711037e8c18d19b8dce6d3ecfc10dbbb9b916f0b8f2e400e4478fb9"},
    {"Localization1.txt", "1.01", "German - Deutsch", "9cc16f7893caa60a3fb4afbc00d6cd2c0254f575b0ffd7f67c8e234711760286"},
    {"LocalizationGlobal.txt", "1.01", "English - English", "bd5948af5217868f3f79d506cbec35da68aaac0210a3abc91805bae96c29e8a0"},
    {"LocalizationGlobal.txt", "1.01", "German - Deutsch", "42b6df3289ae5feb066375346963e74427c266a2521e6aadfa7af1c1f3cf3a60"},
};
