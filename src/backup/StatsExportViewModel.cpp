/*
 * Turns the user's filter choices into option lists, a cached list of matching sessions and, on
 * request, an export file. A changed filter first drops dependent filters that no longer fit, then
 * rebuilds the caches, then signals the view. Exporting asks for a path, copies the current choice
 * into a job and hands it to a background runner; the result comes back to finishExport. The
 * caches are plain members, so code that changes a filter or the shown mode must recompute them
 * before it signals that they changed.
 */
#include "backup/StatsExportViewModel.h"

#include "backup/StatsExportBuilder.h"
#include "backup/StatsExportSelection.h"
#include "backup/StatsExportSessions.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "model/SharedValues.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/LocalizedFormat.h"
#include "platform/RevealFile.h"
#include "settings/LocalizedText.h"
#include "settings/SettingDeclarations.h"
#include "stats/SessionFormatters.h"
#include "stats/models/ChartScopeFilter.h"

#include <QCollator>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace tavlo {

namespace {

// Rank of a word-set variant; unknown variants after the known ones.
int variantRank(const QString& variant)
{
    static const QHash<QString, int> ranks = {
        {QStringLiteral("200"), 0},         {QStringLiteral("1k"), 1},         {QStringLiteral("5k"), 2},
        {QStringLiteral("10k"), 3},         {QStringLiteral("50k"), 4},        {QStringLiteral("quotes"), 5},
        {QStringLiteral("book_quotes"), 6}, {QStringLiteral("misspelled"), 7},
    };
    // 99 lies above the highest known rank, 7, so unknown variants tie here and wordSetOrderLess
    // orders them by their text.
    return ranks.value(variant, 99);
}

// Ids with this prefix get their own menu group, sorted by label instead of by wordSetOrderLess.
bool isCustomTextId(const QString& id)
{
    return id.startsWith(QLatin1String("custom_"));
}

// The index is zero-based: 0 gives "Stage 1", 15 gives "Stage 16", and 16 or more gives the final
// test.
QString stageLabel(qint64 index)
{
    if (index >= 16)
        return localizedText(QStringLiteral("learn.finalTest"), QStringLiteral("Final Test"));
    return localizedFormat(QStringLiteral("learn.stage.number"), QStringLiteral("Stage %lld"), {index + 1});
}

// An empty id would match the all-inclusive entry, so callers first check that the filter is set.
template <typename T>
bool containsId(const QList<StatsExportViewModel::Opt>& options, const T& id)
{
    return std::any_of(options.begin(), options.end(),
                       [&](const StatsExportViewModel::Opt& option) { return option.id == id; });
}

}  // namespace

// shownMode_ falls back to the member inputs_, since the parameter has been moved from by then;
// this relies on inputs_ being declared before shownMode_. The selection is settled before
// modeChanged is connected, so the first mode change finds complete filters to stash.
StatsExportViewModel::StatsExportViewModel(StatsExportModel* model, StatsExportInputs inputs,
                                           std::shared_ptr<SessionStore> sessionStore,
                                           KeyboardLayoutProvider* layoutProvider, std::function<void()> onClose,
                                           Services services, QObject* parent)
    : QObject(parent),
      model_(model),
      inputs_(std::move(inputs)),
      sessionStore_(std::move(sessionStore)),
      layoutProvider_(layoutProvider),
      onClose_(std::move(onClose)),
      services_(services),
      shownMode_(model ? model->mode() : inputs_.initialMode)
{
    // The window is not modal: a profile switch while it is open must not
    // change whose sessions it writes.
    if (!inputs_.profileId && sessionStore_)
        inputs_.profileId = sessionStore_->profileId();
    chooseInitialSelection();
    if (model_)
        connect(model_, &StatsExportModel::modeChanged, this, &StatsExportViewModel::onModeChanged);
}

StatsExportViewModel::~StatsExportViewModel() = default;

