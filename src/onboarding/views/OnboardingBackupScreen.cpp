/*
 * Shows the tour's backup page, with one card for cloud sync and one for a local backup folder,
 * and carries out what the user picks there. The services and the flow state hold the truth: user
 * actions change those, and refresh then redraws the whole page from them, also when they or the
 * theme change on their own. Both folder dialogs answer later through a callback, so a flag per
 * dialog blocks a second one and the callbacks allow for the page being gone. Switching sync on is
 * asynchronous too, and a shared counter tells its completion whether a later switch has overtaken
 * it.
 */
#include "onboarding/views/OnboardingBackupScreen.h"

#include "backup/BackupService.h"
#include "backup/views/BackupCloudSection.h"
#include "kit/Accent.h"
#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/PillToggle.h"
#include "kit/SymbolIcons.h"
#include "kit/SystemColors.h"
#include "kit/UiFont.h"
#include "onboarding/OnboardingBackupPath.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/views/OnboardingScreenChrome.h"
#include "onboarding/views/OnboardingWindowController.h"
#include "platform/FileDialogs.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "platform/Log.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "settings/SettingDeclarations.h"
#include "settings/ThemeManager.h"
#include "sync/CloudSyncService.h"
#include "sync/CustomTextSyncService.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace tavlo {

Q_LOGGING_CATEGORY(lcOnboardingBackupScreen, "com.tavlo.OnboardingBackupScreen")

