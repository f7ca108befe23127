#pragma once

#include "backup/StatsExportModel.h"
#include "backup/StatsExportTypes.h"
#include "db/SessionStore.h"
#include "platform/Jobs.h"
#include "stats/models/StatsExportInputs.h"
#include "stats/models/StatsVocabulary.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavlo {

class Clock;
class FileDialogs;
class KeyboardLayoutProvider;
class UserDefaults;

// What the statistics export works with; tests replace each. Nulls are the
// app's own.
struct StatsExportServices {
    FileDialogs* dialogs = nullptr;     // FileDialogs::installed()
    UserDefaults* defaults = nullptr;   // Setting::standardStore()
    const Clock* clock = nullptr;       // Clock::system()
    const JobRunner* runner = nullptr;  // JobRunner::shared()
};

// The state and rules of the statistics export window: the filters and the
// format the user picks, their option lists, the sessions they select, and
// the export action (save dialog, background write, success or failure).
// The view draws it and writes every choice back. GUI thread.
class StatsExportViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(std::optional<QString> layoutId READ layoutId WRITE setLayoutId NOTIFY layoutIdChanged)
    Q_PROPERTY(std::optional<QString> contentId READ contentId WRITE setContentId NOTIFY contentIdChanged)
    Q_PROPERTY(tavlo::ChartScopePeriod period READ period WRITE setPeriod NOTIFY periodChanged)
    Q_PROPERTY(tavlo::StatsExportFormat format READ format WRITE setFormat NOTIFY formatChanged)
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY isExportingChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    // One picker entry; no id is the all-inclusive entry heading each list.
    struct Opt {
        std::optional<QString> id;
        QString label;
        friend bool operator==(const Opt&, const Opt&) = default;
    };
    // A menu section; a title is shown as it stands.
    struct Group {
        std::optional<QString> title;
        QList<Opt> items;
        friend bool operator==(const Group&, const Group&) = default;
    };
    // One mode's filters, set aside while the other mode is shown.
    struct ModeFilters {
        std::optional<QString> language;
        std::optional<QString> layoutId;
        std::optional<QString> contentId;
        friend bool operator==(const ModeFilters&, const ModeFilters&) = default;
    };
    enum class OptionKind { languages, layouts, wordSets, stages };

    using Services = StatsExportServices;

    // `model` and `layoutProvider` must outlive this object or be deleted
    // with it; the store is shared so a write in flight keeps it.
    StatsExportViewModel(StatsExportModel* model, StatsExportInputs inputs, std::shared_ptr<SessionStore> sessionStore,
                         KeyboardLayoutProvider* layoutProvider, std::function<void()> onClose, Services services = {},
                         QObject* parent = nullptr);
    ~StatsExportViewModel() override;

    StatsExportModel* model() const { return model_; }
    const StatsExportInputs& inputs() const { return inputs_; }

    const std::optional<QString>& language() const { return language_; }
    const std::optional<QString>& layoutId() const { return layoutId_; }
    const std::optional<QString>& contentId() const { return contentId_; }
    ChartScopePeriod period() const { return period_; }
    StatsExportFormat format() const { return format_; }
    bool isExporting() const { return isExporting_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    // The file the last export wrote; the window stays open to say where,
    // as the reveal may find no file manager. None until one succeeds.
    const std::optional<QString>& lastExport() const { return lastExport_; }
    const QHash<StatsExportMode, ModeFilters>& modeStash() const { return modeStash_; }

    // A language or layout change checks the filters that depend on it;
    // content, period and format changes run no rule.
    void setLanguage(const std::optional<QString>& language);
    void setLayoutId(const std::optional<QString>& layoutId);
    void setContentId(const std::optional<QString>& contentId);
    void setPeriod(ChartScopePeriod period);
    void setFormat(StatsExportFormat format);

    // The mode's session list of the inputs.
    const QList<SessionStore::StatsSession>& modeSessions() const;
    bool matchesLanguageAndLayout(const SessionStore::StatsSession& session) const;
    // What an export now would write, newest first; cached, recomputed when
    // a choice or the mode changes.
    const QList<SessionStore::StatsSession>& filteredSessions() const { return filtered_; }
    // Export is possible: something matches and no export runs.
    bool canExport() const { return !isExporting_ && !filtered_.isEmpty(); }

    // Picker contents, each headed by its all-inclusive entry; cached.
    const QList<Opt>& languageOptions() const { return languageOptions_; }
    const QList<Opt>& layoutOptions() const { return layoutOptions_; }
    const QList<Group>& contentOptions() const { return contentOptions_; }
    static QList<ChartScopePeriod> periodOptions();
    static QList<StatsExportFormat> formatOptions();
    static QString allOptionLabel(OptionKind kind);
    // Word-set order: language part, then the variant's rank, then its text.
    static bool wordSetOrderLess(const QString& a, const QString& b);

    // Labels follow the interface language: the view calls this on a change.
    void refreshOptions();

    // The rules that keep the choice valid.
    void validateLayoutAndContent();
    void validateLanguage();
    void switchModeFilters(StatsExportMode from, StatsExportMode to);

    // The Export button's action: clears the message, asks where to save,
    // then writes in the background. A cancelled dialog changes nothing more.
    void exportStats();
    // Cancel: closes the window through onClose.
    void cancel();
    // The window the save dialog belongs to.
    void setDialogParent(QObject* window) { dialogParent_ = window; }

Q_SIGNALS:
    void languageChanged();
    void layoutIdChanged();
    void contentIdChanged();
    void periodChanged();
    void formatChanged();
    void isExportingChanged();
    void errorMessageChanged();
    void lastExportChanged();
    // The option lists or the matching sessions were recomputed.
    void optionsChanged();
    void filteredSessionsChanged();
    // After a failed export, once the message is set.
    void exportFailed();

private:
    void chooseInitialSelection();
    void onModeChanged();
    void assignFilters(const ModeFilters& filters);
    void assignLanguage(const std::optional<QString>& language);
    void assignLayoutId(const std::optional<QString>& layoutId);
    void assignContentId(const std::optional<QString>& contentId);
    void recomputeOptions();
    void recomputeFiltered();
    void refresh();
    void setIsExporting(bool exporting);
    void setErrorMessage(const std::optional<QString>& message);
    void startExport(QString path, StatsExportFormat format);
    void finishExport(bool succeeded, const QString& path);

    QPointer<StatsExportModel> model_;
    StatsExportInputs inputs_;
    std::shared_ptr<SessionStore> sessionStore_;
    QPointer<KeyboardLayoutProvider> layoutProvider_;
    std::function<void()> onClose_;
    Services services_;
    QPointer<QObject> dialogParent_;

    StatsExportMode shownMode_;
    std::optional<QString> language_;
    std::optional<QString> layoutId_;
    std::optional<QString> contentId_;
    ChartScopePeriod period_ = ChartScopePeriod::all;
    StatsExportFormat format_ = StatsExportFormat::json;
    bool isExporting_ = false;
    std::optional<QString> errorMessage_;
    std::optional<QString> lastExport_;
    QHash<StatsExportMode, ModeFilters> modeStash_;

    QList<Opt> languageOptions_;
    QList<Opt> layoutOptions_;
    QList<Group> contentOptions_;
    QList<SessionStore::StatsSession> filtered_;
    Jobs jobs_;
};

}  // namespace tavlo
