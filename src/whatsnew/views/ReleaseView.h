#pragma once

#include "whatsnew/views/ReleaseSectionView.h"

#include <QWidget>

namespace tavlo {

// One release: "About <version> update", then a card for each section
// that keeps an entry visible in the interface language. A release whose
// sections all vanish shows its title alone. GUI thread.
class ReleaseView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 16;

    ReleaseView(const Release& release, bool dark, const WhatsNewMediaButtonFactory& mediaButtons,
                QWidget* parent = nullptr);

    QList<ReleaseSectionView*> sections() const { return sections_; }

private:
    QList<ReleaseSectionView*> sections_;
};

}  // namespace tavlo
