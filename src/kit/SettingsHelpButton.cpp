/*
 * Shows an information symbol that toggles a popover with a headline and a message. activate()
 * flips the open state held by popover_, which calls makeContent() at each opening through the
 * factory given to it in the constructor. The button keeps no open flag of its own: isPresented()
 * asks popover_, and openChanged brings a repaint whichever way the state changed.
 */
#include "kit/SettingsHelpButton.h"

#include "kit/SolidPopoverButton.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace tavlo {
namespace {

// The popover's headline: read as a heading by assistive technologies.
class HeadingLabel final : public QLabel, public AccessibleControl {
public:
    using QLabel::QLabel;
    QAccessible::Role accessibleRole() const override { return QAccessible::Heading; }
    QString accessibleText() const override { return text(); }
};

// Fixes both sides of the label, so the font, wrapping and text must be in place before anything
// is measured.
QLabel* wrappedLabel(QLabel* label, const QFont& font, int maxWidth)
{
    label->setFont(font);
    label->setWordWrap(true);
    // Plain text keeps characters such as < in a text from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // As wide as the text on one line, wrapped beyond the limit.
    const int natural = QFontMetrics(font).horizontalAdvance(label->text()) + 1;
    // With a limit of 228, a text 99 pixels wide gives 100 and stays on one line; one 300 pixels
    // wide gives 228 and wraps.
    const int width = std::min(natural, maxWidth);
    label->setFixedWidth(width);
    label->setFixedHeight(label->heightForWidth(width));
    return label;
}

}  // namespace

SettingsHelpButton::SettingsHelpButton(LocalizedKey title, LocalizedKey message, QWidget* parent)
    : SettingsSymbolButton(symbol("info.circle"), kSymbolSize, parent), title_(title), message_(message)
{
    // The button is both anchor and QObject parent, so the popover's controller goes away with it.
    // The false turns off content size tracking.
    popover_ = new SolidPopoverButton(
        this, ArrowEdge::bottom, false, [this] { return makeContent(); }, this);
    popover_->setPopoverPalette(PopoverPalette::application);
    connect(popover_, &SolidPopoverButton::openChanged, this, [this] { update(); });
    setCursor(Qt::ArrowCursor);
}

bool SettingsHelpButton::isPresented() const
{
    return popover_->isOpen();
}

QString SettingsHelpButton::accessibleText() const
{
    return localizedText(QStringLiteral("settings.help.a11yLabel"), QStringLiteral("Help"));
}

void SettingsHelpButton::activate()
{
    popover_->setOpen(!popover_->isOpen());
}

bool SettingsHelpButton::event(QEvent* event)
{
    // The tooltip and the description follow the interface language.
    if (event->type() == QEvent::ToolTip || event->type() == QEvent::Polish
        || event->type() == QEvent::LanguageChange) {
        // Polish comes before the first show, and a ToolTip event is handled here before the base
        // class sees it, so the tip that appears is already current.
        setToolTip(localizedText(QStringLiteral("settings.help.tooltip"), QStringLiteral("Help")));
        setAccessibleDescription(localizedText(QStringLiteral("settings.help.a11yHint"),
                                               QStringLiteral("Shows a popover with additional information")));
    }
    return SettingsSymbolButton::event(event);
}

QColor SettingsHelpButton::faceColor() const
{
    return palette().color(QPalette::PlaceholderText);
}

QWidget* SettingsHelpButton::makeContent() const
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);
    // The padding on both sides comes off the limit: 260 − 2 × 16 = 228 pixels for the text.
    const int textWidth = kMaxWidth - 2 * kPadding;
    layout->addWidget(
        wrappedLabel(new HeadingLabel(title_.text(), content), UiFont::style(UiFont::Style::headline), textWidth));
    auto* message =
        wrappedLabel(new QLabel(message_.text(), content), UiFont::style(UiFont::Style::callout), textWidth);
    message->setObjectName(QStringLiteral("message"));
    layout->addWidget(message);
    content->setAccessibleName(title_.text());
    // Gives the panel its laid-out size before it is handed over.
    content->adjustSize();
    return content;
}

}  // namespace tavlo
