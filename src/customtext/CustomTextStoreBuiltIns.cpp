// Texts the app supplies: the sample essay of a typing language and the
// built-in documents of the four languages that have them.

#include "customtext/BuiltInTextLibrary.h"
#include "customtext/CustomTextStore.h"
#include "customtext/SampleEssay.h"
#include "model/Unicode.h"
#include "platform/ResourceLocator.h"

#include <algorithm>
#include <utility>

namespace tavlo {

namespace {

// What the app ships comes before any change of the user's: a computer
// that puts its fresh copy in its library never beats an edit made
// elsewhere, and any edit made here beats the copies elsewhere.
const cloud::VersionStamp kShipped{cloud::kLowestStamp, {}};

bool isUntouched(const CustomText& text)
{
    return !text.userModified && text.cursorIndex == 0 && !text.lastUsedAt && !text.needsContentUpload
           && !text.needsPositionUpload;
}

using LoadedDocument = std::pair<BuiltInTextLibrary::Document, CustomTextStore::PreparedImport>;

// Off the GUI thread. A document that is missing, does not open, is not
// UTF-8 or does not pass the import's checks is left out.
QList<LoadedDocument> loadDocuments(const QList<BuiltInTextLibrary::Document>& documents)
{
    QList<LoadedDocument> loaded;
    for (const BuiltInTextLibrary::Document& document : documents) {
        const auto bytes =
            ResourceLocator::shared().load(QStringLiteral("Texts"), document.fileBase, QStringLiteral("txt"));
        if (!bytes)
            continue;
        const auto text = text::decodeUtf8Strict(*bytes);
        if (!text)
            continue;
        try {
            loaded.append({document, CustomTextStore::prepareTextImport(document.name, *text)});
        } catch (...) {
        }
    }
    return loaded;
}

}  // namespace

bool CustomTextStore::ensureSampleText(const QString& languageCode)
{
    if (!SampleEssay::languages().contains(languageCode) || BuiltInTextLibrary::languages().contains(languageCode))
        return false;
    loadIfNeeded();
    const QString id = SampleEssay::textId(languageCode, activeProfileId_);
    const QString title = SampleEssay::title(languageCode);

    if (const auto existing = entryIncludingDeleted(id)) {
        // Only an essay still named by an earlier title (of any language) is
        // renamed; a name the user chose, and a deleted essay, stay.
        if (!existing->isDeleted() && existing->isSample && existing->name != title
            && SampleEssay::legacyTitles().contains(existing->name))
            rename(id, title);
        return false;
    }

    CustomText added;
    try {
        added = commitImport(prepareTextImport(title, SampleEssay::body(languageCode)), id, true, true);
    } catch (const ImportError&) {
        return false;
    } catch (const FileError&) {
        return false;
    }
    // The language guess can land on a neighbour of the essay's language.
    if (added.languageCode != languageCode)
        setLanguageCode(id, true, true, languageCode);
    markShipped(id);
    requestSync(&CustomTextSyncHooks::queueContentUpload, added.id);
    return true;
}

void CustomTextStore::markShipped(const QString& id)
{
    if (CustomText* text = findAnyEntry(id)) {
        text->stampWhole(kShipped);
        saveIndex();
    }
}

void CustomTextStore::pruneBuiltInTexts(const QString& keptLanguageCode)
{
    loadIfNeeded();
    QStringList removed;
    for (const QString& language : BuiltInTextLibrary::languages()) {
        if (language == keptLanguageCode)
            continue;
        QSet<QString> ids;
        for (const BuiltInTextLibrary::Document& document : BuiltInTextLibrary::documents(language))
            ids.insert(document.textId(activeProfileId_));
        QList<const CustomText*> present;
        for (const CustomText& text : std::as_const(entries_)) {
            if (ids.contains(text.id) && !text.isDeleted())
                present.append(&text);
        }
        // One document the user touched keeps the whole language.
        if (present.isEmpty()
            || !std::all_of(present.begin(), present.end(), [](const CustomText* t) { return isUntouched(*t); }))
            continue;
        for (const CustomText* text : std::as_const(present))
            removed.append(text->id);
        entries_.removeIf([&](const CustomText& text) { return ids.contains(text.id) && !text.isDeleted(); });
    }
    if (removed.isEmpty())
        return;
    Q_EMIT entriesChanged();
    // Saved before the files go, so a crash in between leaves stray files,
    // never an entry without its files.
    saveIndex();
    for (const QString& id : std::as_const(removed))
        dropTextFiles(id);
}

void CustomTextStore::seedBuiltInTexts(const QString& languageCode)
{
    const QList<BuiltInTextLibrary::Document>& documents = BuiltInTextLibrary::documents(languageCode);
    if (documents.isEmpty())
        return;
    loadIfNeeded();
    const QString profileId = activeProfileId_;
    QList<BuiltInTextLibrary::Document> wanted;
    for (const BuiltInTextLibrary::Document& document : documents) {
        if (!seedingBuiltIns_.contains(document.guardKey(profileId))
            && !entryIncludingDeleted(document.textId(profileId)))
            wanted.append(document);
    }
    if (wanted.isEmpty())
        return;
    for (const BuiltInTextLibrary::Document& document : std::as_const(wanted))
        seedingBuiltIns_.insert(document.guardKey(profileId));

    // The documents are not needed at once: other work goes first. Loaded
    // for a profile that is no longer active, they are dropped: the new
    // profile's own call adds its documents.
    jobs_.start(
        jobs_.uniqueSlot(QStringLiteral("built-in texts")), {.priority = TaskPriority::utility, .reads = {profile_}},
        [wanted] { return loadDocuments(wanted); },
        [this, wanted, profileId, languageCode](const QList<LoadedDocument>& loaded) {
            // Failed documents lose their key too, so the next call tries again.
            for (const BuiltInTextLibrary::Document& document : wanted)
                seedingBuiltIns_.remove(document.guardKey(profileId));
            bool added = false;
            for (const auto& [document, prepared] : loaded) {
                const QString id = document.textId(profileId);
                if (entryIncludingDeleted(id))
                    continue;
                try {
                    commitImport(prepared, id, true, false);
                } catch (const ImportError&) {
                    continue;
                } catch (const FileError&) {
                    continue;
                }
                CustomText* text = findAnyEntry(id);
                if (!text)
                    continue;
                text->languageCode = languageCode;
                text->stampWhole(kShipped);
                if (document.startMode != CustomTextStartMode::resume) {
                    text->startModeRaw = document.startMode.rawValue();
                    text->rememberPosition = false;
                }
                text->needsContentUpload = false;
                text->needsPositionUpload = false;
                added = true;
            }
            // One index write for the whole batch.
            if (added) {
                Q_EMIT entriesChanged();
                saveIndex();
            }
        });
}

}  // namespace tavlo
