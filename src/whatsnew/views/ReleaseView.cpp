/*
 * Stacks the title of one release above its section cards. The constructor does all the work: it
 * filters the items of a section by language, then hands the remaining ones to a
 * ReleaseSectionView. Visibility is decided at that moment, so a later language change needs a new
 * view.
 */
#include "whatsnew/views/ReleaseView.h"

#include "kit/UiFont.h"
#include "platform/LocalizedFormat.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavlo {

ReleaseView::ReleaseView(const Release& release, bool dark, const WhatsNewMediaButtonFactory& mediaButtons,
                         QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("whatsnew.release"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    // The version only: the release's own title, date and build are not shown.
    auto* title = new QLabel(localizedFormat(QStringLiteral("whatsnew.release.title.format"),
                                             QStringLiteral("About %@ update"), {release.version}),
                             this);
    title->setObjectName(QStringLiteral("whatsnew.release.title"));
    title->setFont(UiFont::system(17, QFont::Bold));
    title->setTextFormat(Qt::PlainText);
    column->addWidget(title);
    for (const ReleaseSection& section : release.sections) {
        // The raw title goes along because the card derives both heading and accent from it.
        ReleaseSection visible{section.title, {}};
        for (const ReleaseItem& item : section.items) {
            if (item.isVisibleInCurrentLanguage())
                visible.items.append(item);
        }
        // A skipped section adds nothing to sections_, so indexes there need not match those in
        // release.sections.
        if (visible.items.isEmpty())
            continue;
        auto* card = new ReleaseSectionView(std::move(visible), dark, mediaButtons, this);
        sections_.append(card);
        column->addWidget(card);
    }
}

}  // namespace tavlo
