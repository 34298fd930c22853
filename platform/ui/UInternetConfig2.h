#pragma once
// Opening web links typed in layouts or by the user. Clean completes an incomplete address
// ("sparkwright" -> "http://www.sparkwright.com", "www.x.org" -> "http://www.x.org");
// Launch opens the result in the desktop's browser, and only when it is an http or https
// address without a user part: whatever else a text names (mail, files, news, scripts) is
// never handed on.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QUrl;

class UInternetConfig2
{
public:
    static constexpr std::int32_t kLaunchFailed = -669;
    static constexpr const char* kHTTPPrefix = "http://";
    static constexpr const char* kIncompleteHTTPPrefix = "http://www.";
    static constexpr const char* kIncompleteHTTPSuffix = ".com";
    static constexpr const char* kFTPPrefix = "ftp://";
    static constexpr const char* kNewsPrefix = "news://";
    static constexpr const char* kMailPrefix = "mailto:";

    // The desktop's link opener exists (a GUI application runs).
    static bool Initialize();

    static bool IsNews(std::string_view text);
    static bool IsMailto(std::string_view text);
    static bool IsFTP(std::string_view text);
    static bool IsWWW(std::string_view text);
    static bool IsReducedWWW(std::string_view text);

    // The completed address; none when the text cannot be made one (empty, or an address
    // with '@' that names no scheme: a scheme is never guessed for it).
    static std::optional<std::string> Clean(std::string_view text);
    // 0 when the link was handed to the desktop's opener; kLaunchFailed when it was refused.
    // onFailed runs later if the opener then could not open it (no browser).
    static std::int32_t Launch(std::string_view text, std::function<void()> onFailed = {});

    // Hands a page's path or an address to the desktop's opener and watches it without waiting
    // for it; onFailed runs if it cannot start or ends in failure.
    static void OpenWithDesktop(const std::string& target, std::function<void()> onFailed);

    // Who opens links (tests listen instead); empty: the desktop.
    using Opener = std::function<bool(const QUrl&)>;
    static void SetOpener(Opener opener);
};
