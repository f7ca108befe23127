/*
 * Builds one release section as a card and recolours it when the light or dark preference changes.
 * The static helpers key heading text and accent on the same lower-cased title, so a kind added to
 * one belongs in the other as well. The constructor lays out the heading and the entries, then
 * ends in applyColors(), which setDark() later runs again over the same widgets. That second pass
 * finds the bullets through bullets_ and the paragraph labels through their object name, so both
 * have to be registered while the card is built.
 */
#include "whatsnew/views/ReleaseSectionView.h"

#include "kit/SymbolIcons.h"
#include "kit/SystemColors.h"
#include "kit/TightAttributedLabel.h"
#include "kit/UiFont.h"
#include "settings/LocalizedText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavlo {

namespace {

constexpr int kSectionSymbolPixels = 16;
constexpr int kBulletPixels = 6;
// As wide as the heading's symbol column, so bullets sit under the symbol. With the row spacing of
// 8 a title starts at 16 + 8 = 24, which is also kParagraphLeading, so titles and paragraphs share
// one left edge.
constexpr int kBulletColumn = 16;
constexpr int kBulletLift = 2;

// The dot of an entry: drawn so that its foot lies kBulletLift above the
// baseline of the title's first line.
class ReleaseBullet final : public QWidget {
public:
    ReleaseBullet(const QFont& titleFont, QWidget* parent) : QWidget(parent), metrics_(titleFont)
    {
        // One title line high: aligned to the top of the row, the dot stays beside the first line
        // when the title wraps.
        setFixedSize(kBulletColumn, metrics_.height());
        setAccessibleName({});
    }
    void setColor(const QColor& color)
    {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The dot is 6 × 0.8 = 4.8 pixels across and is centred in the column at x = (16 − 4.8) /
        // 2 = 5.6. With an ascent of 12 its foot lies at y = 10 and its top at 5.2.
        const qreal diameter = kBulletPixels * 0.8;
        const qreal foot = metrics_.ascent() - kBulletLift;
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF((width() - diameter) / 2, foot - diameter, diameter, diameter));
    }

private:
    QFontMetrics metrics_;
    QColor color_;
};

QColor srgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

}  // namespace

// Compares the whole title, ignoring case: "Bug Fixes" becomes the localized "Fixes", while "Fixes
// for Linux" matches no kind and comes back as written.
QString ReleaseSectionView::displayTitle(const QString& title)
{
    const QString lowered = title.toLower();
    if (lowered == QLatin1String("new") || lowered == QLatin1String("new features"))
        return localizedText(QStringLiteral("whatsnew.section.new"), QStringLiteral("New"));
    if (lowered == QLatin1String("improvements") || lowered == QLatin1String("enhancements"))
        return localizedText(QStringLiteral("whatsnew.section.improvements"), QStringLiteral("Improvements"));
    if (lowered == QLatin1String("fixes") || lowered == QLatin1String("bug fixes"))
        return localizedText(QStringLiteral("whatsnew.section.fixes"), QStringLiteral("Fixes"));
    if (lowered == QLatin1String("changes"))
        return localizedText(QStringLiteral("whatsnew.section.changes"), QStringLiteral("Changes"));
    if (lowered == QLatin1String("removed") || lowered == QLatin1String("deprecated"))
        return localizedText(QStringLiteral("whatsnew.section.removed"), QStringLiteral("Removed"));
    if (lowered == QLatin1String("security"))
        return localizedText(QStringLiteral("whatsnew.section.security"), QStringLiteral("Security"));
    if (lowered == QLatin1String("performance"))
        return localizedText(QStringLiteral("whatsnew.section.performance"), QStringLiteral("Performance"));
    return title;
}

// Expects the raw section title, not the result of displayTitle(), because a translated heading
// would match none of these English words. Yellow, mint and cyan come from the system colours in
// dark mode and are replaced by fixed, deeper shades in light mode; green, orange and red take the
// system colour for either mode. So "Performance" gives cyan when dark and (0, 0.5, 0.6) when
// light.
QColor ReleaseSectionView::accentColor(const QString& title, bool dark, const QPalette& palette)
{
    using SystemColors::Name;
    const QString lowered = title.toLower();
    if (lowered == QLatin1String("new") || lowered == QLatin1String("new features")
        || lowered == QLatin1String("security"))
        return dark ? SystemColors::color(Name::yellow, true) : srgb(0.72, 0.52, 0.04);
    if (lowered == QLatin1String("improvements") || lowered == QLatin1String("enhancements"))
        return dark ? SystemColors::color(Name::mint, true) : srgb(0, 0.55, 0.45);
    if (lowered == QLatin1String("fixes") || lowered == QLatin1String("bug fixes"))
        return SystemColors::color(Name::green, dark);
    if (lowered == QLatin1String("changes"))
        return SystemColors::color(Name::orange, dark);
    if (lowered == QLatin1String("removed") || lowered == QLatin1String("deprecated"))
        return SystemColors::color(Name::red, dark);
    if (lowered == QLatin1String("performance"))
        return dark ? SystemColors::color(Name::cyan, true) : srgb(0, 0.5, 0.6);
    return palette.color(QPalette::PlaceholderText);
}

// "a\n\n\n\nb" gives "a", "" and "b", and an empty description gives one empty piece, so an entry
// that has a description gets at least one label.
QStringList ReleaseSectionView::paragraphs(const QString& description)
{
    return description.split(QStringLiteral("\n\n"), Qt::KeepEmptyParts);
}