namespace {

constexpr int kBackupCardInset = 12;
constexpr qreal kBackupCardRadius = 10;
constexpr int kBackupCardSpacing = 10;
constexpr int kBackupIconPixels = 22;
constexpr int kBackupIconColumn = 28;
// The icon column of 28 plus the row spacing of 12, so the path row starts under the card's texts.
constexpr int kBackupPathIndent = 40;
constexpr int kBackupCaptionGap = 2;

// Stands in for a refusal by the folder chooser when finishSyncFolderPick finds that the folder
// may not be changed at the moment.
QString syncFolderBusyText()
{
    return localized(QStringLiteral("settings.backup.cloud.folder.busy"),
                     QStringLiteral("Turn sync off before choosing another sync folder."));
}

// A rounded card in the theme's card colours, outlined on top of its fill.
class BackupCard final : public QWidget {
public:
    explicit BackupCard(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors colors = kit::colors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the outline inside the
        // widget: at a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 1
        // and 99 to 100.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, kBackupCardRadius, kBackupCardRadius);
        painter.fillPath(shape, colors.cardBackground);
        painter.setPen(QPen(colors.cardBorder, 1));
        painter.drawPath(shape);
    }
};

// One line of text cut in the middle when it does not fit.
class MiddleElidedLabel final : public QLabel {
public:
    explicit MiddleElidedLabel(QWidget* parent) : QLabel(parent)
    {
        // Ignored makes the layout hand over whatever width is left instead of asking for the full
        // text's width, so a long path cannot widen the card.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString& text)
    {
        // The text is kept here and not in QLabel's own text, so a screen reader would not get it
        // from there; refresh sets the accessible name separately.
        full_ = text;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(full_), metrics.height()};
    }
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        // Cut at paint time for the present width, so a resize needs no other work and the full
        // path is kept.
        const QString shown = QFontMetrics(font()).elidedText(full_, Qt::ElideMiddle, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    QString full_;
};

// Both cards use the same fixed column, so their texts start at the same x whatever the width of
// the symbol. The label starts empty; refresh paints the symbol.
QLabel* iconLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedWidth(kBackupIconColumn);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName({});
    // Decoration only: the texts beside it say the same.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The colour and the label's pixel ratio are baked into the pixmap, so a change of state or theme
// has to paint it again, which refresh does.
void paintSymbol(QLabel* label, const QString& name, qreal pixels, const QColor& color)
{
    const qreal dpr = label->devicePixelRatioF();
    QPixmap pixmap = SymbolIcons::pixmap(name, pixels, SymbolWeight::regular, color, dpr);
    label->setPixmap(pixmap);
}

// Changes the palette of the given label alone. The page's changeEvent is therefore not set off by
// it, and refresh can call this without starting itself again.
void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// The title and description of a card as one accessible element.
QWidget* cardTexts(const QString& title, const QString& description, QWidget* parent, QVBoxLayout** stackOut)
{
    auto* texts = new QWidget(parent);
    auto* stack = new QVBoxLayout(texts);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    QFont titleFont = UiFont::style(UiFont::Style::body);
    titleFont.setWeight(QFont::DemiBold);
    stack->addWidget(new KitText({{title, titleFont, [] { return kit::colors().textUntyped; }}},
                                 QAccessible::StaticText, Qt::AlignLeft, texts));
    stack->addWidget(new KitText({{description, UiFont::system(13),
                                   [] {
                                       QColor color = kit::colors().textUntyped;
                                       color.setAlphaF(0.9f);
                                       return color;
                                   }}},
                                 QAccessible::StaticText, Qt::AlignLeft, texts));
    texts->setAccessibleName(title + QStringLiteral(", ") + description);
    *stackOut = stack;
    return texts;
}

PillToggle* cardToggle(const QString& accessibleLabel, QWidget* parent)
{
    auto* toggle = new PillToggle(accessibleLabel, Accent::color(), QSize(28, 16), parent);
    return toggle;
}

// The cards sit top-aligned in a fixed box and grow downwards over the air
// below it, so the caption never moves when the path row appears.
class BackupPageBody final : public QWidget {
public:
    // Has to run before the body is asked for its height, because heightForWidth uses the caption
    // without a null check.
    void setParts(QWidget* column, KitText* caption)
    {
        column_ = column;
        caption_ = caption;
    }
    QSize sizeHint() const override
    {
        return {OnboardingBackupScreen::kColumnMaxWidth, heightForWidth(OnboardingBackupScreen::kColumnMaxWidth)};
    }
    bool hasHeightForWidth() const override { return true; }
    // Leaves the column's height out on purpose: the page asks for the same height with or without
    // the path row. The width is capped as in place(), so the caption is measured at the width it
    // is then given.
    int heightForWidth(int width) const override
    {
        return OnboardingBackupScreen::kCardBoxHeight + kBackupCaptionGap
               + caption_->heightForWidth(std::min(width, OnboardingBackupScreen::kCaptionMaxWidth));
    }
    // Does a layout's work by hand, since the column may reach past its box, which a box layout
    // would answer by moving the caption. Does nothing until setParts has run, as events can
    // arrive before that.
    void place()
    {
        if (!column_)
            return;
        const int columnWidth = std::min(width(), OnboardingBackupScreen::kColumnMaxWidth);
        // QWidget answers -1 when its layout has no height that depends on width; the size hint is
        // used then.
        const int forWidth = column_->heightForWidth(columnWidth);
        const int columnHeight = forWidth > 0 ? forWidth : column_->sizeHint().height();
        column_->setGeometry((width() - columnWidth) / 2, OnboardingBackupScreen::kCardsTop, columnWidth, columnHeight);
        const int captionWidth = std::min(width(), OnboardingBackupScreen::kCaptionMaxWidth);
        caption_->setGeometry((width() - captionWidth) / 2, OnboardingBackupScreen::kCardBoxHeight + kBackupCaptionGap,
                              captionWidth, caption_->heightForWidth(captionWidth));
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool event(QEvent* event) override
    {
        // The body has no layout of its own, so Qt sends it this event when the column's geometry
        // is invalidated. That is how the updateGeometry at the end of refresh leads to a new
        // placing.
        if (event->type() == QEvent::LayoutRequest)
            place();
        return QWidget::event(event);
    }

private:
    QWidget* column_ = nullptr;
    KitText* caption_ = nullptr;
};

}  // namespace

OnboardingBackupScreen::Services OnboardingBackupScreen::sharedServices()
{
    Services services{CloudSyncService::shared(), CustomTextSyncService::shared(), BackupService::shared(),
                      FileDialogs::installed(), Setting::standardStore()};
    // Gives back a refusal to show to the user, or nothing when the folder was accepted. A page
    // built without this function offers no folder choice at all and shows an unavailable sync as
    // just that.
    services.chooseSyncFolder = [folder = cloud::FolderCloudContainer::shared()](const QString& path) {
        return folder->chooseFolder(path);
    };
    return services;
}

// Builds both cards with all their optional parts, connects the signals and leaves it to the
// closing refresh to decide what is visible. The counter is held by a shared pointer because the
// completion of a switch-on reads it and may run after the page is destroyed.
OnboardingBackupScreen::OnboardingBackupScreen(OnboardingFlowState& state, Services services, QWidget* parent)
    : QWidget(parent), state_(&state), services_(services), switchGeneration_(std::make_shared<quint64>(0))
{
    auto* body = new BackupPageBody;
    column_ = new QWidget(body);
    auto* columnStack = new QVBoxLayout(column_);
    columnStack->setContentsMargins(0, 0, 0, 0);
    columnStack->setSpacing(kBackupCardSpacing);

    // The cloud card.
    auto* cloudCard = new BackupCard(column_);
    auto* cloudRow = new QHBoxLayout(cloudCard);
    cloudRow->setContentsMargins(kBackupCardInset, kBackupCardInset, kBackupCardInset, kBackupCardInset);
    cloudRow->setSpacing(12);
    cloudIcon_ = iconLabel(cloudCard);
    cloudRow->addWidget(cloudIcon_, 0, Qt::AlignVCenter);
    QVBoxLayout* cloudTextStack = nullptr;
    QWidget* cloudTexts = cardTexts(
        localized(QStringLiteral("onboarding.backup.icloud.title"), QStringLiteral("Cloud sync (recommended)")),
        localized(QStringLiteral("onboarding.backup.icloud.description"),
                  QStringLiteral("Hands-off sync across your computers, through a folder your own sync tool keeps "
                                 "in step.")),
        cloudCard, &cloudTextStack);
    // Relies on cardTexts adding the title first; another order there would make this point at the
    // wrong text.
    cloudTitle_ = static_cast<KitText*>(cloudTextStack->itemAt(0)->widget());
    // Without a way to choose a folder, an unavailable sync is not offered
    // as the recommended choice.
    QFont plainTitleFont = UiFont::style(UiFont::Style::body);
    plainTitleFont.setWeight(QFont::DemiBold);
    cloudTitlePlain_ =
        new KitText({{localized(QStringLiteral("onboarding.backup.icloud.titlePlain"), QStringLiteral("Cloud sync")),
                      plainTitleFont, [] { return kit::colors().textUntyped; }}},
                    QAccessible::StaticText, Qt::AlignLeft, cloudTexts);
    // Sits right below the recommended title. refresh shows exactly one of the two, their
    // conditions being opposites.
    cloudTextStack->insertWidget(1, cloudTitlePlain_);
    reason_ = new QLabel(cloudTexts);
    reason_->setWordWrap(true);
    reason_->setFont(UiFont::system(13));
    // The reason can come from a service, so characters that look like markup have to appear as
    // they are.
    reason_->setTextFormat(Qt::PlainText);
    cloudTextStack->addWidget(reason_);
    cloudRow->addWidget(cloudTexts, 1, Qt::AlignVCenter);
    // The switch, the "Unavailable" text and the folder button share the trailing edge, and
    // refresh shows exactly one of them. The button appears when a folder is wanted, the text when
    // sync is unavailable and no folder can be chosen, and the switch otherwise.
    cloudToggle_ = cardToggle(
        localized(QStringLiteral("onboarding.backup.a11y.icloudToggle"), QStringLiteral("Sync with the cloud")),
        cloudCard);
    cloudRow->addWidget(cloudToggle_, 0, Qt::AlignVCenter);
    unavailable_ =
        new KitText({{localized(QStringLiteral("onboarding.backup.icloud.unavailable"), QStringLiteral("Unavailable")),
                      UiFont::style(UiFont::Style::footnote), [] { return kit::colors().dashboardLabelDim; }}},
                    QAccessible::StaticText, Qt::AlignRight, cloudCard);
    cloudRow->addWidget(unavailable_, 0, Qt::AlignVCenter);
    syncFolderButton_ = new QPushButton(
        localized(QStringLiteral("onboarding.backup.icloud.chooseFolder"), QStringLiteral("Choose Folder\u2026")),
        cloudCard);
    syncFolderButton_->setFont(UiFont::style(UiFont::Style::callout));
    cloudRow->addWidget(syncFolderButton_, 0, Qt::AlignVCenter);
    columnStack->addWidget(cloudCard);

    // The folder card.
    auto* folderCard = new BackupCard(column_);
    auto* folderStack = new QVBoxLayout(folderCard);
    folderStack->setContentsMargins(kBackupCardInset, kBackupCardInset, kBackupCardInset, kBackupCardInset);
    folderStack->setSpacing(10);
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(12);
    folderIcon_ = iconLabel(folderCard);
    folderRow->addWidget(folderIcon_, 0, Qt::AlignVCenter);
    QVBoxLayout* folderTextStack = nullptr;
    folderRow->addWidget(
        cardTexts(localized(QStringLiteral("onboarding.backup.folder.title"), QStringLiteral("Local folder")),
                  localized(QStringLiteral("onboarding.backup.folder.description"),
                            QStringLiteral("Keep weekly offline backups on your disk.")),
                  folderCard, &folderTextStack),
        1, Qt::AlignVCenter);
    folderToggle_ = cardToggle(
        localized(QStringLiteral("onboarding.backup.a11y.folderToggle"), QStringLiteral("Save to local folder")),
        folderCard);
    folderRow->addWidget(folderToggle_, 0, Qt::AlignVCenter);
    folderStack->addLayout(folderRow);
    pathRow_ = new QWidget(folderCard);
    auto* pathLayout = new QHBoxLayout(pathRow_);
    pathLayout->setContentsMargins(kBackupPathIndent, 0, 0, 0);
    pathLayout->setSpacing(8);
    pathIcon_ = new QLabel(pathRow_);
    pathLayout->addWidget(pathIcon_, 0, Qt::AlignVCenter);
    auto* path = new MiddleElidedLabel(pathRow_);
    QFont pathFont = UiFont::monospaced(UiFont::style(UiFont::Style::callout).pixelSize());
    path->setFont(pathFont);
    // refresh casts `path_` back to MiddleElidedLabel, so it must not be given another kind of
    // label.
    path_ = path;
    pathLayout->addWidget(path_, 1, Qt::AlignVCenter);
    change_ = new QPushButton(
        localized(QStringLiteral("onboarding.backup.folder.change"), QStringLiteral("Change\u2026")), pathRow_);
    change_->setFont(UiFont::style(UiFont::Style::callout));
    pathLayout->addWidget(change_, 0, Qt::AlignVCenter);
    folderStack->addWidget(pathRow_);
    columnStack->addWidget(folderCard);

    caption_ = new KitText({{localized(QStringLiteral("onboarding.backup.caption"),
                                       QStringLiteral("Everything you've typed stays yours.\n"
                                                      "Restore it anytime, on any of your computers.")),
                             UiFont::system(14), [] { return kit::colors().textUntyped; }}},
                           QAccessible::StaticText, Qt::AlignHCenter, body);

    auto params = OnboardingScreenChrome::pageParams(
        localized(QStringLiteral("onboarding.backup.title"), QStringLiteral("Keep your progress safe")),
        localized(QStringLiteral("onboarding.backup.subtitle"),
                  QStringLiteral("Optional, and easy to change anytime.")),
        localized(QStringLiteral("onboarding.backup.title.accent"), QStringLiteral("safe")));
    params.contentTopInset = -24;
    // Given before the chrome gets the body, which may ask for its size from then on.
    body->setParts(column_, caption_);
    auto* chrome = new OnboardingScreenChrome(std::move(params), body, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(chrome);

    // refresh sets the switches itself. Without the flag, a change made there would count as the
    // user's and start or stop sync.
    connect(cloudToggle_, &PillToggle::toggled, this, [this](bool on) {
        if (!refreshing_)
            setICloudEnabled(on);
    });
    // Guarded for the same reason: showing a folder that is already set would otherwise open the
    // folder dialog.
    connect(folderToggle_, &PillToggle::toggled, this, [this](bool on) {
        if (!refreshing_)
            setFolderEnabled(on);
    });
    connect(change_, &QPushButton::clicked, this, &OnboardingBackupScreen::pickBackupFolder);
    connect(syncFolderButton_, &QPushButton::clicked, this, &OnboardingBackupScreen::pickSyncFolder);
    // Each source leads to the same full refresh, so the order in which their signals arrive does
    // not matter.
    connect(&state, &OnboardingFlowState::iCloudEnabledChanged, this, &OnboardingBackupScreen::refresh);
    connect(&services_.cloud, &CloudSyncService::statusChanged, this, &OnboardingBackupScreen::refresh);
    connect(&services_.backup, &BackupService::backupFolderChanged, this, &OnboardingBackupScreen::refresh);
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, &OnboardingBackupScreen::refresh);
    refresh();
}

OnboardingBackupScreen::~OnboardingBackupScreen() = default;

// A spontaneous show comes from the window system, such as a window restored from minimised, and
// is no new arrival on the page.
void OnboardingBackupScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        applyICloudDefault();
}

// Symbol pixmaps and label colours are set by hand and do not follow a new palette or style, so
// they are set again.
void OnboardingBackupScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refresh();
}

