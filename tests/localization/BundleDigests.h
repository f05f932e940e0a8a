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
    {"Localization1.txt", "1.08", "English - English", "53999b618b72eb69d98fc45f660870492d39bf3288c2e8f026b371af89a3f61d"},
    {"Localization1.txt", "1.08", "German - Deutsch", "50494fa689f61a1a0f93ef6f561a1d0b39d081f4fcba00b8e3185e5c4fc4849c"},
    {"LocalizationGlobal.txt", "1.01", "English - English", "bd5948af5217868f3f79d506cbec35da68aaac0210a3abc91805bae96c29e8a0"},
    {"LocalizationGlobal.txt", "1.01", "German - Deutsch", "42b6df3289ae5feb066375346963e74427c266a2521e6aadfa7af1c1f3cf3a60"},
};
// clang-format on
