// The Windows programs carry the release's version where Windows shows it: in the file's
// properties, read here through the same calls Explorer uses.
#include "version/version.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Loads the version resource of each program named in OSTREVANE_PROGRAMS and compares it with the
// release version compiled into this test. The binary numbers of the fixed block are made readable
// by dotted, the named texts are fetched by string_value, and wide converts paths and expected
// texts for the wide-character calls. VerQueryValueW returns pointers into the loaded block, so
// the block has to outlive their use.
std::wstring wide(const std::string& text) {
    // The first call only measures. The length is passed explicitly, so no terminating null is
    // counted. Invalid UTF-8 gives 0 and so an empty result.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::wstring string_value(const std::vector<char>& block, const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT length = 0;
    // The texts are filed under a language and code page key. A resource stored under another key
    // is reported as "(missing)".
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    // A length of 0 has to be caught here, because length - 1 is unsigned and would wrap round.
    if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0) {
        return L"(missing)";
    }
    return std::wstring(value, length - 1);  // the length counts the terminating null
}

std::string dotted(DWORD most, DWORD least) {
    char text[64];
    std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", static_cast<unsigned long>(HIWORD(most)),
                  static_cast<unsigned long>(LOWORD(most)), static_cast<unsigned long>(HIWORD(least)),
                  static_cast<unsigned long>(LOWORD(least)));
    return text;
}

TEST(VersionResource, EveryProgramCarriesTheReleaseVersion) {
    const std::vector<std::string> programs{OSTREVANE_PROGRAMS};
    const std::string release = std::string(ostrevane::VERSION);
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const std::wstring path = wide(program);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        // A failed ASSERT ends the whole test, so the programs after this one are not examined.
        ASSERT_GT(size, 0u) << "no version resource, error " << GetLastError();
        std::vector<char> block(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        // The fixed block has four parts where the release has three, hence the added ".0". The
        // texts below carry the release as it is.
        EXPECT_EQ(dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS), release + ".0");
        EXPECT_EQ(dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS), release + ".0");

        EXPECT_EQ(string_value(block, L"ProductVersion"), wide(release));
        EXPECT_EQ(string_value(block, L"FileVersion"), wide(release));
        EXPECT_EQ(string_value(block, L"ProductName"), L"Ostrevane");
        // Without a separator find_last_of returns npos, and npos + 1 wraps to 0, so the whole
        // string is taken as the name.
        const std::string name = program.substr(program.find_last_of("/\\") + 1);
        EXPECT_EQ(string_value(block, L"OriginalFilename"), wide(name));
    }
}

}  // namespace
