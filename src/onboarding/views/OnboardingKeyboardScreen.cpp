/*
 * Lets the user choose a language, a layout and a Return key shape, and shows the result in a live
 * preview. Control runs in a circle: a pick writes to the flow state, the state's watcher calls
 * followState, and that sets the pickers and feeds the preview's model. The circle ends there
 * because the pickers listen to activated and clicked, which Qt emits for user actions but not for
 * changes made by setCurrentIndex or setChecked. The language list has to be filled before the
 * first followState, which looks up the current language in it.
 */
#include "onboarding/views/OnboardingKeyboardScreen.h"

#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/KeyboardViewModel.h"
#include "kit/Accent.h"
#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/ThemePalette.h"
#include "kit/UiFont.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/OnboardingKeyboardMatch.h"
#include "onboarding/views/OnboardingKeyboardPreview.h"
#include "onboarding/views/OnboardingScreenChrome.h"
#include "platform/Localized.h"
#include "platform/SystemLocale.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace tavlo {
namespace {

namespace Match = OnboardingKeyboardMatch;

constexpr int kLanguageWidth = 150;
constexpr int kLayoutWidth = 200;
constexpr int kReturnKeyWidth = 116;
constexpr int kColumnSpacing = 24;
constexpr int kCaptionSpacing = 4;
constexpr int kCaptionIndent = 2;
// Has to stay equal to Qt::UserRole: refillLayouts passes the layout id as the user data of
// QComboBox::addItem, which stores it under that role, while the lookups here ask for kCodeRole.
constexpr int kCodeRole = Qt::UserRole;

// A caption above a control: 12 px in dashboardLabel at 85 %.
QWidget* captioned(const QString& caption, QWidget* control)
{
    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kCaptionSpacing);
    auto* label =
        new KitText({{caption, UiFont::system(12), [] { return kit::withAlpha(kit::colors().dashboardLabel, 0.85); }}});
    label->setContentsMargins(kCaptionIndent, 0, 0, 0);
    // The control carries the name; the caption is not read twice.
    label->setAccessibleName(QString());
    stack->addWidget(label);
    stack->addWidget(control, 0, Qt::AlignLeft);
    control->setAccessibleName(caption);
    return column;
}

QString wideHelp()
{
    return localized(QStringLiteral("onboarding.keyboard.returnKey.wideHelp"),
                     QStringLiteral("A wide, one-row Return key, as on most US keyboards (ANSI)."));
}

QString tallHelp()
{
    return localized(QStringLiteral("onboarding.keyboard.returnKey.tallHelp"),
                     QStringLiteral("A tall, two-row Return key, as on most European keyboards (ISO)."));
}

}  // namespace

// The model is created in the initialiser list because the preview built in the body takes it.
OnboardingKeyboardScreen::OnboardingKeyboardScreen(OnboardingFlowState& state, QWidget* parent)
    : QWidget(parent), state_(state), model_(new KeyboardViewModel(Scheduler::gui(), this))
{
    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    preview_ = new OnboardingKeyboardPreview(model_, body);
    stack->addWidget(preview_, 0, Qt::AlignHCenter);

    languages_ = new QComboBox;
    languages_->setFixedWidth(kLanguageWidth);
    // Installing this model type here is what makes the static_cast in fillLanguages valid.
    languages_->setModel(new QStandardItemModel(languages_));
    layouts_ = new QComboBox;
    layouts_->setFixedWidth(kLayoutWidth);
    // The lists open as windows of their own, which take the desktop's
    // palette, not the tour's; the rows are drawn as menu items, whose
    // colours come from the list itself where it sets them.
    for (QComboBox* picker : {languages_, layouts_}) {
        kit::followTheme(picker->view()->window());
        kit::followTheme(picker->view());
    }

    returnKey_ = new QWidget;
    returnKey_->setFixedWidth(kReturnKeyWidth);
    auto* segments = new QHBoxLayout(returnKey_);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    wide_ = new QPushButton(localized(QStringLiteral("onboarding.keyboard.returnKey.wide"), QStringLiteral("Wide")));
    tall_ = new QPushButton(localized(QStringLiteral("onboarding.keyboard.returnKey.tall"), QStringLiteral("Tall")));
    shapes_ = new QButtonGroup(this);
    // Checking one shape unchecks the other, and a click on the checked one leaves it checked, so
    // one shape stays chosen once followState has set the first.
    shapes_->setExclusive(true);
    for (QPushButton* button : {wide_, tall_}) {
        button->setCheckable(true);
        button->setFocusPolicy(Qt::TabFocus);
        segments->addWidget(button);
        // The style's pressed look is barely darker than the other segment:
        // the chosen shape is filled with the accent instead.
        connect(button, &QPushButton::toggled, button, [button](bool checked) {
            // Runs for followState's changes as well as for clicks, since toggled reports both.
            // The palette starts out empty, so an unchecked button sets no colours of its own and
            // goes back to the inherited ones.
            QPalette palette;
            if (checked) {
                palette.setColor(QPalette::Button, Accent::color());
                palette.setColor(QPalette::ButtonText, Qt::white);
            }
            button->setPalette(palette);
        });
    }
    shapes_->addButton(wide_);
    shapes_->addButton(tall_);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kColumnSpacing);
    // This stretch and the one after the last column share the spare width equally, which keeps
    // the three columns centred.
    row->addStretch(1);
    row->addWidget(captioned(localized(QStringLiteral("onboarding.keyboard.languageLabel"), QStringLiteral("Language")),
                             languages_),
                   0, Qt::AlignTop);
    row->addWidget(
        captioned(localized(QStringLiteral("onboarding.keyboard.layoutLabel"), QStringLiteral("Keyboard Layout")),
                  layouts_),
        0, Qt::AlignTop);
    row->addWidget(
        captioned(localized(QStringLiteral("onboarding.keyboard.returnKeyLabel"), QStringLiteral("Return Key")),
                  returnKey_),
        0, Qt::AlignTop);
    row->addStretch(1);
    // The columns have no parent until here; adding the row to the body's layout makes them
    // children of body.
    stack->addLayout(row);

    auto params = OnboardingScreenChrome::pageParams(
        localized(QStringLiteral("onboarding.keyboard.title"), QStringLiteral("Let's match your keyboard")),
        localized(QStringLiteral("onboarding.keyboard.subtitle"),
                  QStringLiteral("Pick your keyboard's language and layout.")),
        localized(QStringLiteral("onboarding.keyboard.title.accent"), QStringLiteral("keyboard")));
    params.contentTopInset = -24;
    auto* chrome = new OnboardingScreenChrome(std::move(params), body, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(chrome);

    fillLanguages();
    // The user's picks only: refills never write the state.
    connect(languages_, &QComboBox::activated, this, [this](int index) {
        // The code comes from the row's data, not from the index, because the section headers take
        // up rows too. A raw value that names no language leaves the state as it is.
        const auto language = Language::fromRawValue(languages_->itemData(index, kCodeRole).toString());
        if (language)
            state_.selectLanguage(*language);
    });
    connect(layouts_, &QComboBox::activated, this, [this](int index) {
        const QString id = layouts_->itemData(index, kCodeRole).toString();
        if (!id.isEmpty())
            state_.setLayoutID(id);
    });
    connect(wide_, &QPushButton::clicked, this, [this] { state_.setPhysicalLayout(PhysicalLayout::ansi); });
    connect(tall_, &QPushButton::clicked, this, [this] { state_.setPhysicalLayout(PhysicalLayout::iso); });

    state_.watchKeyboardChoice(this, [this] { followState(); });
    // First sync: until it runs, the layout list is empty, neither shape is checked and the
    // preview has no layout from the state.
    followState();
}

