/*
 * Turns a symbol button into the toggle of a help popover and builds what the popover shows. The
 * constructor hands the popover a callback to makeContent, which looks up the localized texts,
 * sizes each label through exportHelpText and returns a finished widget. Whether the help is open
 * is asked of the popover each time; the button keeps no flag of its own.
 */
#include "backup/views/ExportHelpPopoverButton.h"

#include "kit/KitAccessibility.h"
#include "kit/SolidPopoverButton.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "settings/LocalizedText.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavlo {

namespace {

// Fixes the label to the size its text needs. The text must already be set, and font, wrapping and
// format come first because the measured width and height depend on them. Text 100 px wide gives a
// label of 101 px on one line; text 400 px wide is capped at 260 px and wraps, and heightForWidth
// then gives the height of the wrapped lines.
QLabel* exportHelpText(QLabel* label, const QFont& font)
{
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int natural = QFontMetrics(font).horizontalAdvance(label->text()) + 1;
    const int width = std::min(natural, ExportHelpPopoverButton::kTextWidth);
    label->setFixedWidth(width);
    label->setFixedHeight(label->heightForWidth(width));
    return label;
}

}  // namespace

ExportHelpPopoverButton::ExportHelpPopoverButton(QWidget* parent)
    : SettingsSymbolButton(symbol("questionmark.circle"), kSymbolSize, parent)
{
    popover_ = new SolidPopoverButton(
        this, ArrowEdge::bottom, false, [this] { return makeContent(); }, this);
    popover_->setPopoverPalette(PopoverPalette::application);
    // Listening to the popover also catches a close that did not come from activate.
    connect(popover_, &SolidPopoverButton::openChanged, this, [this] { update(); });
    setCursor(Qt::ArrowCursor);
}

bool ExportHelpPopoverButton::isPresented() const
{
    return popover_->isOpen();
}

QString ExportHelpPopoverButton::accessibleText() const
{
    return localizedText(QStringLiteral("statsExport.helpButton.a11y"), QStringLiteral("About stats export"));
}

void ExportHelpPopoverButton::activate()
{
    popover_->setOpen(!popover_->isOpen());
}

QColor ExportHelpPopoverButton::faceColor() const
{
    return palette().color(QPalette::PlaceholderText);
}

// The returned widget has no parent, so the caller must take ownership. With the text capped at
// 260 px and 16 px of padding on both sides, it is at most 292 px wide.
QWidget* ExportHelpPopoverButton::makeContent() const
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSectionSpacing);
    const QString sections[][2] = {
        {localizedText(QStringLiteral("statsExport.helpPopover.why.title"), QStringLiteral("Why export?")),
         localizedText(QStringLiteral("statsExport.helpPopover.why.body"),
                       QStringLiteral("Keep a training log, or analyze your progress in another tool — for example, "
                                      "find your weakest keys and build your next custom practice text from "
                                      "them."))},
        {localizedText(QStringLiteral("statsExport.helpPopover.fields.title"), QStringLiteral("What's in the file")),
         localizedText(QStringLiteral("statsExport.helpPopover.fields.body"),
                       QStringLiteral("Per session: date, word set or stage, language, layout, WPM, raw WPM, CPM, "
                                      "accuracy %, consistency %, typos, duration, stars.\n\nPer key (every key "
                                      "with data, space included): times typed, errors, accuracy %, average time "
                                      "in milliseconds — plus “shift” and “option” rows that aggregate the "
                                      "characters typed with that modifier layer."))},
    };
    for (const auto& section : sections) {
        auto* column = new QVBoxLayout;
        column->setSpacing(kTitleSpacing);
        // The labels get content as their parent explicitly, since the column belongs to no widget
        // until addLayout below.
        column->addWidget(
            exportHelpText(new ExportHelpHeading(section[0], content), UiFont::style(UiFont::Style::headline)));
        column->addWidget(exportHelpText(new QLabel(section[1], content), UiFont::style(UiFont::Style::body)));
        layout->addLayout(column);
    }
    content->setAccessibleName(accessibleText());
    // The size is settled here, so a caller can read it before the widget is shown.
    content->adjustSize();
    return content;
}

}  // namespace tavlo
