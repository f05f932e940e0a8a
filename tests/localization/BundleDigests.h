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
    {"Localization1.txt", "1.08", "English - English", "60d2be6e1c695b739171bb4ab5623f1ba919e09bf500159e45f8af2bb8a4ec0f"},
    {"Localization1.txt", "1.08", "German - Deutsch", "d8ef231d4f6bdb5c00443719a5ae124ffb84fa49aa4c4e22a3c1d545a0c94f99"},
    {"LocalizationGlobal.txt", "1.01", "English - English", "bd5948af5217868f3f79d506cbec35da68aaac0210a3abc91805bae96c29e8a0"},
    {"LocalizationGlobal.txt", "1.01", "German - Deutsch", "42b6df3289ae5feb066375346963e74427c266a2521e6aadfa7af1c1f3cf3a60"},
};
// clang-format on
