#pragma once

#include "whatsnew/ReleaseNotes.h"

#include <optional>

namespace tavlo {

// The source of the release notes the coordinator shows.
class WhatsNewServiceProtocol {
public:
    virtual ~WhatsNewServiceProtocol() = default;
    // The release-notes document; none when the source has none.
    virtual std::optional<WhatsNewData> loadWhatsNewData() = 0;
};

// The notes built into the application, built once on the first load and
// kept for the process, so entry ids stay the same. Reads no file and no
// network. GUI thread only.
class DefaultWhatsNewService final : public WhatsNewServiceProtocol {
public:
    std::optional<WhatsNewData> loadWhatsNewData() override;

    // A freshly built list of the built-in releases, newest first; new
    // entry ids on every call.
    static QList<Release> embeddedReleases();

private:
    std::optional<WhatsNewData> cachedData_;
};

}  // namespace tavlo