// A remembered selection replaces the initial inputs as a whole: a filter it leaves empty stays
// empty and is not filled from inputs_. Just the period falls back, when its stored text is not
// recognised. Fields are written directly, without change signals, because this runs inside the
// constructor.
void StatsExportViewModel::chooseInitialSelection()
{
    UserDefaults& defaults = services_.defaults ? *services_.defaults : Setting::standardStore();
    if (const std::optional<StatsExportSelection> remembered = StatsExportSelection::load(defaults)) {
        language_ = remembered->language;
        layoutId_ = remembered->layoutId;
        contentId_ = remembered->contentId;
        period_ = ChartScopePeriod::fromRawValue(remembered->period).value_or(inputs_.initialPeriod);
        // Stored text other than "csv" counts as JSON.
        format_ = remembered->format == QLatin1String("csv") ? StatsExportFormat::csv : StatsExportFormat::json;
    } else {
        language_ = inputs_.initialLanguage;
        layoutId_ = inputs_.initialLayoutId;
        contentId_ = inputs_.initialContentId;
        period_ = inputs_.initialPeriod;
        format_ = StatsExportFormat::json;
    }

    // Each filter stays only when some session of the mode supports it.
    const QList<SessionStore::StatsSession>& sessions = modeSessions();
    // Tests the whole session list of the shown mode, so each filter is checked on its own and not
    // in combination with the others.
    auto any = [&](auto predicate) { return std::any_of(sessions.begin(), sessions.end(), predicate); };
    if (language_ && !any([&](const auto& s) { return s.language == *language_; }))
        language_.reset();
    if (layoutId_ && !any([&](const auto& s) { return s.layoutId == *layoutId_; }))
        layoutId_.reset();
    if (contentId_) {
        bool supported = false;
        if (shownMode_ == StatsExportMode::learn) {
            // In learn mode the content id is a stage index in decimal text, such as "3". Text
            // that does not parse counts as unsupported and is dropped below.
            const std::optional<qint64> index = parseDecimalInteger(*contentId_);
            supported = index && any([&](const auto& s) { return s.learnGroupIndex == index; });
        } else {
            supported = any([&](const auto& s) { return s.wordSetId == *contentId_; });
        }
        if (!supported)
            contentId_.reset();
    }
    recomputeOptions();
    recomputeFiltered();
}

const QList<SessionStore::StatsSession>& StatsExportViewModel::modeSessions() const
{
    return shownMode_ == StatsExportMode::learn ? inputs_.learnSessions : inputs_.practiceSessions;
}

// An unset filter accepts every session; set filters must both match.
bool StatsExportViewModel::matchesLanguageAndLayout(const SessionStore::StatsSession& session) const
{
    return (!language_ || *language_ == session.language) && (!layoutId_ || *layoutId_ == session.layoutId);
}

// ---- Setters and rules

void StatsExportViewModel::assignLanguage(const std::optional<QString>& language)
{
    // The assign methods just store and signal. The rules below use them to correct a filter
    // without starting another round of validation.
    if (language_ == language)
        return;
    language_ = language;
    Q_EMIT languageChanged();
}

void StatsExportViewModel::assignLayoutId(const std::optional<QString>& layoutId)
{
    if (layoutId_ == layoutId)
        return;
    layoutId_ = layoutId;
    Q_EMIT layoutIdChanged();
}

void StatsExportViewModel::assignContentId(const std::optional<QString>& contentId)
{
    if (contentId_ == contentId)
        return;
    contentId_ = contentId;
    Q_EMIT contentIdChanged();
}

// Sets all three filters before anything is validated; checking after the first one would test the
// new language against the other mode's layout and content. The caller must validate afterwards.
void StatsExportViewModel::assignFilters(const ModeFilters& filters)
{
    assignLanguage(filters.language);
    assignLayoutId(filters.layoutId);
    assignContentId(filters.contentId);
}

// Signals the new language first, then lets validation drop a layout or content that the language
// no longer offers. Until validation ends, the option lists and filteredSessions() still reflect
// the earlier choice.
void StatsExportViewModel::setLanguage(const std::optional<QString>& language)
{
    if (language_ == language)
        return;
    assignLanguage(language);
    validateLayoutAndContent();
}

void StatsExportViewModel::setLayoutId(const std::optional<QString>& layoutId)
{
    if (layoutId_ == layoutId)
        return;
    assignLayoutId(layoutId);
    validateLayoutAndContent();
}

