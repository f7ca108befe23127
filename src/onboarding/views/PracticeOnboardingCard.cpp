/*
 * Builds the Practice introduction and announces it. The constructor fills one block with the
 * title, subtitle and three rows, puts the start callback behind the action row's primary button,
 * and hands both parts to a scaffold parented to the card. The first show event then speaks the
 * title through the announcer, either the one passed in or one the card makes for itself.
 */
#include "onboarding/views/PracticeOnboardingCard.h"

#include "kit/CelebrationActionRow.h"
#include "kit/CelebrationScaffold.h"
#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "onboarding/views/IntroCardParts.h"
#include "platform/Localized.h"
#include "platform/views/WidgetAnnouncer.h"

namespace tavlo {
namespace {

constexpr qreal kPracticeCardWidth = 640;
constexpr qreal kPracticeCardSpacing = 28;

// One lookup serves both the header and the announcement, so the spoken title matches the one on
// the card.
QString practiceIntroTitle()
{
    return localized(QStringLiteral("practice.intro.title"), QStringLiteral("Welcome to Practice"));
}

}  // namespace

IntroRow PracticeOnboardingCard::contentRow()
{
    return {symbol("character.book.closed.fill"),
            localized(QStringLiteral("practice.intro.content.title"), QStringLiteral("Choose your content")),
            localized(QStringLiteral("practice.intro.content.body"),
                      QStringLiteral("Pick a language, layout and word set in the top bar \u2014 from the 200 to "
                                     "the 10,000 most common words (5,000 in some languages)."))};
}

PracticeOnboardingCard::PracticeOnboardingCard(std::function<void()> onStart, Announcer* announcer, QWidget* parent)
    : QWidget(parent), announcer_(announcer)
{
    kit::ensureInstalled();
    // The card itself takes no focus by Tab or click; its children keep their own policies.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // announcer_ never owns: it points either at the caller's object, which must live at least
    // until the first show, or at ownAnnouncer_, which goes with the card.
    if (!announcer_) {
        ownAnnouncer_ = std::make_unique<WidgetAnnouncer>(this);
        announcer_ = ownAnnouncer_.get();
    }

    block_ = new QWidget;
    // Whatever the language: short texts leave more room around the rows,
    // long ones do not grow the card.
    block_->setMinimumHeight(kBlockHeight);
    block_->setMaximumHeight(kBlockHeight);
    layOutIntroPage(
        block_, practiceIntroTitle(),
        localized(
            QStringLiteral("practice.intro.subtitle"),
            QStringLiteral("Free typing on the words, languages and settings\nyou choose \u2014 at your own pace.")),
        {contentRow(),
         {symbol("slider.horizontal.3"),
          localized(QStringLiteral("practice.intro.tune.title"), QStringLiteral("Tune the challenge")),
          localized(QStringLiteral("practice.intro.tune.body"),
                    QStringLiteral("Mix in numbers, capitals and punctuation, or let Smart Drill swap in words "
                                   "built from your weakest keys."))},
         {symbol("timer"),
          localized(QStringLiteral("practice.intro.timer.title"), QStringLiteral("Type against the clock")),
          localized(QStringLiteral("practice.intro.timer.body"),
                    QStringLiteral("Choose a 15, 30, 60 or 120-second run. Each result breaks down your speed, "
                                   "accuracy and consistency."))}},
        practiceIntroAccent());

    CelebrationActions row;
    row.primaryTitle = localized(QStringLiteral("onboarding.path.startPractice"), QStringLiteral("Start Practice"));
    // The callback is moved into the row and the card keeps no copy, so nothing else here can
    // start Practice.
    row.onPrimary = std::move(onStart);
    actions_ = new CelebrationActionRow(std::move(row));
    scaffold_ = new CelebrationScaffold(kPracticeCardWidth, kPracticeCardSpacing, CardTransition::opacity(), block_,
                                        actions_, this);
}

// Defined here because the header only forward-declares Announcer, and the unique_ptr needs the
// complete type to delete it.
PracticeOnboardingCard::~PracticeOnboardingCard() = default;

void PracticeOnboardingCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt shows again after a minimise; the card announces itself once.
    if (appeared_)
        return;
    // Set before announcing, so a show event arriving during the call would not speak the title
    // twice.
    appeared_ = true;
    announcer_->announce(practiceIntroTitle());
}

}  // namespace tavlo