// Switches sync on by default, once per flow state, when the page first comes up. It holds back
// when sync is unavailable or still wants a folder, as switching on could not work then. With sync
// off in the settings, available and its folder chosen, the first show switches it on; a second
// show merely copies the stored value.
void OnboardingBackupScreen::applyICloudDefault()
{
    if (!state_)
        return;
    const bool stored = Setting::value(Setting::cloudSyncEnabled, services_.defaults);
    // The default has had its turn, so a sync that the user has switched off since is not switched
    // on again by paging back and forth.
    if (state_->iCloudDefaultApplied()) {
        state_->setICloudEnabled(stored);
        return;
    }
    // Set whatever the outcome below: a default held back on the first show is not tried again
    // later.
    state_->setICloudDefaultApplied(true);
    // Already on in the settings: only the page's state has to catch up, with no new switch-on.
    if (stored)
        state_->setICloudEnabled(true);
    else if (!services_.cloud.status().is(CloudSyncService::SyncStatus::Case::unavailable) && !wantsSyncFolder())
        setICloudEnabled(true);
}

// Turning off takes effect at once. Turning on shows as on straight away, then the completion
// corrects the state to what the settings hold, so a switch-on that left the setting off makes the
// switch fall back.
void OnboardingBackupScreen::setICloudEnabled(bool enabled)
{
    // Counts switches in both directions. If switching on takes number 1 and the user switches off
    // before it is done, the counter stands at 2; the completion still holds 1, sees the
    // difference and leaves the custom texts alone.
    const quint64 generation = ++*switchGeneration_;
    if (!enabled) {
        services_.cloud.disable();
        services_.customTexts.disable();
        if (state_)
            state_->setICloudEnabled(false);
        return;
    }
    if (state_)
        state_->setICloudEnabled(true);
    // The completion outlives the page: it still ends the switch-on on the
    // flow state, when that is still there.
    QPointer<OnboardingFlowState> state = state_;
    // The completion gets the services by pointer and not through `this`, as the page may be gone
    // by then.
    CustomTextSyncService* customTexts = &services_.customTexts;
    UserDefaults* defaults = &services_.defaults;
    std::shared_ptr<quint64> current = switchGeneration_;
    // The context object is the cloud service: with the page in its place, destroying the page
    // would drop the completion.
    services_.cloud.enable().then(&services_.cloud, [state, customTexts, defaults, current, generation] {
        // Read from the settings at the end rather than assumed, because the enable may have
        // failed or been undone in the meantime.
        const bool stored = Setting::value(Setting::cloudSyncEnabled, *defaults);
        // A switch-off while the enable ran wins: no custom-text sync then.
        if (stored && *current == generation)
            customTexts->startBoot();
        if (state)
            state->setICloudEnabled(stored);
    });
}

