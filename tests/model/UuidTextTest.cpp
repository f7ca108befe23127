#include "model/UuidText.h"

#include <gtest/gtest.h>

using namespace tavlo;

// The bytes reader takes exactly the texts the text reader takes, as the
// same ids.
TEST(UuidText, TheBytesReaderTakesWhatTheTextReaderTakes)
{
    const char* texts[] = {
        "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9",    // stored form
        "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9",    // lower case
        "0f1E2d3C-4B5a-4978-8695-a4B3c2D1e0F9",    // mixed
        "00000000-0000-0000-0000-000000000000",    // the null id
        "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}",  // braces
        "0F1E2D3C4B5A49788695A4B3C2D1E0F9",        // no hyphens
        "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F",     // short
        "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9A",   // long
        "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0FG",    // not hex
        "0F1E2D3C-4B5A4-978-8695-A4B3C2D1E0F9",    // hyphen moved
        "0F1E2D3C 4B5A-4978-8695-A4B3C2D1E0F9",    // space for a hyphen
        "",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DatabaseUuid::fromUtf8(QByteArrayView(text)), DatabaseUuid::fromText(QString::fromLatin1(text)));
    }
    EXPECT_EQ(DatabaseUuid::fromUtf8(QByteArrayView(texts[0]))->toString(QUuid::WithoutBraces).toUpper(),
              QString::fromLatin1(texts[0]));
}