// No other filter depends on the content, so the caches are rebuilt without validation.
void StatsExportViewModel::setContentId(const std::optional<QString>& contentId)
{
    if (contentId_ == contentId)
        return;
    assignContentId(contentId);
    refresh();
}

// The option lists ignore the period, so only the matching sessions are recomputed. A listed
// option can therefore select nothing within a short period.
void StatsExportViewModel::setPeriod(ChartScopePeriod period)
{
    if (period_ == period)
        return;
    period_ = period;
    Q_EMIT periodChanged();
    recomputeFiltered();
    Q_EMIT filteredSessionsChanged();
}

// The format affects neither the options nor the matching sessions, so no cache is touched.
void StatsExportViewModel::setFormat(StatsExportFormat format)
{
    if (format_ == format)
        return;
    format_ = format;
    Q_EMIT formatChanged();
}

// Works from the outer filter inwards, because each list depends on the choices before it. Say the
// language becomes "de" while the layout is "us" and the content "en_1k", both found only in
// English sessions: the rebuilt layout list lacks "us", so the layout is cleared; the content list
// is rebuilt for German over all layouts, lacks "en_1k", and the content is cleared too.
void StatsExportViewModel::validateLayoutAndContent()
{
    recomputeOptions();
    if (layoutId_ && !containsId(layoutOptions_, layoutId_)) {
        assignLayoutId(std::nullopt);
        recomputeOptions();  // the content list depends on the layout
    }
    if (contentId_) {
        // Every group is searched, since custom texts sit in a second group after the built-in
        // sets.
        bool listed = false;
        for (const Group& group : std::as_const(contentOptions_))
            listed = listed || containsId(group.items, contentId_);
        if (!listed)
            assignContentId(std::nullopt);
    }
    // Runs even when nothing was dropped, because the changed language or layout alone alters the
    // matching sessions.
    refresh();
}

// Looks at the sessions and not at languageOptions_, which after a mode switch still holds the
// other mode's languages. The dependent filters follow in any case, as they may be invalid even
// when the language is kept.
void StatsExportViewModel::validateLanguage()
{
    const QList<SessionStore::StatsSession>& sessions = modeSessions();
    if (language_
        && std::none_of(sessions.begin(), sessions.end(), [&](const auto& s) { return s.language == *language_; }))
        assignLanguage(std::nullopt);
    validateLayoutAndContent();
}

// shownMode_ must change before validation, because modeSessions() reads it. A mode not shown
// before has no stash entry, so it starts with empty filters, that is, with everything included.
// Period and format are not stashed and carry over between modes.
void StatsExportViewModel::switchModeFilters(StatsExportMode from, StatsExportMode to)
{
    modeStash_.insert(from, ModeFilters{language_, layoutId_, contentId_});
    shownMode_ = to;
    assignFilters(modeStash_.value(to));
    validateLanguage();
}

// Comparing with shownMode_ ignores a signal that brings no new mode; otherwise the current
// filters would be stashed and restored for nothing.
void StatsExportViewModel::onModeChanged()
{
    if (!model_ || model_->mode() == shownMode_)
        return;
    switchModeFilters(shownMode_, model_->mode());
}

// ---- Option lists

QList<ChartScopePeriod> StatsExportViewModel::periodOptions()
{
    return {ChartScopePeriod::today, ChartScopePeriod::week, ChartScopePeriod::month, ChartScopePeriod::all};
}

QList<StatsExportFormat> StatsExportViewModel::formatOptions()
{
    return {StatsExportFormat::json, StatsExportFormat::csv};
}

QString StatsExportViewModel::allOptionLabel(OptionKind kind)
{
    switch (kind) {
    case OptionKind::languages:
        return localizedText(QStringLiteral("statsExport.all.languages"), QStringLiteral("All languages"));
    case OptionKind::layouts:
        return localizedText(QStringLiteral("statsExport.all.layouts"), QStringLiteral("All layouts"));
    case OptionKind::wordSets:
        return localizedText(QStringLiteral("session.practice.allWordSets"), QStringLiteral("All Practice"));
    case OptionKind::stages:
        return localizedText(QStringLiteral("statsExport.all.stages"), QStringLiteral("All stages"));
    }
    return {};
}