// Switching on means choosing a folder, so it takes effect when the dialog is answered. Switching
// off clears the folder at once.
void OnboardingBackupScreen::setFolderEnabled(bool enabled)
{
    if (enabled) {
        pickBackupFolder();
        // The switch has already flipped by itself while no folder is set yet, so it is put back.
        // pickBackupFolder refreshes when its dialog opens; this call also covers its early
        // returns, where no dialog appears.
        refresh();
        return;
    }
    // Two places hold the folder, the stored setting and the running service, and both have to
    // forget it.
    Setting::remove(Setting::backupFolder.key, services_.defaults);
    services_.backup.setBackupFolder(std::nullopt);
    refresh();
}

// Finds a parent for the dialogs: the active window first, then a visible tour window, then
// another visible window. There is no active window while another application has the focus, hence
// the fallbacks. Null means that nothing is on screen, and the callers then open no dialog.
QWidget* OnboardingBackupScreen::dialogWindow() const
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && qobject_cast<OnboardingWindow*>(window))
            return window;
    }
    for (QWidget* window : windows) {
        if (window->isVisible() && window->isWindow())
            return window;
    }
    return nullptr;
}

// Opens the folder dialog and returns; the answer goes to finishFolderPick, or straight to the
// backup service if the page is gone.
void OnboardingBackupScreen::pickBackupFolder()
{
    if (isPickingFolder_)
        return;
    QWidget* window = dialogWindow();
    if (!window || !services_.dialogs)
        return;
    // Set after the early returns, which would otherwise leave it on with no dialog to clear it.
    // The refresh then disables the switch and the Change button until the answer comes.
    isPickingFolder_ = true;
    refresh();
    const FileDialogTexts texts{
        localized(QStringLiteral("onboarding.backup.panel.title"), QStringLiteral("Choose a backup folder")),
        localized(QStringLiteral("onboarding.backup.panel.message"),
                  QStringLiteral("Tavlo will save weekly snapshots of your history here.")),
        localized(QStringLiteral("onboarding.backup.panel.prompt"), QStringLiteral("Choose"))};
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The service is captured beside the guarded page pointer, as it could not be reached through
    // a page that no longer exists.
    services_.dialogs->chooseFolder(window, texts, documents,
                                    [page = QPointer<OnboardingBackupScreen>(this),
                                     backup = &services_.backup](const std::optional<QString>& path) {
                                        if (page) {
                                            page->finishFolderPick(path);
                                        } else if (path) {
                                            // The tour went while the dialog was open: the
                                            // choice still counts.
                                            try {
                                                backup->selectBackupFolder(*path);
                                            } catch (const std::exception& error) {
                                                qCWarning(lcOnboardingBackupScreen).noquote()
                                                    << QStringLiteral(
                                                           "Tavlo onboarding: failed to set backup folder \u2014 ")
                                                           + privatePayload(QString::fromUtf8(error.what()));
                                            }
                                        }
                                    });
}

