/*
 * Builds a page's header and keeps the page's content centred in the room beneath it. The
 * constructor puts the header and an empty slot in a column layout, while the content is a sibling
 * of the slot outside that layout. The slot's geometry therefore only measures the free room, and
 * placeContent positions the content from it. An event filter on both widgets calls placeContent
 * again when the room or the content's wishes change. Without a title the header pointers stay
 * null and the slot gets the whole column.
 */
#include "onboarding/views/OnboardingScreenChrome.h"

#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/UiFont.h"
#include "settings/ThemeStyle.h"

#include <QEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace tavlo {
namespace {

constexpr int kHeaderSpacing = 8;
constexpr int kTitlePx = 28;
constexpr int kSubtitlePx = 17;
constexpr qreal kSubtitleLineSpacing = 2;

// The title and subtitle read as one heading.
class ChromeHeader final : public QWidget, public AccessibleControl {
public:
    ChromeHeader(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {}
    QAccessible::Role accessibleRole() const override { return QAccessible::Heading; }
    QString accessibleText() const override { return text_; }
    // A leaf, since its own text already holds what the title and subtitle beneath it say.
    bool accessibleLeaf() const override { return true; }

private:
    QString text_;
};

}  // namespace

OnboardingScreenChrome::Params OnboardingScreenChrome::pageParams(QString title, std::optional<QString> subtitle,
                                                                  std::optional<QString> accentPhrase)
{
    Params params;
    params.title = std::move(title);
    params.subtitle = std::move(subtitle);
    params.subtitleColor = [] { return kit::colors().textUntyped; };
    params.accentPhrase = std::move(accentPhrase);
    params.accentColor = [] { return onboardingAccentColor(); };
    return params;
}

OnboardingScreenChrome::TitleParts OnboardingScreenChrome::splitTitle(const QString& title,
                                                                      const std::optional<QString>& phrase)
{
    // With no phrase, or one that does not occur, the whole title lands in the first part. An
    // empty phrase is caught here because indexOf would find it at position 0.
    if (!phrase || phrase->isEmpty())
        return {title, {}, {}};
    const qsizetype at = title.indexOf(*phrase, 0, Qt::CaseSensitive);
    if (at < 0)
        return {title, {}, {}};
    // For "Learn to type fast" and the phrase "type", at is 9 and the parts are "Learn to ",
    // "type" and " fast". Spaces stay with the plain parts, so joining the three gives the title
    // back.
    return {title.left(at), *phrase, title.mid(at + phrase->size())};
}

OnboardingScreenChrome::OnboardingScreenChrome(Params params, QWidget* content, QWidget* parent) : QWidget(parent)
{
    kit::ensureInstalled();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kSideMargin, params.topPadding, kSideMargin, kBottomMargin);
    column->setSpacing(params.contentSpacing);

    if (params.showsTitle) {
        QString spoken = params.title;
        if (params.subtitle)
            spoken += QStringLiteral(", ") + *params.subtitle;
        header_ = new ChromeHeader(spoken, this);
        auto* stack = new QVBoxLayout(header_);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(kHeaderSpacing);

        const QFont titleFont = UiFont::system(kTitlePx, QFont::DemiBold);
        const TitleParts parts = splitTitle(params.title, params.accentPhrase);
        const auto plain = [] { return kit::colors().textUntyped; };
        QList<KitText::Run> runs;
        // Plain runs: the text never goes through markup, so "<" or "&" in a
        // translation shows as written.
        if (!parts.before.isEmpty())
            runs.append({parts.before, titleFont, plain});
        if (!parts.accent.isEmpty()) {
            // A missing colour function falls back to the plain text colour, so the run always has
            // something to call.
            auto accent = params.accentColor ? params.accentColor : std::function<QColor()>(plain);
            runs.append({parts.accent, titleFont, accent});
        }
        if (!parts.after.isEmpty())
            runs.append({parts.after, titleFont, plain});
        title_ = new KitText(runs, QAccessible::StaticText, Qt::AlignHCenter, header_);
        stack->addWidget(title_);

        if (params.subtitle) {
            auto color = params.subtitleColor ? params.subtitleColor : std::function<QColor()>(plain);
            subtitle_ = new KitText({{*params.subtitle, UiFont::system(kSubtitlePx), color}}, QAccessible::StaticText,
                                    Qt::AlignHCenter, header_);
            subtitle_->setExtraLineSpacing(kSubtitleLineSpacing);
            subtitle_->setMaximumWidth(kSubtitleMaxWidth);
            // The alignment lets the subtitle take its own width, up to the maximum, and centres
            // it instead of stretching it across the column.
            stack->addWidget(subtitle_, 0, Qt::AlignHCenter);
        }
        column->addWidget(header_);
    }

    // The layout keeps the room; the content is placed in it by hand, so a
    // negative inset may lift it over the header instead of being clipped.
    slot_ = new QWidget(this);
    // The slot draws nothing and holds no children; it must not take clicks meant for what lies
    // around it.
    slot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(slot_, 1);
    slot_->installEventFilter(this);
    contentTopInset_ = params.contentTopInset;
    content_ = content ? content : new QWidget;
    content_->setParent(this);
    content_->installEventFilter(this);
    // Above the header in stacking order, so content lifted by a negative inset is drawn over it.
    content_->raise();
}

bool OnboardingScreenChrome::eventFilter(QObject* watched, QEvent* event)
{
    // The content is in no layout, so its LayoutRequest is the sign that its preferred height may
    // have changed. The slot already has its new geometry when its Resize or Move arrives. The
    // events are not consumed.
    if ((watched == slot_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        || (watched == content_ && event->type() == QEvent::LayoutRequest))
        placeContent();
    return QWidget::eventFilter(watched, event);
}

void OnboardingScreenChrome::placeContent()
{
    const QRect room = slot_->geometry();
    const int width = std::min(room.width(), content_->maximumWidth());
    int height = content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
    // Applied by hand because no layout enforces the content's limits. Content taller than the
    // room overflows equally above and below when the inset is 0.
    height = std::clamp(height, content_->minimumHeight(), content_->maximumHeight());
    const int inset = contentTopInset_;
    // The inset counts as part of the centred block, so the net shift is half of it. With a room
    // starting at 200 and 400 high, content 300 high and an inset of -40, top is 200 + 70 - 40 =
    // 230, against 250 without the inset.
    const int top = room.top() + (room.height() - (height + inset)) / 2 + inset;
    content_->setGeometry(room.left() + (room.width() - width) / 2, top, width, height);
}

}  // namespace tavlo
