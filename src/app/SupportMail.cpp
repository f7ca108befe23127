/*
 * Builds mailto links from a text and the app's version and platform details, and hands them to
 * UrlOpener. Both kinds of mail pass through openMail to supportMailURL, which takes its facts
 * from a SupportMailContext, so a link can also be built from given values. The contact choice may
 * save a diagnostics report before the mail. The review page follows the same pattern: the link is
 * checked first, and without a valid one nothing opens.
 */
#include "app/SupportMail.h"

#include "AppConfig.h"
#include "diagnostics/DiagnosticLogger.h"
#include "platform/BundleInfo.h"
#include "platform/Localized.h"
#include "platform/UrlOpener.h"

#include <QSysInfo>

namespace tavlo {
namespace {

QString encoded(const QString& text)
{
    // Everything but the unreserved characters, so no text of ours or the
    // user's can end a field or start another.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

void openMail(const QString& subject, const QString& extraText)
{
    // No context is passed, so the default argument collects a fresh one for each mail.
    if (const std::optional<QUrl> url = supportMailURL(subject, extraText))
        UrlOpener::open(*url);
}

}  // namespace

SupportMailContext SupportMailContext::current()
{
    // The values must keep the order of the struct's fields: osVersion and architecture are both
    // QString, so swapping them would still compile.
    return {QString::fromUtf8(AppConfig::supportEmail), BundleInfo::main(), QSysInfo::prettyProductName(),
            QSysInfo::buildCpuArchitecture()};
}

QString supportVersionLine(const QVariantMap& bundleInfo)
{
    return BundleInfo::appName(bundleInfo) + QLatin1Char(' ') + BundleInfo::shortVersion(bundleInfo)
           + QStringLiteral(" (") + BundleInfo::buildNumber(bundleInfo) + QLatin1Char(')');
}

std::optional<QUrl> supportMailURL(const QString& subject, const QString& extraText, const SupportMailContext& context)
{
    const QString versionLine = supportVersionLine(context.bundleInfo);
    // With the version line "Tavlo 2.1 (45)" and the subject "support request" this gives "Tavlo
    // 2.1 (45) — support request".
    const QString subjectLine = versionLine + QStringLiteral(" — ") + subject;
    const QString footer = QStringLiteral("---\nBuild: ") + versionLine + QStringLiteral("\nOS: ") + context.osVersion
                           + QStringLiteral(" (") + context.architecture + QLatin1Char(')');
    const QString body = extraText + QStringLiteral("\n\n") + footer;
    // Only the two field values are encoded, so the "?", "&" and "=" written here stay separators,
    // while a line break in the body becomes %0A. The address goes in as it stands.
    const QString link = QStringLiteral("mailto:") + context.address + QStringLiteral("?subject=")
                         + encoded(subjectLine) + QStringLiteral("&body=") + encoded(body);
    // StrictMode rejects a malformed link, where QUrl's default mode would try to repair it.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void openSupportMail(const QString& extraText)
{
    openMail(localized(QStringLiteral("support.email.subject.supportRequest"), QStringLiteral("support request")),
             extraText);
}

void openFeatureRequestMail()
{
    openMail(localized(QStringLiteral("support.email.subject.featureRequest"), QStringLiteral("feature request")),
             QString());
}

void handleContactSupportChoice(ContactSupportChoice choice, DiagnosticLogger* logger)
{
    switch (choice) {
    case ContactSupportChoice::saveLogAndWrite: {
        DiagnosticLogger& diagnostics = logger ? *logger : DiagnosticLogger::shared();
        // The save comes before the mail because the body depends on its result.
        const std::optional<QString> saved = diagnostics.saveDiagnosticsReport(
            localized(QStringLiteral("support.diag.savePanel"),
                      QStringLiteral("Save the anonymous diagnostics log, then attach the file to your email.")),
            true);
        // A cancelled or failed save still leads to the mail, without the
        // line that asks for the file.
        openSupportMail(saved ? localized(QStringLiteral("support.diag.emailBody"),
                                          QStringLiteral("(Please attach the diagnostics log I just saved — it "
                                                         "helps diagnose the issue.)"))
                              : QString());
        return;
    }
    case ContactSupportChoice::justWrite:
        openSupportMail(QString());
        return;
    case ContactSupportChoice::cancel:
        return;
    }
}

std::optional<QUrl> reviewPageURL()
{
    return reviewPageURL(QString::fromUtf8(AppConfig::reviewURL));
}

std::optional<QUrl> reviewPageURL(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    // An empty address is not a valid QUrl, so it gives none as well. QUrl lowercases the scheme,
    // so one written in capitals still matches.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void openAppStoreReview()
{
    if (const std::optional<QUrl> url = reviewPageURL())
        UrlOpener::open(*url);
}

}  // namespace tavlo