// No path means the dialog was cancelled and the earlier folder stays. A failure is logged and not
// shown; the refresh then displays whatever folder the service holds.
void OnboardingBackupScreen::finishFolderPick(const std::optional<QString>& path)
{
    if (path) {
        try {
            services_.backup.selectBackupFolder(*path);
        } catch (const std::exception& error) {
            // The text can hold the user's path.
            qCWarning(lcOnboardingBackupScreen).noquote()
                << QStringLiteral("Tavlo onboarding: failed to set backup folder \u2014 ")
                       + privatePayload(QString::fromUtf8(error.what()));
        }
    }
    // Reached after success, failure and cancel alike, so the controls come back in each case.
    isPickingFolder_ = false;
    refresh();
}

// An empty setting means that no folder has been chosen yet.
bool OnboardingBackupScreen::hasSyncFolder() const
{
    return !Setting::value(Setting::cloudSyncFolder, services_.defaults).isEmpty();
}

// Says whether the card should offer the folder button in place of the switch. That takes a way to
// choose a folder, and either none chosen yet or a sync that is unavailable. So a chosen folder
// that cannot be used brings the button back, while a page without the chooser answers false in
// every case.
bool OnboardingBackupScreen::wantsSyncFolder() const
{
    return services_.chooseSyncFolder
           && (services_.cloud.status().is(CloudSyncService::SyncStatus::Case::unavailable) || !hasSyncFolder());
}

