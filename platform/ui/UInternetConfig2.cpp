#include "UInternetConfig2.h"

#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

namespace
{
// What the desktop opens a file or an address with; found on the PATH.
constexpr const char* kDesktopOpener = "xdg-open";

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

std::int32_t UInternetConfig2::Launch(std::string_view text, std::function<void()> onFailed)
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
    if (TheOpener())
        return TheOpener()(url) ? 0 : kLaunchFailed;
    OpenWithDesktop(url.toString().toStdString(), std::move(onFailed));
    return 0;
}

// Watched, not waited for: the browser the opener starts may keep it running for as long as the
// page is read. Starting is not opening: with no browser the opener ends in failure, and only
// then can the user be told. A quit leaves it running, so that the browser it started stays open.
void UInternetConfig2::OpenWithDesktop(const std::string& target, std::function<void()> onFailed)
{
    auto* opener = new QProcess;
    opener->setProgram(kDesktopOpener);
    opener->setArguments({QString::fromStdString(target)});
    opener->setStandardInputFile(QProcess::nullDevice());
    // What it says goes where the program's own messages go.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    const auto failed = [opener, onFailed] {
        // Taken before the process object goes, which may be while the message is up.
        const std::function<void()> report = onFailed;
        opener->deleteLater();
        if (report)
            report();
    };
    QObject::connect(opener, &QProcess::errorOccurred, opener, [failed](QProcess::ProcessError error) {
        // Any other error ends in finished.
        if (error == QProcess::FailedToStart)
            failed();
    });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             failed();
                         else
                             opener->deleteLater();
                     });
    opener->start();
}

void UInternetConfig2::SetOpener(Opener opener)
{
    TheOpener() = std::move(opener);
}
