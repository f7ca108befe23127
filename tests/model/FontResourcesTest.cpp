// The shipped typing fonts: every face of the table is a file that carries
// the family the table names, the app registers every one of them, and each
// covers the letters (and their capitals) of every language it is offered
// for.
#include "app/FontManager.h"
#include "model/Curriculum.h"
#include "model/Language.h"
#include "model/TypingFont.h"

#include <QDir>
#include <QFontDatabase>
#include <QRawFont>
#include <gtest/gtest.h>

using namespace tavlo;

TEST(FontResources, EveryFaceIsAShippedFileOfItsFamily)
{
    const QStringList files =
        QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
    // The loop below checks that each table entry has a file. The equal count adds the reverse,
    // that no font file is shipped without an entry.
    EXPECT_EQ(files.size(), TypingFont::shippedFaces().size()) << files.join(u' ').toStdString();
    for (const TypingFontFace& face : TypingFont::shippedFaces()) {
        SCOPED_TRACE(face.postScriptName.toStdString());
        const int id = QFontDatabase::addApplicationFont(face.resourcePath);
        ASSERT_GE(id, 0) << face.resourcePath.toStdString();
        // The family is read from the font file itself, so a wrong name in the table is caught
        // here. At run time it would make Qt pick some other font.
        EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(face.family))
            << QFontDatabase::applicationFontFamilies(id).join(u'|').toStdString();
        // Unregisters the face again, so that this test does not leave fonts behind that a later
        // one takes for registered by the app.
        QFontDatabase::removeApplicationFont(id);
    }
}

TEST(FontResources, RegistrationInstallsEveryFace)
{
    EXPECT_EQ(FontManager::registerBundledFonts(), TypingFont::shippedFaces().size());
    // Once per process.
    EXPECT_EQ(FontManager::registerBundledFonts(), TypingFont::shippedFaces().size());
    for (const TypingFontFace& face : TypingFont::shippedFaces())
        EXPECT_TRUE(TypingFont::isInstalled(face.family, face.weight)) << face.postScriptName.toStdString();
    // The bold face of this font belongs to the family "Victor Mono SemiBold". The family "Victor
    // Mono" is installed, but just in Normal, so the weight has to match and not merely the
    // family.
    EXPECT_FALSE(TypingFont::isInstalled(QStringLiteral("Victor Mono"), QFont::DemiBold));
    EXPECT_FALSE(TypingFont::isInstalled(QStringLiteral("No Such Family"), QFont::Normal));
    // With the faces there, the measuring font is the face itself.
    for (TypingFont font : TypingFont::allCases()) {
        EXPECT_EQ(font.nsFont(28), font.font(28)) << font.rawValue().toStdString();
        if (font != TypingFont::openDyslexic) {
            EXPECT_EQ(font.boldNSFont(28), font.boldFont(28)) << font.rawValue().toStdString();
        }
    }
}

TEST(FontResources, FacesCoverTheLettersOfTheirLanguages)
{
    // Gaps are collected over all fonts and languages, so one run lists them all instead of
    // stopping at the first.
    QStringList missing;
    for (TypingFont font : TypingFont::allCases()) {
        if (font == TypingFont::systemMono)
            continue;
        for (const std::optional<QString>& name : {font.regularFaceName(), font.boldFaceName()}) {
            if (!name)
                continue;
            // QRawFont reads this one file, so no other font can stand in for a missing glyph as
            // it could with a QFont. The size of 20 has no bearing on coverage.
            const QRawFont raw(TypingFont::shippedFace(*name)->resourcePath, 20);
            ASSERT_TRUE(raw.isValid()) << name->toStdString();
            for (Language language : Language::allCases()) {
                if (!TypingFont::availableFonts(language).contains(font))
                    continue;
                QString letters;
                for (const QStringList& group : Curriculum::letterGroups(language.rawValue()))
                    letters += group.join(QString());
                letters += letters.toUpper();
                QString lacking;
                // Goes by code point, not by QChar, so a letter outside the 16-bit range is not
                // split in two.
                for (char32_t scalar : letters.toUcs4()) {
                    if (!raw.supportsCharacter(scalar))
                        lacking += QString::fromUcs4(&scalar, 1);
                }
                if (!lacking.isEmpty())
                    missing << QStringLiteral("%1 (%2): %3").arg(*name, language.rawValue(), lacking);
            }
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}