void OnboardingBackupScreen::pickSyncFolder()
{
    if (isPickingSyncFolder_ || !services_.chooseSyncFolder || !services_.dialogs)
        return;
    QWidget* window = dialogWindow();
    if (!window)
        return;
    isPickingSyncFolder_ = true;
    // Clears the refusal of an earlier try, so it does not stay beside a new choice. If the dialog
    // is cancelled it stays cleared.
    syncFolderRefusal_.reset();
    refresh();
    const FileDialogTexts texts = BackupCloudSection::syncFolderDialogTexts();
    // Opens at the present sync folder, which helps when that folder has become unavailable, and
    // at the home folder when there is none.
    const QString current = Setting::value(Setting::cloudSyncFolder, services_.defaults);
    services_.dialogs->chooseFolder(
        window, texts, current.isEmpty() ? QDir::homePath() : current,
        [page = QPointer<OnboardingBackupScreen>(this)](const std::optional<QString>& path) {
            // The tour gone meanwhile takes the choice with it: sync
            // would start without the user seeing it switch on.
            if (page)
                page->finishSyncFolderPick(path);
        });
}

// Accepting a folder also switches sync on, since the button stood in place of the switch. A
// refusal is kept in `syncFolderRefusal_` for refresh to show and leaves sync as it was.
void OnboardingBackupScreen::finishSyncFolderPick(const std::optional<QString>& path)
{
    isPickingSyncFolder_ = false;
    if (path) {
        // Judged when the answer comes: the dialog does not block the switch.
        syncFolderRefusal_ = BackupCloudSection::mayChangeSyncFolder(services_.cloud, services_.defaults)
                                 ? services_.chooseSyncFolder(*path)
                                 : std::optional<QString>(syncFolderBusyText());
        if (syncFolderRefusal_) {
            qCInfo(lcOnboardingBackupScreen).noquote() << "The sync folder was refused:" << *syncFolderRefusal_;
        } else {
            setICloudEnabled(true);
        }
    }
    // Covers cancel and refusal too, where nothing else would enable the button again.
    refresh();
}

