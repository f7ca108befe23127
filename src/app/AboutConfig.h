#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace tavlo {

// What the About panel shows; every field can be replaced by the caller.
// The default one is built from the bundle readers and the build's
// configuration, its two credit lines looked up once, in the interface
// language in force when it is built.
struct AboutConfig {
    QString appName;                 // BundleInfo::appName()
    QString author;                  // "By <author>"
    QString madeInLabel;             // "Made in <flag>"; empty: hidden
    std::optional<QUrl> websiteURL;  // none: no web-page button
    QString supportEmail;            // empty: no e-mail button
    std::optional<QUrl> privacyURL;  // none: no privacy link
    std::optional<QUrl> termsURL;    // none: no terms link

    AboutConfig();

    // A configured page: a valid http(s) address, else none.
    static std::optional<QUrl> page(const QString& address);
};

}  // namespace tavlo