// Splits at the first underscore, so "en_book_quotes" gives "en" and "book_quotes". "en_200" sorts
// before "en_1k" because their ranks are 0 and 1, although plain text order would reverse them. An
// id without an underscore has an empty variant, which ranks with the unknown ones.
bool StatsExportViewModel::wordSetOrderLess(const QString& a, const QString& b)
{
    auto split = [](const QString& id) {
        const qsizetype underscore = id.indexOf(u'_');
        return underscore < 0 ? std::pair{id, QString()} : std::pair{id.left(underscore), id.mid(underscore + 1)};
    };
    const auto [languageA, variantA] = split(a);
    const auto [languageB, variantB] = split(b);
    if (languageA != languageB)
        return languageA < languageB;
    const int rankA = variantRank(variantA);
    const int rankB = variantRank(variantB);
    if (rankA != rankB)
        return rankA < rankB;
    return variantA < variantB;
}

void StatsExportViewModel::recomputeOptions()
{
    const QList<SessionStore::StatsSession>& sessions = modeSessions();

    QSet<QString> languages;
    QSet<QString> layouts;
    QSet<qint64> stages;
    QSet<QString> wordSets;
    // The lists narrow step by step: languages come from all sessions of the mode, layouts from
    // those in the chosen language, and content from those matching both. A list is never narrowed
    // by its own filter, so the user can still switch to its other entries.
    for (const SessionStore::StatsSession& s : sessions) {
        languages.insert(s.language);
        if (!language_ || *language_ == s.language)
            layouts.insert(s.layoutId);
        if (matchesLanguageAndLayout(s)) {
            if (shownMode_ == StatsExportMode::learn) {
                if (s.learnGroupIndex)
                    stages.insert(*s.learnGroupIndex);
            } else {
                wordSets.insert(s.wordSetId);
            }
        }
    }

    // QSet has no defined order, so each list is sorted to keep the menus stable.
    QStringList languageCodes(languages.begin(), languages.end());
    std::sort(languageCodes.begin(), languageCodes.end());
    languageOptions_ = {Opt{std::nullopt, allOptionLabel(OptionKind::languages)}};
    for (const QString& code : std::as_const(languageCodes))
        languageOptions_.append(Opt{code, languageName(code)});

    QStringList layoutIds(layouts.begin(), layouts.end());
    std::sort(layoutIds.begin(), layoutIds.end());
    layoutOptions_ = {Opt{std::nullopt, allOptionLabel(OptionKind::layouts)}};
    for (const QString& id : std::as_const(layoutIds))
        layoutOptions_.append(Opt{id, layoutDisplayName(id)});

    contentOptions_.clear();
    if (shownMode_ == StatsExportMode::learn) {
        QList<qint64> indexes(stages.begin(), stages.end());
        // Sorted as numbers, before they become text, so that 10 follows 9 and not 1.
        std::sort(indexes.begin(), indexes.end());
        Group group{std::nullopt, {Opt{std::nullopt, allOptionLabel(OptionKind::stages)}}};
        // The id is the decimal text that recomputeFiltered and startExport parse back into an
        // index.
        for (const qint64 index : std::as_const(indexes))
            group.items.append(Opt{QString::number(index), stageLabel(index)});
        contentOptions_.append(group);
    } else {
        QStringList builtIn;
        QList<Opt> custom;
        for (const QString& id : std::as_const(wordSets)) {
            if (isCustomTextId(id))
                custom.append(Opt{id, wordSetShortLabel(id)});
            else
                builtIn.append(id);
        }
        std::sort(builtIn.begin(), builtIn.end(), &StatsExportViewModel::wordSetOrderLess);
        Group first{std::nullopt, {Opt{std::nullopt, allOptionLabel(OptionKind::wordSets)}}};
        for (const QString& id : std::as_const(builtIn))
            first.items.append(Opt{id, wordSetShortLabel(id)});
        contentOptions_.append(first);
        // Without custom texts the group is left out, so no empty section appears under its title.
        if (!custom.isEmpty()) {
            QCollator collator(LangState::current().locale);
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            // Ties by id, so equal names keep one order.
            std::sort(custom.begin(), custom.end(), [&](const Opt& a, const Opt& b) {
                const int order = collator.compare(a.label, b.label);
                return order != 0 ? order < 0 : *a.id < *b.id;
            });
            contentOptions_.append(Group{
                localizedText(QStringLiteral("toolbar.info.myTexts.title"), QStringLiteral("Custom Texts")), custom});
        }
    }
}

