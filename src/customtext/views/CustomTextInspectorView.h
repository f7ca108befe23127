#pragma once

#include "customtext/CustomText.h"
#include "customtext/CustomTextActions.h"
#include "customtext/views/CustomTextManagerView.h"
#include "platform/Scheduler.h"

#include <QScrollArea>
#include <QString>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tavlo {

class CardInfoButton;
class CustomTextManagerState;
class CustomTextStore;
class CustomTextSyncService;
class JobRunner;
class GroupedForm;

// What the inspector works with; the defaults are the app's.
struct CustomTextInspectorServices {
    CustomTextManagerView::Desktop desktop = CustomTextManagerView::Desktop::standard();
    Scheduler* scheduler = nullptr;         // none: Scheduler::gui()
    CustomTextSyncService* sync = nullptr;  // none: CustomTextSyncService::shared()
    const JobRunner* runner = nullptr;      // none: JobRunner::shared()
};

// The options of one text beside the editor, made anew for each text: its
// facts and language, its reading position with the start mode, and the
// heading cleanup with the warning about words the layout can't type. Every
// change is stored at once; values follow the store's entry as it changes,
// and the form empties when the entry goes. Writes come only from the
// user's own clicks: filling in the values writes nothing. GUI thread.
class CustomTextInspectorView final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr double kReportDelaySeconds = 0.25;

    using Services = CustomTextInspectorServices;

    CustomTextInspectorView(CustomTextManagerState& state, QString textId, Services services = {},
                            QWidget* parent = nullptr);
    ~CustomTextInspectorView() override;

    const QString& textId() const { return textId_; }

    // The operations behind the controls.
    void setLanguage(const QString& code);
    void resetPosition();
    void setStartMode(CustomTextStartMode mode);
    void setRemoveHeadings(bool on);
    // Asks for the skipped-words report a quarter second after the text's
    // key last changed; does nothing while the key is the one asked for.
    void refreshSkippedReport();

    const std::optional<CustomTextActions::UntypeableSummary>& skippedReport() const { return report_; }

    // The controls (tests); null while the form is empty.
    bool hasForm() const { return form_ != nullptr; }
    QComboBox* languageBox() const { return language_; }
    QLabel* wordsLabel() const { return words_; }
    QLabel* sizeLabel() const { return size_; }
    QLabel* importedLabel() const { return imported_; }
    QLabel* percentLabel() const { return percent_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* progressWordsLabel() const { return progressWords_; }
    QPushButton* resetButton() const { return reset_; }
    QAbstractButton* startModeButton(CustomTextStartMode mode) const;
    QCheckBox* removeHeadingsSwitch() const { return removeHeadings_; }
    QWidget* warning() const { return warning_; }
    QStringList warningLines() const;
    CardInfoButton* infoButton() const { return info_; }

private:
    void buildForm();
    void clearForm();
    void follow();
    void fillValues(const CustomText& text);
    void fillLanguages(const QString& shown);
    void showReport();

    CustomTextStore& store_;
    QString textId_;
    Services services_;
    CustomTextSyncService& sync_;
    ScheduledItem reportDelay_;
    QString reportKey_;
    std::optional<CustomTextActions::UntypeableSummary> report_;

    GroupedForm* form_ = nullptr;
    QComboBox* language_ = nullptr;
    QString languageItemsFor_;
    QLabel* words_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* imported_ = nullptr;
    QLabel* percent_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* progressWords_ = nullptr;
    QPushButton* reset_ = nullptr;
    QButtonGroup* startModes_ = nullptr;
    QCheckBox* removeHeadings_ = nullptr;
    CardInfoButton* info_ = nullptr;
    QWidget* warning_ = nullptr;
    QLabel* warningCount_ = nullptr;
    QLabel* warningExamples_ = nullptr;
};

}  // namespace tavlo
