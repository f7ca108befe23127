#pragma once

#include "whatsnew/ReleaseNotes.h"

#include <QColor>
#include <QPalette>
#include <QWidget>
#include <functional>

class QLabel;

namespace tavlo {

// Builds the button that ends the title row of an entry with media; none
// (the default) shows no button. Set by the media preview.
using WhatsNewMediaButtonFactory = std::function<QWidget*(const ReleaseMedia& media, const QColor& tint)>;

// One section of a release as a card: the heading row (symbol in the
// section's accent, heading) and the entries, each with its bullet, title,
// optional media button and description paragraphs. It is given only the
// entries visible in the interface language. The accents follow the
// desktop's light or dark preference. GUI thread.
class ReleaseSectionView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 14;
    static constexpr int kRadius = 10;
    static constexpr int kHeadingSpacing = 10;
    static constexpr int kBelowWithDescription = 18;
    static constexpr int kBelowWithoutDescription = 10;
    static constexpr int kParagraphSpacing = 6;
    static constexpr int kParagraphLeading = 24;
    static constexpr int kParagraphTrailing = 4;

    ReleaseSectionView(ReleaseSection section, bool dark, const WhatsNewMediaButtonFactory& mediaButtons,
                       QWidget* parent = nullptr);

    // The localized heading of a known kind; any other title unchanged.
    static QString displayTitle(const QString& title);
    // The accent of the title's kind; the palette's secondary colour for
    // any other title.
    static QColor accentColor(const QString& title, bool dark, const QPalette& palette);
    // Paragraphs of a description: split at every blank line, empty pieces
    // kept.
    static QStringList paragraphs(const QString& description);

    const ReleaseSection& section() const { return section_; }
    QColor accent() const { return accent_; }
    void setDark(bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColors();

    ReleaseSection section_;
    bool dark_;
    QColor accent_;
    QLabel* symbol_ = nullptr;
    QList<QWidget*> bullets_;
};

}  // namespace tavlo
