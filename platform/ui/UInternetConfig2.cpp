#include "UInternetConfig2.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace
{
UInternetConfig2::Opener& TheOpener()
{
    static UInternetConfig2::Opener opener;
    return opener;
}

bool StartsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes)
{
    for (std::string_view p : prefixes)
        if (text.substr(0, p.size()) == p)
            return true;
    return false;
}
} // namespace

bool UInternetConfig2::Initialize()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool UInternetConfig2::IsNews(std::string_view text)
{
    return StartsWithAny(text, {"news.", "NEWS.", "nntp.", "NNTP."});
}
bool UInternetConfig2::IsMailto(std::string_view text)
{
    return StartsWithAny(text, {"mailto:", "MAILTO:"});
}
bool UInternetConfig2::IsFTP(std::string_view text)
{
    return StartsWithAny(text, {"ftp.", "FTP."});
}
bool UInternetConfig2::IsWWW(std::string_view text)
{
    return StartsWithAny(text, {"www.", "WWW."});
}

bool UInternetConfig2::IsReducedWWW(std::string_view text)
{
    return text.find_first_of("@./") == std::string_view::npos;
}

std::optional<std::string> UInternetConfig2::Clean(std::string_view input)
{
    // The text ends at its first zero, as a C string would.
    const std::string_view text = input.substr(0, input.find('\0'));
    if (text.empty())
        return std::nullopt;
    const std::string t(text);
    if (IsReducedWWW(text))
        return kIncompleteHTTPPrefix + t + kIncompleteHTTPSuffix;
    if (IsWWW(text))
        return kHTTPPrefix + t;
    if (IsFTP(text))
        return kFTPPrefix + t;
    if (IsNews(text))
        return kNewsPrefix + t;
    if (IsMailto(text) || text.find("://") != std::string_view::npos)
        return t;
    // Anything else is a web address without its scheme; one with '@' could be mail or a
    // disguised host, and neither is guessed.
    if (text.find('@') != std::string_view::npos)
        return std::nullopt;
    return kHTTPPrefix + t;
}

std::int32_t UInternetConfig2::Launch(std::string_view text)
{
    if (!Initialize())
        return kLaunchFailed;
    const std::optional<std::string> cleaned = Clean(text);
    if (!cleaned)
        return kLaunchFailed;
    const QUrl url(QString::fromStdString(*cleaned), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A user part before the host ("www.bank.example@elsewhere") only disguises the host.
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty())
        return kLaunchFailed;
    const bool opened = TheOpener() ? TheOpener()(url) : QDesktopServices::openUrl(url);
    return opened ? 0 : kLaunchFailed;
}

void UInternetConfig2::SetOpener(Opener opener)
{
    TheOpener() = std::move(opener);
}