// Applies language, layout and content here and leaves the period to filterStatsSessions. Call it
// after any change to the filters, the period or the shown mode.
void StatsExportViewModel::recomputeFiltered()
{
    QList<SessionStore::StatsSession> kept;
    std::optional<qint64> stage;
    bool filterContent = contentId_.has_value();
    if (contentId_ && shownMode_ == StatsExportMode::learn) {
        stage = parseDecimalInteger(*contentId_);
        filterContent = stage.has_value();  // an id that does not read narrows nothing
    }
    for (const SessionStore::StatsSession& s : modeSessions()) {
        if (!matchesLanguageAndLayout(s))
            continue;
        if (filterContent) {
            // In learn mode this compares two optionals; a session without a stage index differs
            // from any set stage and is skipped.
            if (shownMode_ == StatsExportMode::learn ? s.learnGroupIndex != stage : s.wordSetId != *contentId_)
                continue;
        }
        kept.append(s);
    }
    const Clock& clock = services_.clock ? *services_.clock : Clock::system();
    // The current time is read here and the result cached, so a period such as today is measured
    // from the last recompute and not from the moment of export.
    filtered_ = filterStatsSessions(kept, clock.nowDate(), Calendar::current(), period_);
}

// Both caches are rebuilt before either signal, so a handler of one signal also sees the other
// cache up to date.
void StatsExportViewModel::refresh()
{
    recomputeOptions();
    recomputeFiltered();
    Q_EMIT optionsChanged();
    Q_EMIT filteredSessionsChanged();
}

// Labels are stored as text inside the options, so a new interface language shows only after a
// rebuild.
void StatsExportViewModel::refreshOptions()
{
    refresh();
}

// ---- Export

void StatsExportViewModel::setIsExporting(bool exporting)
{
    if (isExporting_ == exporting)
        return;
    isExporting_ = exporting;
    Q_EMIT isExportingChanged();
}

// An unchanged message sends no signal. Because exportStats clears it first, a second identical
// failure is announced again.
void StatsExportViewModel::setErrorMessage(const std::optional<QString>& message)
{
    if (errorMessage_ == message)
        return;
    errorMessage_ = message;
    Q_EMIT errorMessageChanged();
}

void StatsExportViewModel::cancel()
{
    if (onClose_)
        onClose_();
}

// The format is fixed when the dialog opens, so the file matches the dialog's filter and suggested
// name even if the picker changes meanwhile. The filters are read later, in startExport.
void StatsExportViewModel::exportStats()
{
    if (isExporting_)
        return;
    setErrorMessage(std::nullopt);
    FileDialogs* dialogs = services_.dialogs ? services_.dialogs : FileDialogs::installed();
    if (!dialogs)
        return;
    const Clock& clock = services_.clock ? *services_.clock : Clock::system();
    const StatsExportMode mode = shownMode_;
    const StatsExportFormat format = format_;
    FileDialogTexts texts;
    texts.title = localizedText(QStringLiteral("statsExport.savePanel.title"), QStringLiteral("Export Stats"));
    texts.acceptLabel = localizedText(QStringLiteral("common.save"), QStringLiteral("Save"));
    const QString suggested =
        StatsExportBuilder::fileName(mode, clock.nowDate()) + QLatin1Char('.') + format.rawValue();
    // The dialog may answer after this object is gone, so the callback checks a QPointer. It also
    // checks isExporting_ again, since another export may have started while the dialog was open.
    QPointer<StatsExportViewModel> self(this);
    dialogs->chooseSaveLocation(dialogParent_, texts, suggested, {format.nameFilter()},
                                [self, format](const std::optional<QString>& path) {
                                    if (self && path && !self->isExporting_)
                                        self->startExport(*path, format);
                                });
}

