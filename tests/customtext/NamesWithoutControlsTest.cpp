// A name that comes from outside (a file, a book, another computer, the
// index edited by hand) carries no control character and no format
// character that stands alone: an override turns the rest of a row around
// on screen, an escape or a bell is no letter, and an invisible space makes
// two names that read alike differ. Joiners and the marks that shape the
// character they belong to stay. Every door a name comes in by keeps to it.
#include "LibraryFixture.h"

#include "customtext/CustomTextBounds.h"
#include "customtext/views/CustomTextSidebar.h"
#include "platform/cloud/AssetStaging.h"
#include "sync/CustomTextCloudCodec.h"

#include <QTemporaryDir>
#include <QTreeView>
#include <functional>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kPlainWords = QStringLiteral("the keeper climbs the stair ").repeated(12).trimmed();

// What a failure prints of a name: its code points.
std::string codePoints(const QString& name)
{
    QString out;
    for (const char32_t c : name.toUcs4())
        out += QStringLiteral("U+%1 ").arg(qulonglong(c), 4, 16, QLatin1Char('0')).toUpper();
    return out.toStdString();
}

QString withNul(const QString& before, const QString& after)
{
    return before + QChar(0) + after;
}

class NamesWithoutControls : public LibraryFixture {
protected:
    ~NamesWithoutControls() override { sidebar_.reset(); }

    CustomTextSidebar& sidebar()
    {
        if (!sidebar_) {
            sidebar_ = std::make_unique<CustomTextSidebar>(state(), desktop.desktop(), [](const QString&) {});
            sidebar_->resize(260, 600);
            sidebar_->show();
            QCoreApplication::processEvents();
        }
        return *sidebar_;
    }
    // The name line of `name`'s row as it is drawn.
    QImage drawnName(const QString& name)
    {
        QTreeView* list = sidebar().list();
        const QRect row = list->visualRect(sidebar().model().indexOfId(idOf(name)));
        EXPECT_FALSE(row.isEmpty()) << qPrintable(name);
        return list->viewport()->grab(QRect(row.x(), row.y(), row.width(), row.height() / 2)).toImage();
    }

private:
    std::unique_ptr<CustomTextSidebar> sidebar_;
};

}  // namespace

