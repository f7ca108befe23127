/*
 * Fills the About panel's fields from the bundle's name and the build's configured strings. Web
 * addresses pass through page(), which turns those that are not full http(s) addresses into none;
 * an empty author name gets a stock credit, and an empty flag leaves its label empty.
 */
#include "app/AboutConfig.h"

#include "AppConfig.h"
#include "platform/BundleInfo.h"
#include "platform/LocalizedFormat.h"

namespace tavlo {

AboutConfig::AboutConfig()
    : appName(BundleInfo::appName()),
      websiteURL(page(QString::fromUtf8(AppConfig::websiteURL))),
      supportEmail(QString::fromUtf8(AppConfig::supportEmail)),
      privacyURL(page(QString::fromUtf8(AppConfig::privacyURL))),
      termsURL(page(QString::fromUtf8(AppConfig::termsURL)))
{
    const QString name = QString::fromUtf8(AppConfig::authorName);
    author = localizedFormat("about.author", "By %@",
                             {name.isEmpty() ? localized("about.author.default", "the Tavlo developers") : name});
    const QString flag = QString::fromUtf8(AppConfig::madeInFlag);
    if (!flag.isEmpty())
        madeInLabel = localizedFormat("about.madeIn", "Made in %@", {flag});
}

std::optional<QUrl> AboutConfig::page(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // Strict parsing still accepts relative addresses: "about.html" is valid but has neither
    // scheme nor host.
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return std::nullopt;
    return url;
}

}  // namespace tavlo