ReleaseSectionView::ReleaseSectionView(ReleaseSection section, bool dark,
                                       const WhatsNewMediaButtonFactory& mediaButtons, QWidget* parent)
    : QWidget(parent), section_(std::move(section)), dark_(dark)
{
    setObjectName(QStringLiteral("whatsnew.section"));
    // Needed before the entries are built, since the media buttons and paragraph labels below are
    // handed this accent.
    accent_ = accentColor(section_.title, dark_, palette());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kHeadingSpacing);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    symbol_ = new QLabel(this);
    symbol_->setObjectName(QStringLiteral("whatsnew.section.symbol"));
    symbol_->setFixedWidth(kSectionSymbolPixels);
    symbol_->setAlignment(Qt::AlignCenter);
    auto* headingText = new QLabel(displayTitle(section_.title), this);
    headingText->setObjectName(QStringLiteral("whatsnew.section.heading"));
    headingText->setFont(UiFont::system(15, QFont::DemiBold));
    heading->addWidget(symbol_);
    heading->addWidget(headingText, 1);
    column->addLayout(heading);

    auto* entries = new QVBoxLayout;
    entries->setSpacing(0);
    const QFont titleFont = UiFont::style(UiFont::Style::headline);
    for (qsizetype i = 0; i < section_.items.size(); ++i) {
        const ReleaseItem& item = section_.items[i];
        auto* entry = new QWidget(this);
        entry->setObjectName(QStringLiteral("whatsnew.entry"));
        auto* entryColumn = new QVBoxLayout(entry);
        const bool last = i == section_.items.size() - 1;
        // The gap belongs to the entry above it, and the last entry has none because the card's
        // own padding follows. Three entries with, without and with a description get 18, 10 and
        // 0.
        const int below = last ? 0 : (item.descriptionValue ? kBelowWithDescription : kBelowWithoutDescription);
        entryColumn->setContentsMargins(0, 0, 0, below);
        entryColumn->setSpacing(kParagraphSpacing);

        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        auto* bullet = new ReleaseBullet(titleFont, entry);
        bullet->setObjectName(QStringLiteral("whatsnew.entry.bullet"));
        auto* title = new QLabel(item.title(), entry);
        title->setObjectName(QStringLiteral("whatsnew.entry.title"));
        title->setFont(titleFont);
        title->setWordWrap(true);
        // Keeps markup characters in a title visible as text instead of having the label interpret
        // them.
        title->setTextFormat(Qt::PlainText);
        // Stored as plain QWidget pointers because the bullet class is local to this source file;
        // applyColors() casts them back, so nothing but a ReleaseBullet may be appended.
        bullets_.append(bullet);
        titleRow->addWidget(bullet, 0, Qt::AlignTop);
        titleRow->addWidget(title, 1, Qt::AlignTop);
        // Two ways to end up without a button: the factory itself may be empty, and calling an
        // empty std::function throws, or it may return null for this media. A returned button is
        // parented to the entry, which then owns it.
        if (item.media && mediaButtons) {
            if (QWidget* button = mediaButtons(*item.media, accent_)) {
                button->setParent(entry);
                titleRow->addWidget(button, 0, Qt::AlignTop);
            }
        }
        entryColumn->addLayout(titleRow);

        if (item.descriptionValue) {
            auto* text = new QVBoxLayout;
            text->setContentsMargins(kParagraphLeading, 0, kParagraphTrailing, 0);
            text->setSpacing(kParagraphSpacing);
            for (const QString& paragraph : paragraphs(item.descriptionValue->resolvedText())) {
                auto* label =
                    new TightAttributedLabel(paragraph, 1.35, 12, QFont::Normal, palette().color(QPalette::Text),
                                             palette().color(QPalette::Link), accent_, entry);
                // applyColors() looks the labels up by this name; a label named differently would
                // keep its first colours.
                label->setObjectName(QStringLiteral("whatsnew.entry.paragraph"));
                text->addWidget(label);
            }
            entryColumn->addLayout(text);
        }
        entries->addWidget(entry);
    }
    column->addLayout(entries);
    // Has to come last: it gives the symbol its pixmap and the bullets their colour, and it needs
    // symbol_, bullets_ and the labels to exist.
    applyColors();
}

// An unchanged value returns early, which saves rendering the symbol again and repainting the
// card.
void ReleaseSectionView::setDark(bool dark)
{
    if (dark == dark_)
        return;
    dark_ = dark;
    applyColors();
}

// Derives the accent from section_.title and dark_ again and passes it on to the symbol, bullets
// and paragraphs, so those two fields are the source and accent_ is a cached result.
void ReleaseSectionView::applyColors()
{
    accent_ = accentColor(section_.title, dark_, palette());
    const qreal dpr = devicePixelRatioF();
    symbol_->setPixmap(
        SymbolIcons::pixmap(section_.symbolName(), kSectionSymbolPixels, SymbolWeight::regular, accent_, dpr));
    QColor bulletColor = accent_;
    bulletColor.setAlphaF(0.85f);
    for (QWidget* bullet : bullets_)
        static_cast<ReleaseBullet*>(bullet)->setColor(bulletColor);
    // The labels are children of the entry widgets, not of the card; findChildren() reaches them
    // because it searches recursively by default.
    for (auto* label : findChildren<TightAttributedLabel*>(QStringLiteral("whatsnew.entry.paragraph")))
        label->setColors(palette().color(QPalette::Text), palette().color(QPalette::Link), accent_);
    update();
}

void ReleaseSectionView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 5% wash of the text colour suits both modes: black text darkens a white window to about
    // 242 of 255, and light text brightens a dark one.
    QColor fill = palette().color(QPalette::Text);
    fill.setAlphaF(0.05f);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(card, fill);
}

}  // namespace tavlo