TEST_F(NamesWithoutControls, EveryDoorLeavesOutControlsAndLoneFormatCharacters)
{
    struct Door {
        const char* door;
        std::function<QString(const QString& name)> enter;
    };
    int next = 0;
    const QList<Door> doors = {
        {"the index as read",
         [&](const QString& name) {
             CustomText text = makeText(++next);
             text.name = name;
             startOver();
             writeIndex({text});
             store().loadIfNeeded();
             return store().textName(text.id).value_or(QStringLiteral("?"));
         }},
        {"a text from another computer",
         [&](const QString& name) {
             CustomText text = makeText(++next);
             text.name = name;
             store().applyRemoteContent(text, kPlainWords);
             return store().textName(text.id).value_or(QStringLiteral("?"));
         }},
        {"a record read from the sync folder",
         [&](const QString& name) {
             CustomText text = makeText(++next);
             text.name = name;
             const cloud::RecordID id{text.id, cloud::ZoneID{QString::fromLatin1(CustomTextCloudCodec::kZoneName)}};
             const QTemporaryDir stagingDir;
             const cloud::AssetStaging staging{clock, stagingDir.filePath(QStringLiteral("staging"))};
             const cloud::Record record = CustomTextCloudCodec::encodeContent(text, kPlainWords.toUtf8(), std::nullopt,
                                                                              id, std::nullopt, staging);
             return CustomTextCloudCodec::decodeContent(record, clock, false).name;
         }},
        {"a deletion from another computer",
         [&](const QString& name) {
             const CustomText text = makeText(++next);
             store().applyRemoteDeletion(text.id, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC), name);
             const std::optional<CustomText> deletion = store().entryIncludingDeleted(text.id);
             return deletion ? deletion->name : QStringLiteral("?");
         }},
        {"an import",
         [&](const QString& name) {
             startOver();
             return store().commitImport(CustomTextStore::prepareTextImport(name, kPlainWords)).name;
         }},
        {"a rename",
         [&](const QString& name) {
             startOver();
             const CustomText text =
                 store().commitImport(CustomTextStore::prepareTextImport(QStringLiteral("Draft"), kPlainWords));
             store().rename(text.id, name);
             return store().textName(text.id).value_or(QStringLiteral("?"));
         }},
    };

    struct Case {
        const char* name;
        QString given;
        QString kept;
    };
    const QList<Case> cases = {
        {"a right-to-left override", QStringLiteral("Notes \u202Etxt.exe"), QStringLiteral("Notes txt.exe")},
        {"isolates and marks", QStringLiteral("\u2066Draft\u2069 \u200Eone\u200F\u061C"), QStringLiteral("Draft one")},
        {"escape, bell and delete", QStringLiteral("Red\u001B[31m text\u0007\u007F"), QStringLiteral("Red[31m text")},
        {"a NUL", withNul(QStringLiteral("Two"), QStringLiteral("Halves")), QStringLiteral("TwoHalves")},
        {"invisible spaces, a BOM, a soft hyphen", QStringLiteral("Mountain\u200B Notes\uFEFF Val\u00ADley"),
         QStringLiteral("Mountain Notes Valley")},
        {"tabs and line breaks take a space", QStringLiteral("Tab\tand\nlines\u2028too"),
         QStringLiteral("Tab and lines too")},
        {"a family joined by ZWJ stays", QStringLiteral("Family \U0001F468\u200D\U0001F469\u200D\U0001F467"),
         QStringLiteral("Family \U0001F468\u200D\U0001F469\u200D\U0001F467")},
        {"a Persian ZWNJ stays", QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"),
         QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645")},
        {"a flag's tag characters stay",
         QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F Scotland"),
         QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F Scotland")},
        {"an Arabic number sign stays", QStringLiteral("Year \u0600\u0661\u0669"),
         QStringLiteral("Year \u0600\u0661\u0669")},
    };
    for (const Door& door : doors) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(door.door) + ", " + c.name);
            const QString kept = door.enter(c.given);
            EXPECT_TRUE(kept == c.kept) << "kept " << codePoints(kept) << "; expected " << codePoints(c.kept);
        }
    }
}

// A name that is nothing but controls is no name: an import falls back to
// the default one.
TEST_F(NamesWithoutControls, AnImportNamedOnlyByControlsTakesTheDefaultName)
{
    startOver();
    const QString only = QStringLiteral("\u202E\u200B\u0007 \u2066");
    EXPECT_EQ(store().commitImport(CustomTextStore::prepareTextImport(only, kPlainWords)).name,
              CustomTextStore::defaultName());
}

// Two copies of one text kept from edits that crossed open with the same
// words and differ in the time they were kept: their rows tell them apart
// however narrow the list.
TEST_F(NamesWithoutControls, TwoKeptCopiesOfOneTextReadApartInTheList)
{
    const QString words = QStringLiteral("Mountain notes from the valley above the river. ").repeated(10);
    const QString first = QStringLiteral("Mountain Notes Valley above the… (other version 2024-05-01 12:00:00)");
    const QString second = QStringLiteral("Mountain Notes Valley above the… (other version 2024-05-01 12:00:07)");
    for (const QString& name : {first, second}) {
        const CustomText added = store().commitImport(CustomTextStore::prepareTextImport(name, words));
        store().setLanguageCode(added.id, false, false, QStringLiteral("en"));
    }
    state().setSelectedTextIds({idOf(kLighthouse)});
    for (const int width : {260, 200}) {
        SCOPED_TRACE(testing::Message() << "a list " << width << " wide");
        sidebar().resize(width, 600);
        QCoreApplication::processEvents();
        EXPECT_NE(drawnName(first), drawnName(second)) << "the two rows read alike";
    }
}
