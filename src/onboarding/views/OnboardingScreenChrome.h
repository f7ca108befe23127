#pragma once

#include "kit/KitAccessibility.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

namespace tavlo {

class KitText;

// The frame of every tour page: a centred header (a large title with one
// phrase in an accent colour, an optional subtitle) above the page's own
// content. The content is laid out at its own height (height for width
// when it has one) and centred in the room below the header. Colours are
// asked for at every paint, so a theme change recolours the page at once.
// GUI thread.
class OnboardingScreenChrome final : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString title;                    // already localized
        std::optional<QString> subtitle;  // absent: no subtitle
        bool showsTitle = true;           // false: the content alone
        int contentSpacing = 0;           // between header and content
        int topPadding = 48;              // above the header
        std::function<QColor()> subtitleColor;
        std::optional<QString> accentPhrase;  // its first occurrence is coloured
        std::function<QColor()> accentColor;
        // Shifts the content from where it is centred: negative starts it
        // higher (over the header's air), as a negative top padding would.
        int contentTopInset = 0;
    };

    // The parameters every tour page passes: title shown, spacing 0, top
    // padding 48, the theme's textUntyped and the onboarding accent.
    static Params pageParams(QString title, std::optional<QString> subtitle, std::optional<QString> accentPhrase);

    // Takes ownership of `content` (may be null: an empty body).
    OnboardingScreenChrome(Params params, QWidget* content, QWidget* parent = nullptr);

    // None when showsTitle is false.
    QWidget* header() const { return header_; }
    KitText* titleText() const { return title_; }
    KitText* subtitleText() const { return subtitle_; }
    QWidget* content() const { return content_; }

    // The title split at the first occurrence of `phrase` (case-sensitive,
    // no locale rules): before, phrase, after; the phrase part is empty when
    // it does not occur.
    struct TitleParts {
        QString before;
        QString accent;
        QString after;
    };
    static TitleParts splitTitle(const QString& title, const std::optional<QString>& phrase);

    static constexpr int kSideMargin = 32;
    static constexpr int kBottomMargin = 16;
    static constexpr int kSubtitleMaxWidth = 560;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeContent();

    int contentTopInset_ = 0;
    QWidget* slot_ = nullptr;
    QWidget* header_ = nullptr;
    KitText* title_ = nullptr;
    KitText* subtitle_ = nullptr;
    QWidget* content_ = nullptr;
};

}  // namespace tavlo