// The suffix check ignores case: for CSV, "stats.CSV" stays as it is and "stats" becomes
// "stats.csv". A different suffix is kept and extended, so "stats.txt" becomes "stats.txt.csv".
void StatsExportViewModel::startExport(QString path, StatsExportFormat format)
{
    if (QFileInfo(path).suffix().toLower() != format.rawValue())
        path += QLatin1Char('.') + format.rawValue();

    // The choice at this moment; the pickers stay usable while it writes.
    const QList<SessionStore::StatsSession> sessions = filtered_;
    StatsExportSessions::Job job;
    job.scope.mode = shownMode_;
    job.scope.language = language_;
    job.scope.layoutId = layoutId_;
    // The content id fills one of two fields, depending on the mode: the word set for practice,
    // the parsed stage index for learn.
    if (shownMode_ == StatsExportMode::practice)
        job.scope.wordSetId = contentId_;
    else if (contentId_)
        job.scope.stageIndex = parseDecimalInteger(*contentId_);
    job.scope.periodKey = period_.rawValue();
    job.scope.sessionIds.reserve(sessions.size());
    // The bounds come from the sessions themselves, not from the period: dates of 9, 3 and 5 March
    // give from 3 March to 9 March. The comparison does not rely on list order, and an empty list
    // leaves both bounds unset.
    for (const SessionStore::StatsSession& s : sessions) {
        job.scope.sessionIds.append(s.id);
        if (!job.scope.from || s.date < *job.scope.from)
            job.scope.from = s.date;
        if (!job.scope.to || s.date > *job.scope.to)
            job.scope.to = s.date;
    }
    // The maps are built before the job starts, so the background write needs no access to the
    // layout provider. Without a provider they stay empty.
    if (layoutProvider_)
        job.maps = StatsExportBuilder::buildModifierMaps(sessions, *layoutProvider_);
    job.format = format;
    job.path = path;
    job.profileId = inputs_.profileId;

    // Raised before the store check, so that finishExport lowers it again on every path, including
    // the early failure.
    setIsExporting(true);
    job.build = currentAppBuildNumber();
    const Clock& clock = services_.clock ? *services_.clock : Clock::system();
    job.now = clock.nowDate();

    std::shared_ptr<SessionStore> store = sessionStore_;
    if (!store) {
        finishExport(false, path);
        return;
    }
    // The path is captured separately for the completion callback, because the job that also holds
    // it is moved into the write callback.
    const JobRunner& runner = services_.runner ? *services_.runner : JobRunner::shared();
    // The file is written even when the window goes meanwhile.
    jobs_.start(
        QStringLiteral("export"), {.runner = runner, .runsToEnd = true},
        [store, job = std::move(job)] { return StatsExportSessions::write(*store, job); },
        [this, path](bool succeeded) { finishExport(succeeded, path); });
}

// Success remembers the selection for the next window and reveals the file; failure leaves the
// remembered selection and lastExport_ as they were. The selection is read from the members at
// completion, not from the job.
void StatsExportViewModel::finishExport(bool succeeded, const QString& path)
{
    if (succeeded) {
        StatsExportSelection selection;
        selection.mode = shownMode_.rawValue();
        selection.language = language_;
        selection.layoutId = layoutId_;
        selection.contentId = contentId_;
        selection.period = period_.rawValue();
        selection.format = format_.rawValue();
        StatsExportSelection::save(selection, services_.defaults ? *services_.defaults : Setting::standardStore());
        RevealFile::reveal(path);
        // Exporting to the same path again sends no signal, as the shown location is still right.
        if (lastExport_ != path) {
            lastExport_ = path;
            Q_EMIT lastExportChanged();
        }
        setIsExporting(false);
        return;
    }
    setErrorMessage(localizedText(QStringLiteral("statsExport.failed"),
                                  QStringLiteral("Couldn't export the file. Please try a different location.")));
    Q_EMIT exportFailed();
    // Lowered last, as on success, so handlers of the earlier signals still see the export as
    // running and canExport() as false.
    setIsExporting(false);
}

}  // namespace tavlo
