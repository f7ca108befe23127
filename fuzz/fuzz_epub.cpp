// Bytes of a file named ".epub" to the book's text.
#include "customtext/EPUBImporter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto result = tavlo::EPUBImporter::extractText(bytes);
    if (const auto* book = std::get_if<tavlo::EPUBImporter::Book>(&result)) {
        if (book->text.isEmpty())
            __builtin_trap();  // a book is never empty
    }
    return 0;
}