// Brings each part of the page in line with the flow state, the services and the theme. It keeps
// nothing from the previous pass, so it can be called at any time after construction.
void OnboardingBackupScreen::refresh()
{
    const ThemeColors colors = kit::colors();
    const bool iCloudOn = state_ && state_->iCloudEnabled();
    const CloudSyncService::SyncStatus status = services_.cloud.status();
    const bool unavailable = status.is(CloudSyncService::SyncStatus::Case::unavailable);
    // Stays set until the switches are done. An early return in between would leave it on, and the
    // user's clicks on the switches would then be ignored.
    refreshing_ = true;

    const bool canChoose = static_cast<bool>(services_.chooseSyncFolder);
    const bool wantsFolder = wantsSyncFolder();
    // The check says sync is on; a stored switch-on that cannot run is not.
    const bool shownOn = iCloudOn && !unavailable && !wantsFolder;
    cloudIconName_ = shownOn ? QStringLiteral("checkmark.icloud.fill") : QStringLiteral("icloud");
    paintSymbol(cloudIcon_, cloudIconName_, kBackupIconPixels, shownOn ? colors.successGreen : colors.learnAccent);
    cloudTitle_->setVisible(!unavailable || canChoose);
    cloudTitlePlain_->setVisible(unavailable && !canChoose);
    const QColor orange = SystemColors::color(SystemColors::Name::orange, !colors.isLight);
    // One label serves three messages, in order of weight: a refusal of the last choice, then the
    // hint to choose a first folder, then the service's own reason. The hint is in the text colour
    // because nothing has gone wrong; the other two are orange.
    if (syncFolderRefusal_) {
        reason_->setText(*syncFolderRefusal_);
        setTextColor(reason_, orange);
    } else if (wantsFolder && !hasSyncFolder()) {
        // Not the service's reason: it points to Settings, out of reach here.
        reason_->setText(localized(QStringLiteral("onboarding.backup.icloud.folderHint"),
                                   QStringLiteral("Tavlo keeps it in a folder that your file-sync tool carries "
                                                  "between your computers.")));
        QColor hint = colors.textUntyped;
        hint.setAlphaF(0.9f);
        setTextColor(reason_, hint);
    } else {
        reason_->setText(status.reason());
        setTextColor(reason_, orange);
    }
    // When sync works and no folder is wanted, the label still gets the status text above but
    // stays hidden, unless there is a refusal to show.
    reason_->setVisible(syncFolderRefusal_.has_value() || wantsFolder || unavailable);
    cloudToggle_->setVisible(!unavailable && !wantsFolder);
    unavailable_->setVisible(unavailable && !canChoose);
    syncFolderButton_->setVisible(wantsFolder);
    syncFolderButton_->setEnabled(!isPickingSyncFolder_);
    // Follows the flow state even while the switch is hidden, so it is right when it appears
    // again.
    if (cloudToggle_->isChecked() != iCloudOn)
        cloudToggle_->setChecked(iCloudOn);

    const std::optional<QString>& folder = services_.backup.backupFolder();
    const bool chosen = folder.has_value();
    folderIconName_ = chosen ? QStringLiteral("folder.fill.badge.gearshape") : QStringLiteral("folder");
    paintSymbol(folderIcon_, folderIconName_, kBackupIconPixels, chosen ? colors.successGreen : colors.learnAccent);
    if (folderToggle_->isChecked() != chosen)
        folderToggle_->setChecked(chosen);
    folderToggle_->setEnabled(!isPickingFolder_);
    change_->setEnabled(!isPickingFolder_);
    pathRow_->setVisible(chosen);
    // A `homeFolder` given in the services takes the place of the one shownBackupPath uses by
    // itself.
    shownPath_ = chosen ? (services_.homeFolder.isEmpty() ? shownBackupPath(*folder)
                                                          : shownBackupPath(*folder, services_.homeFolder))
                        : QString();
    // The cast holds because the constructor creates `path_` as a MiddleElidedLabel.
    static_cast<MiddleElidedLabel*>(path_)->setFullText(shownPath_);
    path_->setAccessibleName(localizedFormat(QStringLiteral("onboarding.backup.a11y.folderPath"),
                                             QStringLiteral("Backup folder: %@"), {shownPath_}));
    setTextColor(path_, colors.dashboardLabel);
    // Sized like the path's font, so that symbol and text match in height.
    paintSymbol(pathIcon_, QStringLiteral("folder"), UiFont::style(UiFont::Style::callout).pixelSize(),
                colors.dashboardLabelDim);

    refreshing_ = false;
    // Showing or hiding the path row or the reason changes the column's height. This makes the
    // body place the column again.
    if (column_)
        column_->updateGeometry();
}

}  // namespace tavlo