OnboardingKeyboardScreen::~OnboardingKeyboardScreen() = default;

void OnboardingKeyboardScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first show syncs once more; later shows return here and leave updates to the state's
    // watcher.
    if (shown_)
        return;
    shown_ = true;
    followState();
}

// Builds two sections, each a header followed by its languages. The suggested list is worked out
// once and also passed to moreLanguages, so both sections start from the same reading of the
// system's languages.
void OnboardingKeyboardScreen::fillLanguages()
{
    auto* model = static_cast<QStandardItemModel*>(languages_->model());
    model->clear();
    const auto header = [model](const QString& title) {
        auto* item = new QStandardItem(title);
        // Without flags the row is neither enabled nor selectable, so a header cannot be picked.
        // It also gets no data under kCodeRole.
        item->setFlags(Qt::NoItemFlags);
        model->appendRow(item);
    };
    const auto add = [model](const Language& language) {
        auto* item = new QStandardItem(language.displayName());
        item->setData(language.rawValue(), kCodeRole);
        model->appendRow(item);
    };
    const QList<Language> suggested = Match::suggestedLanguages(SystemLocale::preferredLanguages());
    header(localized(QStringLiteral("onboarding.keyboard.languageSection.suggested"), QStringLiteral("Suggested")));
    for (const Language& language : suggested)
        add(language);
    header(localized(QStringLiteral("onboarding.keyboard.languageSection.more"), QStringLiteral("More languages")));
    for (const Language& language : Match::moreLanguages(suggested))
        add(language);
}

void OnboardingKeyboardScreen::followState()
{
    // findData returns -1 when the list lacks the language, which leaves the picker without a
    // current item instead of showing a wrong one.
    languages_->setCurrentIndex(languages_->findData(state_.languageID(), kCodeRole));
    refillLayouts();
    const bool iso = state_.physicalLayout() == PhysicalLayout::iso;
    // The order of these two calls does not matter. Qt ignores setChecked(false) on the checked
    // button of an exclusive group, so going from wide to tall, this line does nothing and the
    // next one checks tall_, which unchecks wide_.
    wide_->setChecked(!iso);
    tall_->setChecked(iso);
    returnKey_->setToolTip(iso ? tallHelp() : wideHelp());
    syncPreview();
}

// The choices depend on language, layout and Return key shape, so the list is rebuilt on each
// sync. Clearing it loses the current item, which is why the selection is found again by id at the
// end.
void OnboardingKeyboardScreen::refillLayouts()
{
    layouts_->clear();
    const auto choices =
        Match::layoutChoices(state_.layoutProvider(), state_.languageID(), state_.layoutID(), state_.physicalLayout());
    for (const LogicalKeyboardLayout& layout : choices)
        layouts_->addItem(layout.name, QVariant(layout.id));
    layouts_->setCurrentIndex(layouts_->findData(state_.layoutID(), kCodeRole));
}

void OnboardingKeyboardScreen::syncPreview()
{
    ++syncs_;
    KeyboardLayoutProvider& provider = state_.layoutProvider();
    model_->setLayout(provider.layoutDefinition(state_.layoutID(), state_.physicalLayout()));
    // The Return key is marked by giving it to the model as the next key to press.
    model_->setNextKeyCodes({Match::kReturnKeyCode});
    // The name is the same on each sync; what the user changed is in the value. If neither
    // differs, setAccessibleTexts returns early and sends no event.
    preview_->setAccessibleTexts(localized(QStringLiteral("onboarding.keyboard.a11y.preview"),
                                           QStringLiteral("Keyboard preview, Return key highlighted")),
                                 Match::previewValue(state_.languageID(),
                                                     Match::selectedLayoutName(provider, state_.layoutID()),
                                                     state_.physicalLayout()));
}

}  // namespace tavlo
