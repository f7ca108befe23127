/*
 * Checks how raw bytes become text through CustomTextStore::decodePlainText, which returns a text
 * or nothing. The helpers encode sample strings into the forms a plain text file can have, and the
 * first test expects the same string back from each. The second test feeds bytes that must give no
 * text at all, so a guess that yields unreadable words counts as a failure.
 */
#include "customtext/CustomTextStore.h"
#include "support/RandomBytes.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Every character is below U+0100, so toLatin1() loses nothing and the Latin-1 case can expect the
// same string back.
const QString kFrench = QStringLiteral("L'\u00E9t\u00E9 dernier, nous sommes all\u00E9s \u00E0 la "
                                       "mer. Le caf\u00E9 \u00E9tait tr\u00E8s bon et "
                                       "la cr\u00E8me br\u00FBl\u00E9e d\u00E9licieuse. O\u00F9 "
                                       "est la gare\u00A0? \u00C7a va tr\u00E8s bien, "
                                       "merci beaucoup, \u00E0 bient\u00F4t.");
// The Cyrillic letters have the high byte 04 in UTF-16, where the French and English samples have
// 00. Without a mark, only the spaces and punctuation leave zero bytes.
const QString kRussian =
    QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442, \u043A\u0430\u043A \u0434\u0435\u043B\u0430? "
                   "\u042D\u0442\u043E "
                   "\u0442\u0435\u0441\u0442\u043E\u0432\u044B\u0439 \u0442\u0435\u043A\u0441\u0442 \u043D\u0430 "
                   "\u0440\u0443\u0441\u0441\u043A\u043E\u043C \u044F\u0437\u044B\u043A\u0435, "
                   "\u0434\u043E\u0441\u0442\u0430"
                   "\u0442\u043E\u0447\u043D\u043E \u0434\u043B\u0438\u043D\u043D\u044B\u0439 \u0434\u043B\u044F "
                   "\u043E\u043F\u0440\u0435\u0434\u0435\u043B\u0435\u043D\u0438\u044F.");

QByteArray encoded(const QString& text, const char* encoding)
{
    QStringEncoder encoder(encoding, QStringEncoder::Flag::Stateless);
    // encode() returns a lazy proxy. The QByteArray return type makes it run here, while the
    // encoder is still alive.
    return encoder.encode(text);
}

QByteArray utf16(const QString& text, bool bigEndian, bool mark)
{
    QStringEncoder encoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           mark ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    return encoder.encode(text);
}

QString decoded(const QByteArray& data)
{
    // A refusal becomes a visible word, so a failed comparison prints it and no empty optional is
    // read.
    return CustomTextStore::decodePlainText(data).value_or(QStringLiteral("<none>"));
}

}  // namespace

TEST(PlainTextDecoding, DecodesByMarkThenZeroBytesThenDetection)
{
    const QString english = QStringLiteral("Plain words with a caf\u00E9 and a na\u00EFve r\u00E9sum\u00E9 in them.");
    struct Case {
        const char* what;
        QByteArray data;
        QString text;
    };
    // The UTF-32 LE mark FF FE 00 00 begins with the UTF-16 LE mark FF FE, so its case passes only
    // if the two are told apart. encoded() writes no mark, which is why U+FEFF is put in front of
    // the text there. The expected strings hold no mark: it must not end up in the text.
    const Case cases[] = {
        {"UTF-8", kFrench.toUtf8(), kFrench},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + kFrench.toUtf8(), kFrench},
        {"Latin-1", kFrench.toLatin1(), kFrench},
        {"Windows-1251", encoded(kRussian, "windows-1251"), kRussian},
        {"UTF-16 LE with a mark", utf16(kRussian, false, true), kRussian},
        {"UTF-16 BE with a mark", utf16(kRussian, true, true), kRussian},
        {"UTF-32 LE with a mark", encoded(QStringLiteral("\uFEFF") + kRussian, "UTF-32LE"), kRussian},
        {"UTF-16 LE without a mark", utf16(english, false, false), english},
        {"UTF-16 BE without a mark", utf16(english, true, false), english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decoded(c.data), c.text);
    }
}

TEST(PlainTextDecoding, RefusesWhatWouldImportAsGarbage)
{
    QByteArray loneSurrogate = utf16(QStringLiteral("abc"), false, true);
    // Little-endian D800, a high surrogate with no low half after it. The length is given because
    // the first byte is zero and would end a C string.
    loneSurrogate += QByteArray("\x00\xD8", 2);
    struct Case {
        const char* what;
        QByteArray data;
    };
    // The NUL case passes its length, 5 + 1 + 14 = 20, or the data would stop at "hello". The last
    // case uses the five bytes windows-1252 leaves undefined.
    const Case cases[] = {
        {"UTF-16 with a mark and an odd byte count", utf16(kRussian, false, true) + 'x'},
        {"UTF-16 with a lone surrogate", loneSurrogate},
        // Its spaces are zero bytes, but most high bytes are not.
        {"Cyrillic UTF-16 without a mark", utf16(kRussian, false, false)},
        {"ASCII with NUL", QByteArray("hello\0world and more", 20)},
        {"binary", test::randomBytes(4096, 11)},
        {"C1 controls", QByteArray("Undefined \x81\x8d\x8f\x90\x9d bytes in windows-1252 text: caf\xe9.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CustomTextStore::decodePlainText(c.data), std::nullopt);
    }
}
