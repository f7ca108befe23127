// Bytes of a file named ".rtf" to its plain text.
#include "customtext/RtfTextExtractor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto text = tavlo::RtfTextExtractor::extract(bytes)) {
        if (text->contains(QChar(u'\0')))
            __builtin_trap();  // NUL never becomes text
    }
    return 0;
}
