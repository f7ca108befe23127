#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>

namespace tavlo {

class DiagnosticLogger;

// What a support mail is addressed and signed with.
struct SupportMailContext {
    QString address;         // AppConfig::supportEmail; empty: no recipient
    QVariantMap bundleInfo;  // BundleInfo::main()
    QString osVersion;       // QSysInfo::prettyProductName()
    QString architecture;    // QSysInfo::buildCpuArchitecture()

    static SupportMailContext current();
};

// "Tavlo 2.1 (45)", with the bundle readers' fallbacks.
QString supportVersionLine(const QVariantMap& bundleInfo);

// The mailto link: the subject line is the version line, " — " and
// `subject`; the body is `extraText` and a blank line (or the blank line
// alone), then the build and platform footer. Subject and body keep only
// unreserved characters, so "&", "=" or "+" in a text cannot cut the link
// short or add fields to it. None when no valid link comes out.
std::optional<QUrl> supportMailURL(const QString& subject, const QString& extraText,
                                   const SupportMailContext& context = SupportMailContext::current());

// Hand the mail to the desktop's mail program (through UrlOpener); nothing
// is sent by us. GUI thread.
void openSupportMail(const QString& extraText);
void openFeatureRequestMail();

// The contact-support alert's three ways out.
enum class ContactSupportChoice { saveLogAndWrite, justWrite, cancel };
// Save Log & Write asks where to save the diagnostics report and reveals
// it; the mail opens either way, with the line that asks for the file only
// when one was written.
void handleContactSupportChoice(ContactSupportChoice choice,
                                DiagnosticLogger* logger = nullptr /* DiagnosticLogger::shared() */);

// `address` as a review page when it is a valid https address; none
// otherwise. Without an argument, the build's TAVLO_REVIEW_URL.
std::optional<QUrl> reviewPageURL(const QString& address);
std::optional<QUrl> reviewPageURL();
// Opens the review page, and nothing when there is none. Only ever called
// from the user's own click.
void openAppStoreReview();

}  // namespace tavlo
