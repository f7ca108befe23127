#pragma once

#include "app/AboutConfig.h"
#include "platform/BundleInfo.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace tavlo {

// The About panel's content: the icon with the made-in caption and the
// web and e-mail buttons on the left; the name (one line, widening the
// panel), the version, the author and the privacy and terms links on the
// right. The texts it looks up itself follow the interface language; the
// configuration's texts stay as given.
class AboutView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 334;

    // `bundleInfo` gives the version and build (BundleInfo::main()).
    explicit AboutView(AboutConfig config, QWidget* parent = nullptr,
                       const QVariantMap& bundleInfo = BundleInfo::main());
    const AboutConfig& config() const { return config_; }

private:
    AboutConfig config_;
};

// The one About panel of the process: built and centred on the first show,
// kept when closed; each later show puts the new configuration in, refits
// the panel in place and brings it forward. GUI thread.
class AboutWindowController final : public QObject {
    Q_OBJECT
public:
    static AboutWindowController& shared();

    void show(const AboutConfig& config = AboutConfig());
    // The panel once built.
    QDialog* window() const { return window_; }
    // The view on show now.
    AboutView* view() const;

private:
    void refit();

    QPointer<QDialog> window_;
};

}  // namespace tavlo
